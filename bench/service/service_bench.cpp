/*
 * Times the HTTP client in three ways: reading the plain configuration together with the
 * item-parameter document, one detection request to a fake service on the loopback interface with
 * picture text of 64 KiB and 1 MiB, and building the on-premise log upload around a dumped
 * 200-member document. Each client is configured before its timed loop starts.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "service/client.h"
#include "tests/service/fake_service.h"

namespace {

using json11::Json;

// The "params" member is JSON held inside a string, so the reader has to parse a second document;
// card_blur_threshold is written as a string while the other values are numbers.
const Json kItemParam = Json::object{
    {"paramVersion", "v1"}, {"params", R"({"cardMinScore": 0.6, "holdStillTimeMills": 1500, "autoFocusInterval": 3000,
        "continuousWarnCodeCount": 3, "compressQuality": 85, "outputPictureMinSize": 1080, "compressSize": 256,
        "recordModelLog": true, "card_blur_threshold": "0.5", "dimScoreThresholdV2": 0.25,
        "exposureScoreThresholdV2": 0.75, "cardMinAreaThreshold": 0.2, "edgeLRPaddingRatio": 0.1,
        "edgeTBPaddingRatio": 0.15, "edgeMinGapRatioThresholdV3": 0.02})"}};

Json configDocument(const std::string& base) {
  return Json::object{{"accessKey", "key-1"},
                      {"sdkType", "oxu-type"},
                      {"detectionUrl", base + "/detect"},
                      {"eventTrackingUrl", base + "/log"},
                      {"eventTrackingImageUrl", base + "/images"}};
}

// Reading both configuration documents, the "params" text included.
void BM_ConfigurationReader(benchmark::State& state) {
  const Json config = configDocument("https://a.example");
  HttpClient client;
  client.setExtra({{"hostPrefix", "\"sg-\""}});
  for (auto _ : state) {
    client.initByPlainConfig(config, kItemParam);
  }
}
BENCHMARK(BM_ConfigurationReader);

// One detection request to a service on the loopback interface, picture text of the given size.
void BM_DetectionLoopback(benchmark::State& state) {
  service_test::FakeService service;
  HttpClient client;
  // Every endpoint is the fake service's base address plus a path, so detection requests never
  // leave the machine.
  client.initByPlainConfig(configDocument(service.url("")), kItemParam);
  const std::string image(static_cast<size_t>(state.range(0)), 'Q');
  // Created once and passed to every call, so it is not reset between iterations.
  bool returnEmpty = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(client.detection(image, returnEmpty, "ID", "FRONT", "ID_CARD", "en_US", "SCAN"));
  }
  // Only the picture text is counted, not the rest of the request or the response, for example
  // 1048576 bytes per call for 1 << 20.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DetectionLoopback)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Building and writing the log upload body around an event-log document of some 200 members.
void BM_LogUploadOnPremise(benchmark::State& state) {
  HttpClient client;
  client.setOnPremise(true);
  Json::object document;
  for (int i = 0; i < 200; ++i) {
    document["member" + std::to_string(i)] = Json::array{i, 0.5 * i, "text"};
  }
  // The document is dumped once before the loop so that only uploadLog's body building and writing
  // is timed; each member is an array holding an int, a double and a string.
  const std::string text = Json(document).dump();
  for (auto _ : state) {
    // The timestamp and duration are fixed, so every iteration builds the same body.
    benchmark::DoNotOptimize(client.uploadLog("en_US", text, "event", 1765700000123.0, 12.5));
  }
}
BENCHMARK(BM_LogUploadOnPremise);

}  // namespace
