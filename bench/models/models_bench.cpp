// One 1080p camera frame through the engine with the shipped networks: with a
// document in view (detector pass, crop, quality pass) and without (detector pass only). Beside
// them, in the same run, a public network timed the way ncnn's own benchmark tool times its
// networks (MobileNetV2 at 224 x 224, ncnn's default options, weights all zero), so that figures
// from different machines can be put side by side.
//
// ncnn runs every layer on the calling thread (it is built without OpenMP), so each figure is the
// work of one core. Report medians: --benchmark_repetitions is preset to 7.
//
// mobilenet_v2.param is the ncnn description of torchvision's MobileNetV2 definition (no trained
// weights), exported with pnnx.
#include <benchmark/benchmark.h>
#include <datareader.h>
#include <net.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

// A 1920 x 1080 RGB frame of a grey-brown desk, with a generated document filling 60 % of its
// width in the middle when `withCard`. Empty when the document picture cannot be read.
ncnn::Mat frame1080p(bool withCard) {
  constexpr int kWidth = 1920;
  constexpr int kHeight = 1080;
  auto context = gfx::BitmapContext::create({kWidth, kHeight}, 1.0, true);
  if (!context) return {};
  context->setFillColor(gfx::Color::fromHexRGB(0x6B5A4A));
  context->fillRect({0, 0, kWidth, kHeight});
  if (withCard) {
    const auto card = gfx::loadImage(resourceDir() + "/scene_cards/id_card_1.png");
    if (!card) return {};
    const double w = kWidth * 0.6;
    const double h = w * card.value()->size().height / card.value()->size().width;
    context->drawImage(*card.value(), {(kWidth - w) / 2, (kHeight - h) / 2, w, h});
  }
  const auto rgba = context->pixels().toRGBA();
  return ncnn::Mat::from_pixels(rgba.data(), ncnn::Mat::PIXEL_RGBA2RGB, kWidth, kHeight);
}

void silenceStderr() { std::freopen("/dev/null", "w", stderr); }  // the load's length lines

void BM_ShippedNetworks1080p(benchmark::State& state, bool withCard) {
  silenceStderr();
  const auto detector = readFile(resourceDir() + "/Assets.bundle/trelis-card_detection-v0.2.data");
  const auto quality = readFile(resourceDir() + "/Assets.bundle/trelis-quality-v1.2.data");
  const ncnn::Mat frame = frame1080p(withCard);
  if (!detector || !quality || frame.empty()) {
    state.SkipWithError("cannot read the model assets or the scene card under the resource folder");
    return;
  }
  ukv::TrelisService service;
  try {
    service.initialize({*detector, *quality}, ukv::TrelisServiceConfiguration{});
  } catch (const char* message) {
    state.SkipWithError(message);
    return;
  }
  ukv::TrelisServiceResult result;
  for (auto _ : state) {
    result = ukv::TrelisServiceResult{};
    service.predict(frame, result);
    benchmark::DoNotOptimize(result);
  }
  state.counters["status"] = result.status;
  state.counters["card_exists"] = result.card_exists ? 1 : 0;
  state.counters["card_score"] = result.card_score;
  state.counters["blur_score"] = result.blur_score;
}
BENCHMARK_CAPTURE(BM_ShippedNetworks1080p, card_in_view, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedNetworks1080p, no_card, false)->Unit(benchmark::kMillisecond);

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

// Weights of zeros, as ncnn's benchmark tool loads its networks.
class ZeroWeights final : public ncnn::DataReader {
 public:
  int scan(const char*, void*) const override { return 0; }
  size_t read(void* buffer, size_t size) const override {
    std::memset(buffer, 0, size);
    return size;
  }
};

void BM_PublicMobileNetV2(benchmark::State& state) {
  ncnn::Net net;
  if (net.load_param(TRELIS_PUBLIC_NETWORK_PARAM) != 0) {
    state.SkipWithError("cannot read mobilenet_v2.param");
    return;
  }
  net.load_model(ZeroWeights());
  ncnn::Mat input(224, 224, 3);
  input.fill(0.01f);
  for (auto _ : state) {
    ncnn::Extractor ex = net.create_extractor();
    ex.input(net.input_indexes().front(), input);
    ncnn::Mat out;
    ex.extract(net.output_indexes().front(), out);
    benchmark::DoNotOptimize(out.data);
  }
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
