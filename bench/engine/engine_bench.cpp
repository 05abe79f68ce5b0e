// predict on a 1280 x 720 frame and initialize (decipher + load) with the fixture networks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/trelis_service.h"

namespace {

std::vector<char> fixture(const char* name) {
  std::ifstream in(std::string(TRELIS_MODEL_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::vector<char>> enciphered_models() {
  return {fixture("tiny_detector.model.enc"), fixture("tiny_quality.model.enc")};
}

ncnn::Mat frame_1280x720() {
  std::vector<unsigned char> rgb(1280 * 720 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 37) >> 4);
  return ncnn::Mat::from_pixels(rgb.data(), ncnn::Mat::PIXEL_RGB, 1280, 720);
}

// The load's length line goes to stderr on every load; keep the benchmark output readable.
void silence_stderr() { std::freopen("/dev/null", "w", stderr); }

void BM_Initialize(benchmark::State& state) {
  silence_stderr();
  const auto models = enciphered_models();
  for (auto _ : state) {
    ukv::TrelisService service;
    service.initialize(models, ukv::TrelisServiceConfiguration{});
    benchmark::DoNotOptimize(&service);
  }
}
BENCHMARK(BM_Initialize)->Unit(benchmark::kMicrosecond);

void BM_Predict1280x720(benchmark::State& state) {
  silence_stderr();
  ukv::TrelisService service;
  service.initialize(enciphered_models(), ukv::TrelisServiceConfiguration{});
  const ncnn::Mat frame = frame_1280x720();
  int status = -1;
  for (auto _ : state) {
    ukv::TrelisServiceResult result;
    service.predict(frame, result);
    status = result.status;
    benchmark::DoNotOptimize(result);
  }
  state.counters["status"] = status;
}
BENCHMARK(BM_Predict1280x720)->Unit(benchmark::kMicrosecond);

}  // namespace
