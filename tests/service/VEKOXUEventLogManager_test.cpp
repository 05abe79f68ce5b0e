/*
 * Tests for the event-log manager's in-memory records, which are keyed by a log id. The manager
 * applies every change on its own queue, so the helpers and tests wait with an empty `sync` block
 * before reading a record. Separate tests cover the log id format, the per-install id made once
 * under concurrent calls, when a process counts as done, duration and begin-time rules, the order
 * of queued changes, and counts kept under writers on many threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <set>
#include <thread>

#include "trelis/VEKTrelisResult.h"
#include "tests/service/eventlog_fixture.h"

namespace {

using eventlog_test::EventLogFixture;
using json11::Json;

// `detailOf` and `helpValue` read a record by running a block through `addBatchEvents`. The block
// runs on the manager's queue, so each helper syncs that queue before returning the value the
// block captured.
class EventLogManager : public EventLogFixture {
 protected:
  // The record's "detail" and helpInfo as they stand after everything queued so far.
  Json detailOf(const std::string& logId) {
    Json detail;
    manager()->addBatchEvents([&](VEKOXUEventLog& log, Json::object&) { detail = log.detail(); }, logId);
    manager()->queue()->sync([] {});
    return detail;
  }
  std::optional<double> helpValue(const std::string& logId, const std::string& key) {
    std::optional<double> value;
    manager()->addBatchEvents(
        [&](VEKOXUEventLog& log, Json::object&) {
          if (const auto found = log.helpInfo().find(key); found != log.helpInfo().end()) {
            value = found->second;
          }
        },
        logId);
    manager()->queue()->sync([] {});
    return value;
  }
};

// The random part of a well-formed id "<ms>_<lower-case UUID>_ios_<n>", or nullopt.
std::optional<int> randomPartOf(const std::string& id) {
  const auto isDigits = [](const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  const std::size_t first = id.find('_');
  const std::size_t marker = id.find("_ios_");
  // The "_ios_" marker must start 37 characters after the first "_": one for that "_" and 36 for
  // the UUID.
  if (first == std::string::npos || marker != first + 37 || !isDigits(id.substr(0, first))) {
    return std::nullopt;
  }
  const std::string uuid = id.substr(first + 1, 36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = uuid[i];
    // Hyphens must sit at positions 8, 13, 18 and 23. Every other character must be a digit or a
    // lower-case hex letter; an upper-case letter fails the check.
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  const std::string random = id.substr(marker + 5);
  if (!isDigits(random) || random.size() > 2) {
    return std::nullopt;
  }
  return std::stoi(random);
}

TEST_F(EventLogManager, IdsHaveTheirFormatAndRange) {
  std::set<int> randomParts;
  // With 2000 draws, every random part from 0 to 10 is expected to appear, and nothing outside
  // that range.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = VEKOXUEventLogManager::randomStr();
    const auto random = randomPartOf(id);
    ASSERT_TRUE(random) << id;
    randomParts.insert(*random);
  }
  EXPECT_EQ(randomParts, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The id must start with the current millisecond count followed by "_".
  EXPECT_EQ(VEKOXUEventLogManager::randomStr().rfind(std::to_string(fnd::millisecondsSince1970Integer()) + "_", 0), 0u);
  EXPECT_TRUE(randomPartOf(manager()->coldStartTid()));
  EXPECT_FALSE(randomPartOf("12_0A1B2C3D-0000-4000-8000-000000000001_ios_3"));  // upper case
}

TEST_F(EventLogManager, PerInstallIdIsCreatedOnceEvenFromTwoThreads) {
  for (int round = 0; round < 20; ++round) {
    fnd::UserDefaults::standard()->removeObject(VEKOXUEventLogManager::kDeviceIdDefaultsKey);
    // Each thread increments `ready` and spins until both have arrived, so the two `simulatorUDID`
    // calls overlap as closely as possible. This is repeated over 20 rounds, each starting from an
    // empty defaults key.
    std::atomic<int> ready{0};
    std::string first;
    std::string second;
    const auto ask = [&](std::string& into) {
      ++ready;
      while (ready.load() < 2) {
      }
      into = VEKOXUEventLogManager::simulatorUDID();
    };
    std::thread a(ask, std::ref(first));
    std::thread b(ask, std::ref(second));
    a.join();
    b.join();
    ASSERT_EQ(first, second);
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(fnd::UserDefaults::standard()->stringForKey("kVEKOXUSDKUUID"), first);
  }
  // Kept for the installation: a new process reads it back.
  const std::string id = VEKOXUEventLogManager::simulatorUDID();
  // Resetting the standard defaults stands for a new process, which must read back the same id.
  fnd::UserDefaults::resetStandard();
  EXPECT_EQ(VEKOXUEventLogManager::simulatorUDID(), id);
}

TEST_F(EventLogManager, ProcessDoneAnswers) {
  // No log id, or an id that was never created, counts as done.
  EXPECT_TRUE(manager()->isEventProcessDone(std::nullopt));
  EXPECT_TRUE(manager()->isEventProcessDone("never-made"));
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  EXPECT_FALSE(manager()->isEventProcessDone(logId));
  auto gaveUp = std::make_shared<VEKTrelisResult>();
  gaveUp->setErrorCodeEnumValue(VEKTrelisErrorCodeUserGiveUp);
  // An end event with the user-gave-up error code marks the process as done.
  manager()->addEndEvent(gaveUp, Json(), logId);
  EXPECT_TRUE(manager()->isEventProcessDone(logId));

  const std::string other = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(other);
  // Saving removes the record, so the id then counts as done in the same way as an unknown one.
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(other);
  EXPECT_TRUE(manager()->isEventProcessDone(other));  // saved: no record any more
  settle();
}

TEST_F(EventLogManager, DurationsAndBeginTimes) {
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);

  // Without a begin time neither operation writes.
  manager()->calculModeDurationWhenNotExistsForLog(logId, true, fnd::absoluteTime());
  manager()->calculDurationOfLog(logId, "scanBeginTime", "scan_mode_duration", fnd::absoluteTime());
  EXPECT_TRUE(detailOf(logId)["scan_mode_duration"].is_null());
  // A rotation creates no begin time.
  manager()->resetModelValuesAfterRotateForLog(logId);
  EXPECT_EQ(helpValue(logId, "scanBeginTime"), std::nullopt);

  const double begin = fnd::absoluteTime();
  manager()->recordBeginTimeOfLog(logId, "scanBeginTime");
  manager()->queue()->sync([] {});
  clock->advance(1.0);
  manager()->recordBeginTimeOfLog(logId, "scanBeginTime");  // kept: the first one stands
  EXPECT_EQ(helpValue(logId, "scanBeginTime"), begin);

  // The first call writes 1.5009 s as 1500 ms, which shows the value is truncated rather than
  // rounded. The call with 9 s does nothing, because a duration already exists.
  manager()->calculModeDurationWhenNotExistsForLog(logId, true, begin + 1.5009);
  manager()->calculModeDurationWhenNotExistsForLog(logId, true, begin + 9.0);
  EXPECT_EQ(detailOf(logId)["scan_mode_duration"], Json(1500));

  // Unlike the when-not-exists form, this call overwrites the value each time, so the later 3.25 s
  // gives 3250.
  manager()->calculDurationOfLog(logId, "scanBeginTime", "scan_mode_duration", begin + 2.0);
  manager()->calculDurationOfLog(logId, "scanBeginTime", "scan_mode_duration", begin + 3.25);
  EXPECT_EQ(detailOf(logId)["scan_mode_duration"], Json(3250));

  // The take-photo phase has its own begin time and key.
  manager()->calculModeDurationWhenNotExistsForLog(logId, false, begin + 5.0);
  EXPECT_TRUE(detailOf(logId)["take_photo_mode_duration"].is_null());

  // A rotation moves an existing begin time to the moment it runs.
  clock->advance(4.0);
  manager()->resetModelValuesAfterRotateForLog(logId);
  EXPECT_EQ(helpValue(logId, "scanBeginTime"), begin + 5.0);
}

TEST_F(EventLogManager, OperationsRunInCallOrderAndNilIsIgnored) {
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  manager()->addEvent(Json("1080*1920"), logId, "screen_size");
  manager()->addEvent(Json(), logId, "screen_size");  // nothing: the earlier value stays
  // A call with no log id changes nothing; the orientation ends at 1 from the last call on the
  // record.
  manager()->addEvent(Json(1), std::nullopt, "screen_orientation");
  manager()->addEvent(Json(0), logId, "screen_orientation");
  manager()->addEvent(Json(1), logId, "screen_orientation");
  manager()->addEventStartTime(1765000000123, 4567, logId);
  manager()->recordStageStartTimeToLog(logId);
  // The stage event comes 0.25 s after the stage start, so its workflow entry records "r" as 250
  // ms.
  clock->advance(0.25);
  manager()->addStageEvent("warn", Json::object{{"value", "good"}}, logId);
  manager()->addConfigInfoToLog(logId);
  manager()->recordTakePhotoClickOfLog(logId);
  manager()->recordRetakeClickOfLog(logId);
  manager()->increaseAutoFocusCountOfLog(logId);
  manager()->increaseClickFocusCountOfLog(logId);
  manager()->increaseDroppedFrameCountOfLog(logId);
  manager()->setRetryTimes(2, logId);
  manager()->addFrame(nullptr, std::make_shared<VEKOXUModelResult>(Json::object{{"card_not_exists", true}}, 0, 7),
                      logId);

  Json::object top;
  long counts[5] = {};
  std::vector<Json> workflow;
  manager()->addBatchEvents(
      [&](VEKOXUEventLog& log, Json::object& detail) {
        // A value written to the detail map inside the batch block stays in the record, as the
        // check of `detailOf` below shows.
        detail["force_closed"] = true;
        top = log.eventMap();
        counts[0] = log.takePhotoCount() + log.retakeClickCount();
        counts[1] = log.autoFocusCount() + log.clickFocusCount();
        // The total frame count of 2 is the one dropped frame plus the one frame added through
        // `addFrame`.
        counts[2] = log.totalFrameCount();
        counts[3] = log.retryTimes();
        // The "card_not_exists" flag on the frame result counts as one frame without a card.
        counts[4] = log.noCardCount();
        workflow = log.workflowInfo();
      },
      logId);
  const Json detail = detailOf(logId);
  EXPECT_EQ(detail["screen_size"], Json("1080*1920"));
  EXPECT_EQ(detail["screen_orientation"], Json(1));
  EXPECT_EQ(detail["force_closed"], Json(true));
  EXPECT_EQ(top["eventTimestamp"], Json(1765000000123.0));
  EXPECT_EQ(top["eventCostInMilliSeconds"], Json(4567));
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(counts[3], 2);
  EXPECT_EQ(counts[4], 1);
  ASSERT_EQ(workflow.size(), 1u);
  EXPECT_EQ(workflow[0]["r"], Json(250));
  EXPECT_EQ(workflow[0]["n"], Json("warn"));
  EXPECT_EQ(workflow[0]["t"], Json(static_cast<double>(fnd::millisecondsSince1970Integer())));
  EXPECT_EQ(detail["workflow"].array_items().size(), 1u);

  // A second record under the same id replaces the first.
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  EXPECT_TRUE(detailOf(logId)["screen_size"].is_null());
}

TEST_F(EventLogManager, WritersOnManyThreadsKeepEveryCount) {
  const std::string logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  std::vector<std::thread> writers;
  // Trace: 4 threads × 250 iterations × (one dropped frame + one model frame) = 2000, with no
  // updates lost.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        manager()->increaseDroppedFrameCountOfLog(logId);
        manager()->addFrame(nullptr, std::make_shared<VEKOXUModelResult>(Json::object{{"is_poor_quality", true}}, i, 3),
                            logId);
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  long total = 0;
  manager()->addBatchEvents([&](VEKOXUEventLog& log, Json::object&) { total = log.totalFrameCount(); }, logId);
  manager()->queue()->sync([] {});
  EXPECT_EQ(total, 2000);
}

}  // namespace
