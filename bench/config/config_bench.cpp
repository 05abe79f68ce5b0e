// Cost of what the screens ask of the configuration helpers on every view build and every frame.
#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUModelResult.h"
#include "common/VEKTrelisInternalConfig.h"

#include "platform/foundation/bundle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void useShippedResources() {
  // An explicit TRELIS_RESOURCE_DIR wins; otherwise the benchmark's own resource folder is used.
  if (!std::getenv("TRELIS_RESOURCE_DIR")) {
    fnd::Bundle::setResourceDirectory(TRELIS_BENCH_RESOURCE_DIR);
  }
}

void BM_localStrForKey(benchmark::State& state) {
  useShippedResources();
  for (auto _ : state) {
    // The same key on every round, so the figure is the cost of a repeated lookup.
    benchmark::DoNotOptimize(VEKOXUCommUtil::localStrForKey("oxu_take_photo_tips"));
  }
}
BENCHMARK(BM_localStrForKey);

void BM_imgWithName(benchmark::State& state) {
  useShippedResources();
  for (auto _ : state) {
    benchmark::DoNotOptimize(VEKOXUCommUtil::imgWithName("oxu_take_photo"));
  }
}
BENCHMARK(BM_imgWithName);

void BM_modelResultWarnCode(benchmark::State& state) {
  const json11::Json info = json11::Json::object{
      {"card_not_exists", false},
      {"quality_score", 0.8},
      {"is_edge_cross", true},
      {"model_values", json11::Json::object{{"min_gap_ratio", 0.01}, {"area", 0.3}, {"blur_score", 0.5}}}};
  for (auto _ : state) {
    // The result is built inside the loop, so its construction is timed together with warnCode().
    VEKOXUModelResult result(info, 0, 0);
    benchmark::DoNotOptimize(result.warnCode());
  }
}
BENCHMARK(BM_modelResultWarnCode);

void BM_scaledSizeOfRawSize(benchmark::State& state) {
  // The shared configuration is changed and never restored; anything later in the process sees
  // modelMinSize 256.
  auto config = VEKTrelisInternalConfig::shareConfig();
  VEKTrelisInternalConfig::TuningValues values;
  values.modelMinSize = 256;
  config->setTuningValues(values);
  for (auto _ : state) {
    // One scale computation per round for a 1280 x 720 frame at model size.
    benchmark::DoNotOptimize(config->scaledSizeOfRawSize({1280, 720}, VEKOXUScaleTypeModel));
  }
}
BENCHMARK(BM_scaledSizeOfRawSize);

}  // namespace
