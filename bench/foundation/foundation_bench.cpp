/*
 * Times the foundation layer's work hand-off: a serial dispatch queue used asynchronously and
 * synchronously, blocks performed on the main run loop, and an operation queue capped at five
 * concurrent operations, plus parsing a strings table and making UUID strings. The batch
 * benchmarks hand off 1000 or 100 small blocks per iteration and then wait for them, so each
 * iteration's time covers both queuing and running. These benchmarks report items per second from
 * those fixed batch sizes.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/strings_table.h"
#include "platform/foundation/uuid.h"

// The event log queues one item per camera frame on a serial queue.
static void BM_SerialQueueAsync(benchmark::State& state) {
  auto queue = fnd::DispatchQueue::createSerial("bench.serial");
  std::atomic<long> count{0};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) queue->async([&count] { count.fetch_add(1, std::memory_order_relaxed); });
    // The empty sync block is queued behind the thousand async blocks on the serial queue, so
    // waiting for it puts their running inside the iteration's time, not just their queuing.
    queue->sync([] {});
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SerialQueueAsync);

static void BM_SerialQueueSync(benchmark::State& state) {
  auto queue = fnd::DispatchQueue::createSerial("bench.sync");
  int value = 0;
  for (auto _ : state) queue->sync([&value] { ++value; });
  benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SerialQueueSync);

static void BM_MainRunLoopPerform(benchmark::State& state) {
  auto& loop = fnd::RunLoop::main();
  long count = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) loop.perform([&count] { ++count; });
    // Draining the loop here runs the thousand performed blocks inside the iteration, so the
    // items-per-second figure covers their running.
    loop.runUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MainRunLoopPerform);

static void BM_OperationQueueLimitFive(benchmark::State& state) {
  fnd::OperationQueue queue;
  queue.setMaxConcurrentOperationCount(5);
  std::atomic<long> count{0};
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) queue.addOperation([&count] { count.fetch_add(1, std::memory_order_relaxed); });
    // Waiting for every operation keeps the hundred operations of one iteration from overlapping
    // the next iteration's batch.
    queue.waitUntilAllOperationsAreFinished();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_OperationQueueLimitFive);

static void BM_StringsTableParse(benchmark::State& state) {
  std::string text = "/* texts */\n";
  for (int i = 0; i < 100; ++i) {
    // Each of the 100 lines carries escaped quotes, a \U escape and a trailing line comment, after
    // a block comment at the top, so parsing passes through its escape and comment handling; bytes
    // per second come from the text's total length.
    text +=
        "\"key_" + std::to_string(i) + "\" = \"Hold the card \\\"still\\\" \\U00e9 " + std::to_string(i) + "\"; // c\n";
  }
  for (auto _ : state) benchmark::DoNotOptimize(fnd::StringsTable::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_StringsTableParse);

static void BM_UUID(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fnd::makeUUIDString());
}
BENCHMARK(BM_UUID);
