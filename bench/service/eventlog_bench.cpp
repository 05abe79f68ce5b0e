/*
 * Times the event log's cipher in both directions on documents of 4 KiB and 256 KiB of 'x', the
 * cost of adding one analysed frame with its model verdict to a record directly and through the
 * shared manager's hand-off to its queue, and building the picture lists a save encodes. Each
 * record is prepared with resetEventValues before any frame is added.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <json11.hpp>

#include "platform/foundation/dispatch_queue.h"
#include "platform/graphics/image.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLog.h"
#include "service/VEKOXUEventLogManager.h"

namespace {

const std::string kKey = "01234567-89AB-CDEF-0123-456789ABCDEF";

// A stored log is a few kilobytes of JSON, up to a few hundred with its pictures.
void BM_LogCipherEncrypt(benchmark::State& state) {
  const std::string document(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(VEKEncryptUtil::encryptData(document, kKey));
  }
  // Throughput counts plain-text bytes, for example 4096 per iteration for the 4 << 10 argument,
  // so the encrypt and decrypt figures compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LogCipherEncrypt)->Arg(4 << 10)->Arg(256 << 10);

void BM_LogCipherDecrypt(benchmark::State& state) {
  // Enciphered once outside the loop so that only decryption is timed; the bytes counted below are
  // still the plain length, not the enciphered one.
  const auto enciphered = VEKEncryptUtil::encryptData(std::string(static_cast<std::size_t>(state.range(0)), 'x'), kKey);
  for (auto _ : state) {
    benchmark::DoNotOptimize(VEKEncryptUtil::decryptData(enciphered, kKey));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LogCipherDecrypt)->Arg(4 << 10)->Arg(256 << 10);

// Builds a verdict marked edge-crossing whose quality score, area and min gap ratio all equal
// value; value is also the result's second constructor argument and 4.0 its third.
std::shared_ptr<const VEKOXUModelResult> badVerdict(double value) {
  return std::make_shared<VEKOXUModelResult>(
      json11::Json::object{{"is_edge_cross", true},
                           {"quality_score", value},
                           {"model_values", json11::Json::object{{"area", value}, {"min_gap_ratio", value}}}},
      value, 4.0);
}

// What one analysed frame costs the record on the event queue.
void BM_RecordAddFrame(benchmark::State& state) {
  VEKOXUEventLog log("id", "cold");
  log.resetEventValues();
  const auto frame = gfx::Image::filled({320, 200}, 1.0, 0xFF808080u);
  const auto verdict = badVerdict(0.5);
  for (auto _ : state) {
    log.p_addFrame(frame, verdict);
  }
}
BENCHMARK(BM_RecordAddFrame);

// What the camera's frame queue pays per frame: only the hand-off to the event queue.
void BM_ManagerAddFrameHandOff(benchmark::State& state) {
  const auto manager = VEKOXUEventLogManager::shared();
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  const auto frame = gfx::Image::filled({320, 200}, 1.0, 0xFF808080u);
  const auto verdict = badVerdict(0.5);
  for (auto _ : state) {
    manager->addFrame(frame, verdict, logId);
  }
  // An empty synchronous task waits until every hand-off queued by the loop has run, so no frame
  // is still pending on the queue when the benchmark returns.
  manager->queue()->sync([] {});
}
BENCHMARK(BM_ManagerAddFrameHandOff);

// The save's heavy step: four best frames encoded as JPEG and base64.
void BM_RecordPictureLists(benchmark::State& state) {
  VEKOXUEventLog log("id", "cold");
  log.resetEventValues();
  // Four frames, each a distinct grey on opaque black (0xFF000000, 0xFF101010, 0xFF202020,
  // 0xFF303030), with verdict values 0.1, 0.3, 0.5 and 0.7.
  for (int i = 0; i < 4; ++i) {
    log.p_addFrame(gfx::Image::filled({320, 200}, 1.0, 0xFF000000u + static_cast<std::uint32_t>(i) * 0x101010u),
                   badVerdict(0.1 + i * 0.2));
  }
  // A fifth frame whose verdict reports no card, alongside the four edge-crossing ones.
  log.p_addFrame(gfx::Image::filled({320, 200}, 1.0, 0xFF202020u),
                 std::make_shared<VEKOXUModelResult>(json11::Json::object{{"card_not_exists", true}}, 1.0, 4.0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(log.createModelAndImgLogList());
  }
}
BENCHMARK(BM_RecordPictureLists)->Unit(benchmark::kMillisecond);

}  // namespace
