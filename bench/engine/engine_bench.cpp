// The engine's speed on each set of networks (see network_passes.h): /tiny, the committed fixture
// networks, and /representative, networks of about the real ones' compute.
//
// Decipher: the model cipher over both enciphered networks (bytes per second).
// Initialize: decipher and load of both networks.
// Predict on a 1280 x 720 frame. Reported per call:
// network_ms, the time inside the two network passes (ncnn's extract, wrapped at link time);
// engine_other_ms, the rest of predict (letterbox, normalisation, proposal decoding and ordering,
// crop); outside_network_share = (total - network) / total; and heap allocations per call:
// allocs_network inside the passes, allocs_ncnn_helpers inside the ncnn helpers predict calls
// (resize, borders, normalisation, extractor set-up), and allocs_engine_own, the rest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/engine/network_passes.h"
#include "engine/encryption.h"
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

void BM_Decipher(benchmark::State& state, ModelSet set) {
  const auto models = bench_networks::encipheredModels(set);
  if (!models) {
    state.SkipWithError(bench_networks::missingModelsMessage());
    return;
  }
  Encryption encryption;
  std::vector<char> plain;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& model : *models) {
      encryption.decrypt(model, plain);
      benchmark::DoNotOptimize(plain.data());
      bytes += static_cast<std::int64_t>(model.size());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK_CAPTURE(BM_Decipher, representative, ModelSet::representative)->Unit(benchmark::kMillisecond);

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
BENCHMARK_CAPTURE(BM_Initialize, tiny, ModelSet::tiny)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Initialize, representative, ModelSet::representative)->Unit(benchmark::kMillisecond);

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
  // Warm up: the engine's and ncnn's buffers sized.
  for (int i = 0; i < 3; ++i) {
    ukv::TrelisServiceResult warm_up;
    service.predict(frame, warm_up);
  }
  bench_networks::resetWindows();
  double total = 0;
  long long allocations = 0;
  for (auto _ : state) {
    ukv::TrelisServiceResult result;
    const long long allocations_before = test_support::allocationCount();
    const double start = bench_clock::threadSeconds();
    service.predict(frame, result);
    total += bench_clock::threadSeconds() - start;
    allocations += test_support::allocationCount() - allocations_before;
    status = result.status;
    card = result.card_exists;
    benchmark::DoNotOptimize(result);
  }
  const double calls = static_cast<double>(state.iterations());
  const double network = bench_networks::passes.seconds;
  const long long network_allocations = bench_networks::passes.allocations;
  const long long helper_allocations = bench_networks::helpers.allocations;
  state.counters["status"] = status;
  state.counters["card_exists"] = card ? 1 : 0;
  state.counters["network_ms"] = network / calls * 1000;
  state.counters["engine_other_ms"] = (total - network) / calls * 1000;
  state.counters["outside_network_share"] = total > 0 ? (total - network) / total : 0;
  state.counters["allocs_network"] = static_cast<double>(network_allocations) / calls;
  state.counters["allocs_ncnn_helpers"] = static_cast<double>(helper_allocations) / calls;
  state.counters["allocs_engine_own"] =
      static_cast<double>(allocations - network_allocations - helper_allocations) / calls;
}
BENCHMARK_CAPTURE(BM_Predict1280x720, tiny, ModelSet::tiny)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Predict1280x720, representative, ModelSet::representative)->Unit(benchmark::kMicrosecond);

}  // namespace
