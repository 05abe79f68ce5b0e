// The engine with the shipped networks on one RGB frame (the engine's input), with a document in
// view (detector pass, crop, quality pass) and without (detector pass only), at the camera road's
// size for a 1080p frame and at 1920 x 1080; then each network alone, the decipher and load of the
// pair, and ncnn's MobileNetV2 alone.
//
// The frame benchmarks run, every round, one frame, one pass of ncnn's MobileNetV2 and one copy of
// a 1080p camera frame (bench/engine/reference_work.h), interleaved, and report the ratios over the
// rounds (<name>_min, _med, _max): frame_x_ref; outside_x_ref and outside_x_copy for the engine's
// time outside its two network passes (ncnn's Extractor::extract); and per frame the heap
// allocations of the engine's own code (allocs_ours) and inside ncnn (allocs_ncnn).
//
// ncnn runs every layer on the calling thread (it is built without OpenMP), so each figure is the
// work of one core. The others report medians: --benchmark_repetitions is preset to 7.
#include <benchmark/benchmark.h>
#include <net.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/engine/network_passes.h"
#include "bench/engine/reference_work.h"
#include "engine/card_detection_yolov5.h"
#include "engine/encryption.h"
#include "engine/quality_model_mobilenet.h"
#include "engine/trelis_service.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image_file.h"

namespace {

std::string resourceDir() {
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  return env != nullptr && *env != '\0' ? env : TRELIS_DEFAULT_RESOURCE_DIR;
}

std::optional<std::vector<char>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A w x h RGB frame of a grey-brown desk, with a generated document filling 60 % of its width in
// the middle when `withCard`. Empty when the document picture cannot be read.
ncnn::Mat deskFrame(int width, int height, bool withCard) {
  auto context = gfx::BitmapContext::create({static_cast<double>(width), static_cast<double>(height)}, 1.0, true);
  if (!context) return {};
  context->setFillColor(gfx::Color::fromHexRGB(0x6B5A4A));
  context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
  if (withCard) {
    const auto card = gfx::loadImage(resourceDir() + "/scene_cards/id_card_1.png");
    if (!card) return {};
    const double w = width * 0.6;
    const double h = w * card.value()->size().height / card.value()->size().width;
    context->drawImage(*card.value(), {(width - w) / 2, (height - h) / 2, w, h});
  }
  const auto rgba = context->pixels().toRGBA();
  return ncnn::Mat::from_pixels(rgba.data(), ncnn::Mat::PIXEL_RGBA2RGB, width, height);
}

void silenceStderr() { std::freopen("/dev/null", "w", stderr); }  // the load's length lines

std::optional<std::vector<std::vector<char>>> shippedAssets() {
  auto detector = readFile(resourceDir() + "/Assets.bundle/trelis-card_detection-v0.2.data");
  auto quality = readFile(resourceDir() + "/Assets.bundle/trelis-quality-v1.2.data");
  if (!detector || !quality) return std::nullopt;
  return std::vector<std::vector<char>>{std::move(*detector), std::move(*quality)};
}

void BM_ShippedNetworks(benchmark::State& state, bool withCard) {
  silenceStderr();
  const auto assets = shippedAssets();
  const ncnn::Mat frame = deskFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), withCard);
  bench_reference::MobileNetV2 reference;
  if (!assets || frame.empty() || !reference.load()) {
    state.SkipWithError("cannot read the model assets, the scene card or mobilenet_v2.param");
    return;
  }
  bench_reference::FrameCopy frameCopy;
  ukv::TrelisService service;
  try {
    service.initialize(*assets, ukv::TrelisServiceConfiguration{});
  } catch (const char* message) {
    state.SkipWithError(message);
    return;
  }
  ukv::TrelisServiceResult result;
  for (int i = 0; i < 5; ++i) {  // warm up: the engine's kept buffers sized
    result = ukv::TrelisServiceResult{};
    service.predict(frame, result);
  }
  bench_reference::FrameFigures figures(state);
  bench_networks::resetWindows();
  long long ours = 0;
  long long ncnnTotal = 0;
  for (auto _ : state) {
    const double passesBefore = bench_networks::passes.seconds;
    const long long ncnnBefore = bench_networks::allocations();
    const long long allBefore = test_support::allocationCount();
    const double start = bench_clock::threadSeconds();
    result = ukv::TrelisServiceResult{};
    service.predict(frame, result);
    const double ms = bench_clock::millisecondsSince(start);
    const long long ncnn = bench_networks::allocations() - ncnnBefore;
    ncnnTotal += ncnn;
    ours += test_support::allocationCount() - allBefore - ncnn;
    const double outside = ms - (bench_networks::passes.seconds - passesBefore) * 1000;
    const double ref = reference.pass();
    const double copy = frameCopy.copy();
    figures.add(ms, outside, ref, copy);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs_ours"] = static_cast<double>(ours) / frames;
  state.counters["allocs_ncnn"] = static_cast<double>(ncnnTotal) / frames;
  figures.report(state);
  state.counters["status"] = result.status;
  state.counters["card_score"] = result.card_score;
  state.counters["blur_score"] = result.blur_score;
}
// Two frame sizes: what the camera road hands the engine for a 1080p camera frame (the picture
// scaled so that its shorter side is the model input size, 256), and a whole 1920 x 1080 picture, as
// the model evaluation tool hands in photographs.
void frameSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h"})->Args({455, 256})->Args({1920, 1080});
  b->Unit(benchmark::kMillisecond)->MinTime(3)->Repetitions(1);
}
BENCHMARK_CAPTURE(BM_ShippedNetworks, card_in_view, true)->Apply(frameSizes);
BENCHMARK_CAPTURE(BM_ShippedNetworks, no_card, false)->Apply(frameSizes);

// Deciphering and loading the shipped pair, as every camera start does.
void BM_DecipherAndLoadShipped(benchmark::State& state) {
  silenceStderr();
  const auto assets = shippedAssets();
  if (!assets) {
    state.SkipWithError("cannot read the model assets");
    return;
  }
  for (auto _ : state) {
    ukv::TrelisService service;
    service.initialize(*assets, ukv::TrelisServiceConfiguration{});
    benchmark::DoNotOptimize(&service);
  }
}
BENCHMARK(BM_DecipherAndLoadShipped)->Unit(benchmark::kMillisecond);

// Each network alone on an input that needs no resizing: the detector on a 128 x 72 frame (its
// letterbox border only), the regressor on a 384 x 256 crop. The rest of a frame's time is the
// engine's own work on the frame (scaling, crop).
template <class Network>
bool loadShipped(Network& network, const std::string& asset) {
  const auto enciphered = readFile(resourceDir() + "/Assets.bundle/" + asset + ".data");
  if (!enciphered) return false;
  std::vector<char> plain;
  Encryption().decrypt(*enciphered, plain);
  return network.load_from_memory(plain) == 0;
}

ncnn::Mat grey(int w, int h) {
  ncnn::Mat m(w, h, 3);
  m.fill(120.f);
  return m;
}

void BM_DetectorPass(benchmark::State& state) {
  silenceStderr();
  ukv::yolo::CardDetectionYolov5 detector;
  if (!loadShipped(detector, "trelis-card_detection-v0.2")) {
    state.SkipWithError("cannot load the detector asset");
    return;
  }
  const ncnn::Mat frame = grey(128, 72);
  for (auto _ : state) {
    std::vector<float> scores, box;
    detector.predict(frame, scores, box);
    benchmark::DoNotOptimize(scores.data());
  }
}
BENCHMARK(BM_DetectorPass)->Unit(benchmark::kMillisecond);

void BM_QualityPass(benchmark::State& state) {
  silenceStderr();
  ukv::mobilenet::QualityModelMobilenet quality;
  if (!loadShipped(quality, "trelis-quality-v1.2")) {
    state.SkipWithError("cannot load the quality asset");
    return;
  }
  const ncnn::Mat crop = grey(384, 256);
  for (auto _ : state) {
    std::vector<float> out;
    quality.predict(crop, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_QualityPass)->Unit(benchmark::kMillisecond);

// ncnn's MobileNetV2 alone, timed the way ncnn's own benchmark tool times its networks.
void BM_PublicMobileNetV2(benchmark::State& state) {
  bench_reference::MobileNetV2 reference;
  if (!reference.load()) {
    state.SkipWithError("cannot read mobilenet_v2.param");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(reference.pass());
}
BENCHMARK(BM_PublicMobileNetV2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Repetitions first, so that one given on the command line wins.
  std::string repetitions = "--benchmark_repetitions=7";
  std::vector<char*> args{argv[0], repetitions.data()};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
