// The whole frame road of the capture camera view: a 4:2:0 full-range camera frame converted,
// turned upright, cropped to the viewfinder, scaled to the model input size and judged by the
// engine, to a verdict. With the networks it runs on each set (see bench/engine/network_passes.h):
// /tiny, the bundled fixture networks, and /representative, networks of about the real ones'
// compute, which show the frame road's true weight against the network passes.
//
// Reported per frame (steady state, after warm-up):
// - network_ms: the two network passes, i.e. the time inside ncnn's Extractor::extract calls made
//   by the engine (timed by wrapping that ncnn function at link time, network_passes.h);
// - engine_other_ms: the rest of the engine's predict call (its letterbox, normalisation, crop
//   and proposal decoding, all engine code that the frame road does not choose);
// - road_ms: everything outside predict (conversion, crop, scale, bitmap, RGB matrix, area,
//   verdict, hold-still rule, callbacks);
// - outside_network_share = (total - network) / total, the figure the speed target is set on;
//   outside_engine_share = road / total;
// - allocs_*: heap allocations per frame (malloc, calloc, realloc, posix_memalign, aligned_alloc
//   and operator new, from every thread) in the same three windows, plus allocs_ncnn_matrix for
//   ncnn's own matrix of the frame made by Mat::from_pixels (counted apart from the road).
#include <benchmark/benchmark.h>

#include <net.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bench/engine/network_passes.h"
#include "camera/VEKOXUCameraView.h"
#include "platform/foundation/bundle.h"
#include "platform/media/synthetic_scene.h"

namespace {

// Allocations inside ncnn's frame matrix, from the wrapper below.
long long g_matrixAllocations = 0;

}  // namespace

// Linked with --wrap for this ncnn function: the frame processor's calls come here first.
extern "C" {
ncnn::Mat __real__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(const unsigned char* pixels, int type, int w, int h,
                                                                 ncnn::Allocator* allocator);

ncnn::Mat __wrap__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(const unsigned char* pixels, int type, int w, int h,
                                                                 ncnn::Allocator* allocator) {
  const long long before = bench_allocations::current();
  ncnn::Mat matrix = __real__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(pixels, type, w, h, allocator);
  g_matrixAllocations += bench_allocations::current() - before;
  return matrix;
}
}

namespace {

// The real engine, timed: what predict costs and allocates is the engine's own share.
class TimedEngine final : public VEKOXUFrameEngine {
 public:
  void initialize(const std::vector<std::vector<char>>& bytes, const ukv::TrelisServiceConfiguration& c) override {
    engine_.initialize(bytes, c);
  }
  void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) override {
    const long long allocationsBefore = bench_allocations::current();
    const auto start = std::chrono::steady_clock::now();
    engine_.predict(img, result);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocations += bench_allocations::current() - allocationsBefore;
  }
  float get_area_ratio(ukv::TrelisServiceResult r, const std::vector<int>& pads, int w, int h) override {
    return engine_.get_area_ratio(r, pads, w, h);
  }
  double seconds = 0;
  long long allocations = 0;

 private:
  VEKOXUTrelisEngine engine_;
};

// The engine left out: what the frame road itself costs without the networks. It
// finds a good card, so that the verdict takes its full form.
class NoNetworkEngine final : public VEKOXUFrameEngine {
 public:
  void initialize(const std::vector<std::vector<char>>&, const ukv::TrelisServiceConfiguration&) override {}
  void predict(ncnn::Mat, ukv::TrelisServiceResult& result) override {
    result.status = 0;
    result.card_exists = true;
    result.blur_score = 0.9f;
    result.min_gap_ratio = 0.2f;
    result.left = 20;
    result.top = 20;
    result.right = 200;
    result.bottom = 140;
  }
  float get_area_ratio(ukv::TrelisServiceResult, const std::vector<int>&, int, int) override { return 0.5f; }
};

void runFrameRoad(benchmark::State& state, const std::shared_ptr<VEKOXUFrameEngine>& engine, TimedEngine* timed,
                  bench_networks::ModelSet set) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  if (!std::getenv("TRELIS_RESOURCE_DIR")) fnd::Bundle::setResourceDirectory(TRELIS_DEFAULT_RESOURCE_DIR);
  // The tiny set is the bundle's own assets; the representative one is read in their place.
  VEKOXUFrameProcessor::setModelAssetReader(nullptr);
  if (set == bench_networks::ModelSet::representative) {
    const auto models = bench_networks::encipheredModels(set);
    if (!models) {
      state.SkipWithError(bench_networks::missingModelsMessage());
      return;
    }
    VEKOXUFrameProcessor::setModelAssetReader([models](const std::string& name) -> std::optional<std::string> {
      const auto& bytes = (*models)[name == VEKOXUFrameProcessor::kDetectorAssetName ? 0 : 1];
      return std::string(bytes.begin(), bytes.end());
    });
  }

  VEKTrelisInternalConfig::resetShareConfigForTesting();
  VEKTrelisInternalConfig::TuningValues tuning;
  tuning.modelMinSize = 256;
  tuning.outputMinSize = 1024;
  tuning.edgeLRPaddingRatio = 0.05f;
  tuning.edgeTBPaddingRatio = 0.1f;
  tuning.blurScoreThreshold = 0.35f;
  tuning.edgeMinGapRatioThreshold = 0.05f;
  tuning.cardMinAreaThreshold = 0.2f;
  tuning.holdStillTimeMills = 1e12;  // never captures, so every frame takes the whole road
  tuning.autoFocusInterval = 1000000000;
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);

  VEKOXUFrameProcessor::setEngineFactory([engine] { return engine; });
  auto scene = media::SyntheticScene::create(width, height, {media::SceneStep::cardAt(1, {0.2, 0.2, 0.6, 0.6})});
  auto device = media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), scene);
  media::CaptureDevice::setSystemDevices({device});

  // A portrait phone view of the frame's aspect, the viewfinder covering it.
  auto view = VEKCameraView::create<VEKOXUCameraView>({0, 0, 360, 360.0 * width / height});
  view->setNeedsLayout();
  view->layoutIfNeeded();
  view->setViewfinderArea(view->bounds());
  view->setCurrCameraPosition(media::kCaptureDevicePositionBack);
  view->opQueue()->sync([] {});
  view->frameProcessor()->initModel();
  if (view->modelLoadError()) {
    state.SkipWithError(view->modelLoadError()->c_str());
    return;
  }
  view->videoPreviewLayer()->connection()->setVideoOrientation(1);
  auto sample = std::make_shared<const media::SampleBuffer>(scene->frameAtTime(0), 0.0);
  auto output = media::CaptureVideoDataOutput::create();
  auto connection = output->connection();

  // A host listens to every verdict, as the screens do.
  auto verdicts = std::make_shared<long long>(0);
  view->setOnFrameDetectedBlk([verdicts](const VEKOXUModelResultPtr& verdict, const gfx::ImagePtr&) {
    if (verdict) ++*verdicts;
  });

  // Warm up: buffers sized, caches filled.
  for (int i = 0; i < 3; ++i) view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
  if (timed) {
    timed->seconds = 0;
    timed->allocations = 0;
  }
  bench_networks::resetWindows();
  g_matrixAllocations = 0;
  long long allocations = 0;
  double total = 0;
  for (auto _ : state) {
    const long long before = bench_allocations::current();
    const auto start = std::chrono::steady_clock::now();
    view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocations += bench_allocations::current() - before;
  }
  const double frames = static_cast<double>(state.iterations());
  const double engineSeconds = timed ? timed->seconds : 0;
  const long long engineAllocations = timed ? timed->allocations : 0;
  const double networkSeconds = bench_networks::passes.seconds;
  const long long networkAllocations = bench_networks::passes.allocations;
  state.counters["outside_network_share"] = total > 0 ? (total - networkSeconds) / total : 0;
  state.counters["outside_engine_share"] = total > 0 ? (total - engineSeconds) / total : 0;
  state.counters["network_ms"] = networkSeconds / frames * 1000;
  state.counters["engine_other_ms"] = (engineSeconds - networkSeconds) / frames * 1000;
  state.counters["road_ms"] = (total - engineSeconds) / frames * 1000;
  state.counters["allocs_network"] = static_cast<double>(networkAllocations) / frames;
  state.counters["allocs_engine_other"] = static_cast<double>(engineAllocations - networkAllocations) / frames;
  state.counters["allocs_ncnn_matrix"] = static_cast<double>(g_matrixAllocations) / frames;
  state.counters["allocs_road"] = static_cast<double>(allocations - engineAllocations - g_matrixAllocations) / frames;
  if (*verdicts < state.iterations()) state.SkipWithError("a frame gave no verdict");

  view->stopRunning();
  view->opQueue()->sync([] {});
  view.reset();
  media::CaptureDevice::setSystemDevices({});
  VEKOXUFrameProcessor::setEngineFactory(nullptr);
  VEKOXUFrameProcessor::setModelAssetReader(nullptr);
}

void BM_FrameToVerdict(benchmark::State& state, bench_networks::ModelSet set) {
  auto engine = std::make_shared<TimedEngine>();
  runFrameRoad(state, engine, engine.get(), set);
}

void BM_FrameRoadWithoutNetworks(benchmark::State& state) {
  runFrameRoad(state, std::make_shared<NoNetworkEngine>(), nullptr, bench_networks::ModelSet::tiny);
}

// Arguments: frame width and height.
void frameSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"});
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) b->Args({w, h});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_FrameToVerdict, tiny, bench_networks::ModelSet::tiny)->Apply(frameSizes);
BENCHMARK_CAPTURE(BM_FrameToVerdict, representative, bench_networks::ModelSet::representative)->Apply(frameSizes);
BENCHMARK(BM_FrameRoadWithoutNetworks)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

}  // namespace
