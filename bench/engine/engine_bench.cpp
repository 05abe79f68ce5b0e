// predict on a 1280 x 720 frame and initialize (decipher + load), on each set of networks (see
// network_passes.h): /tiny, the committed fixture networks, and /representative, networks of about
// the real ones' compute.
//
// Predict reports per call: network_ms, the time inside the two network passes (ncnn's extract,
// wrapped at link time); engine_other_ms, the rest of predict (letterbox, normalisation, proposal
// decoding and ordering, crop); outside_network_share = (total - network) / total.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/engine/network_passes.h"
#include "engine/trelis_service.h"

namespace {

using bench_networks::ModelSet;

ncnn::Mat frame_1280x720() {
  std::vector<unsigned char> rgb(1280 * 720 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i * 37) >> 4);
  return ncnn::Mat::from_pixels(rgb.data(), ncnn::Mat::PIXEL_RGB, 1280, 720);
}

// The load's length line goes to stderr on every load; keep the benchmark output readable.
void silence_stderr() { std::freopen("/dev/null", "w", stderr); }

void BM_Initialize(benchmark::State& state, ModelSet set) {
  silence_stderr();
  const auto models = bench_networks::encipheredModels(set);
  if (!models) {
    state.SkipWithError(bench_networks::missingModelsMessage());
    return;
  }
  for (auto _ : state) {
    ukv::TrelisService service;
    service.initialize(*models, ukv::TrelisServiceConfiguration{});
    benchmark::DoNotOptimize(&service);
  }
}
BENCHMARK_CAPTURE(BM_Initialize, tiny, ModelSet::tiny)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Initialize, representative, ModelSet::representative)->Unit(benchmark::kMicrosecond);

void BM_Predict1280x720(benchmark::State& state, ModelSet set) {
  silence_stderr();
  const auto models = bench_networks::encipheredModels(set);
  if (!models) {
    state.SkipWithError(bench_networks::missingModelsMessage());
    return;
  }
  ukv::TrelisService service;
  service.initialize(*models, ukv::TrelisServiceConfiguration{});
  const ncnn::Mat frame = frame_1280x720();
  int status = -1;
  bool card = false;
  {
    ukv::TrelisServiceResult warm_up;
    service.predict(frame, warm_up);
  }
  bench_networks::passes = {};
  double total = 0;
  for (auto _ : state) {
    ukv::TrelisServiceResult result;
    const auto start = std::chrono::steady_clock::now();
    service.predict(frame, result);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    status = result.status;
    card = result.card_exists;
    benchmark::DoNotOptimize(result);
  }
  const double calls = static_cast<double>(state.iterations());
  const double network = bench_networks::passes.seconds;
  state.counters["status"] = status;
  state.counters["card_exists"] = card ? 1 : 0;
  state.counters["network_ms"] = network / calls * 1000;
  state.counters["engine_other_ms"] = (total - network) / calls * 1000;
  state.counters["outside_network_share"] = total > 0 ? (total - network) / total : 0;
}
BENCHMARK_CAPTURE(BM_Predict1280x720, tiny, ModelSet::tiny)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Predict1280x720, representative, ModelSet::representative)->Unit(benchmark::kMicrosecond);

}  // namespace
