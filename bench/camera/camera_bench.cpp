// The whole frame road of the capture camera view: a 4:2:0 full-range camera frame converted,
// turned upright, cropped to the viewfinder, scaled to the model input size and judged by the
// engine on the bundled fixture networks, to a verdict. Reports the share of the time spent
// outside the engine's predict call (the two network passes with the engine's own pre- and
// post-processing) and the heap allocations per frame outside it, in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "camera/VEKOXUCameraView.h"
#include "platform/foundation/bundle.h"
#include "platform/media/synthetic_scene.h"

// The replaced operators below pair malloc with free themselves; GCC cannot see that through
// inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long long> g_allocations{0};

}  // namespace

// Every allocation of the program is counted.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The real engine, timed: what predict costs and allocates is the engine's own share.
class TimedEngine final : public VEKOXUFrameEngine {
public:
    void initialize(const std::vector<std::vector<char>>& bytes, const ukv::TrelisServiceConfiguration& c) override {
        engine_.initialize(bytes, c);
    }
    void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) override {
        const long long allocationsBefore = g_allocations.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        engine_.predict(img, result);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
    }
    float get_area_ratio(ukv::TrelisServiceResult r, const std::vector<int>& pads, int w, int h) override {
        return engine_.get_area_ratio(r, pads, w, h);
    }
    double seconds = 0;
    long long allocations = 0;

private:
    VEKOXUTrelisEngine engine_;
};

// The engine left out: what the frame road itself costs, free of the networks' worker threads.
class NoNetworkEngine final : public VEKOXUFrameEngine {
public:
    void initialize(const std::vector<std::vector<char>>&, const ukv::TrelisServiceConfiguration&) override {}
    void predict(ncnn::Mat, ukv::TrelisServiceResult& result) override { result.status = 4; }
    float get_area_ratio(ukv::TrelisServiceResult, const std::vector<int>&, int, int) override { return 0; }
};

void runFrameRoad(benchmark::State& state, const std::shared_ptr<VEKOXUFrameEngine>& engine, TimedEngine* timed) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (!std::getenv("TRELIS_RESOURCE_DIR")) fnd::Bundle::setResourceDirectory(TRELIS_DEFAULT_RESOURCE_DIR);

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

    // Warm up: buffers sized, caches filled.
    for (int i = 0; i < 3; ++i) view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
    if (timed) {
        timed->seconds = 0;
        timed->allocations = 0;
    }
    long long allocations = 0;
    double total = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    const double frames = static_cast<double>(state.iterations());
    const double engineSeconds = timed ? timed->seconds : 0;
    const long long engineAllocations = timed ? timed->allocations : 0;
    state.counters["outside_engine_share"] = total > 0 ? (total - engineSeconds) / total : 0;
    state.counters["engine_ms"] = engineSeconds / frames * 1000;
    state.counters["outside_engine_ms"] = (total - engineSeconds) / frames * 1000;
    state.counters["allocs_outside_engine"] = static_cast<double>(allocations - engineAllocations) / frames;
    state.counters["allocs_in_engine"] = static_cast<double>(engineAllocations) / frames;

    view->stopRunning();
    view->opQueue()->sync([] {});
    view.reset();
    media::CaptureDevice::setSystemDevices({});
    VEKOXUFrameProcessor::setEngineFactory(nullptr);
}

void BM_FrameToVerdict(benchmark::State& state) {
    auto engine = std::make_shared<TimedEngine>();
    runFrameRoad(state, engine, engine.get());
}

void BM_FrameRoadWithoutNetworks(benchmark::State& state) { runFrameRoad(state, std::make_shared<NoNetworkEngine>(), nullptr); }

BENCHMARK(BM_FrameToVerdict)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRoadWithoutNetworks)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace
