/*
 * Implements the event-log manager: one shared instance per process, the per-install id kept in
 * user defaults, and the per-log operations. Each per-log operation queues a closure on the serial
 * event queue, which looks the record up by id when it runs. Frame operations take the separate
 * ring in frames_ instead. Only generateEventLogWithLogId and isEventProcessDone block on the
 * queue. A record must be registered by generateEventLogWithLogId before operations that name it
 * are queued; operations that run before that are dropped.
 */
#include "service/VEKOXUEventLogManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <utility>

#include "trelis/VEKTrelisResult.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKNetworkReachabilityUtil.h"

using json11::Json;

namespace {

// Guards the shared manager and the network-watching flag; shared(), finishQueuedWork(),
// stopWatchingNetwork() and resetSharedForTesting() all take it.
fnd::Mutex sharedMutex;
std::shared_ptr<VEKOXUEventLogManager> sharedManager GUARDED_BY(sharedMutex);
// Whether the reachability monitor runs for the manager (stopped by a host's shutdown).
bool watchingNetwork GUARDED_BY(sharedMutex) = false;

// Guards the read-then-create of the per-install id, so two first callers agree on one id.
fnd::Mutex deviceIdMutex;
// A new per-install id that user defaults could not take yet; it is written before any other.
std::string unsavedDeviceId GUARDED_BY(deviceIdMutex);

// Each char goes through unsigned char because std::tolower has undefined behaviour for negative
// values other than EOF.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Truncates toward zero and maps NaN or infinity to 0, e.g. 1.2345 s gives 1234.5 ms and then
// 1234, while -0.0015 s gives -1.
std::int64_t millisecondsOfSeconds(double seconds) {
  const double milliseconds = std::trunc(fnd::Milliseconds(fnd::Seconds(seconds)).count());
  return std::isfinite(milliseconds) ? static_cast<std::int64_t>(milliseconds) : 0;
}

}  // namespace

// A caller returns early only when the manager exists and the network is watched. After
// stopWatchingNetwork() the same manager is returned, but monitoring is started again, outside the
// lock.
std::shared_ptr<VEKOXUEventLogManager> VEKOXUEventLogManager::shared() {
  std::shared_ptr<VEKOXUEventLogManager> manager;
  {
    fnd::MutexLock lock(sharedMutex);
    if (sharedManager && watchingNetwork) {
      return sharedManager;
    }
    if (!sharedManager) sharedManager = std::make_shared<VEKOXUEventLogManager>();
    manager = sharedManager;
    watchingNetwork = true;
  }
  VEKNetworkReachabilityUtil::sharedUtil()->startMonitoring();
  return manager;
}

void VEKOXUEventLogManager::finishQueuedWork() {
  std::shared_ptr<VEKOXUEventLogManager> manager;
  {
    fnd::MutexLock lock(sharedMutex);
    manager = sharedManager;
  }
  // The queue is serial, so an empty sync returns only after everything queued before it has run.
  if (manager) manager->queue_->sync([] {});
}

void VEKOXUEventLogManager::stopWatchingNetwork() {
  {
    fnd::MutexLock lock(sharedMutex);
    if (!watchingNetwork) return;
    watchingNetwork = false;
  }
  VEKNetworkReachabilityUtil::sharedUtil()->stopMonitoring();
}

void VEKOXUEventLogManager::resetSharedForTesting() {
  std::shared_ptr<VEKOXUEventLogManager> manager;
  {
    fnd::MutexLock lock(sharedMutex);
    // Moving the pointer out leaves it null, so the next shared() builds a new manager.
    manager = std::move(sharedManager);
  }
  if (manager) {
    manager->queue_->sync([] {});
  }
  fnd::MutexLock lock(deviceIdMutex);
  unsavedDeviceId.clear();
}

// frames_ receives queue_, which is safe because queue_ is declared, and so initialised, before
// frames_.
VEKOXUEventLogManager::VEKOXUEventLogManager()
    : coldStartTid_(randomStr()),
      queue_(fnd::DispatchQueue::createSerial(kQueueLabel)),
      frames_(queue_, [this](const VEKOXUEventLogFrames::Record& record) { applyFrame(record); }) {}

// The generator is seeded once per thread. The suffix is drawn uniformly from 0 to 10 inclusive.
std::string VEKOXUEventLogManager::randomStr() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, 10);
  return std::to_string(fnd::millisecondsSince1970Integer()) + "_" + lowerCase(fnd::makeUUIDString()) + "_ios_" +
         std::to_string(pick(generator));
}

// When the id is not yet confirmed in user defaults, this returns the pending id instead. That id
// is empty while the defaults are unreadable and none has been made.
std::string VEKOXUEventLogManager::simulatorUDID() {
  if (auto stored = storedDeviceId()) {
    return *stored;
  }
  fnd::MutexLock lock(deviceIdMutex);
  return unsavedDeviceId;
}

std::optional<std::string> VEKOXUEventLogManager::storedDeviceId() {
  fnd::MutexLock lock(deviceIdMutex);
  const auto defaults = fnd::UserDefaults::standard();
  if (!defaults->isReadable()) {
    return std::nullopt;  // the stored id may be there: a new one would orphan every stored log
  }
  const auto stored = defaults->stringForKey(kDeviceIdDefaultsKey);
  // An id too short to key the log-file cipher (ours are UUIDs; a short one came from elsewhere)
  // would keep every log from being written, and no log can have been enciphered under it: it is
  // replaced like a missing one.
  if (stored && VEKEncryptUtil::isUsableKey(*stored) && *stored != unsavedDeviceId) {
    return stored;
  }
  // None yet, or the one made earlier that the defaults hold only in memory.
  if (unsavedDeviceId.empty()) {
    unsavedDeviceId = fnd::makeUUIDString();
  }
  // If the defaults already report the pending id (held in memory but not persisted), only
  // synchronize() is retried; otherwise the pending id is written under the key.
  const bool written =
      stored == unsavedDeviceId ? defaults->synchronize() : defaults->setString(kDeviceIdDefaultsKey, unsavedDeviceId);
  if (!written) {
    return std::nullopt;
  }
  // On success the pending id is cleared, so later calls find it in the defaults and take the
  // early return.
  return std::exchange(unsavedDeviceId, std::string());
}

// The record is built off the queue and registered with sync, so any operation queued after this
// returns finds it. A record with the same id is replaced.
void VEKOXUEventLogManager::generateEventLogWithLogId(const std::optional<std::string>& logId) {
  if (!logId) {
    return;  // every caller passes a fresh id; a missing one has nothing to file under
  }
  const auto manager = shared();
  auto log = std::make_shared<VEKOXUEventLog>(*logId, manager->coldStartTid_);
  log->setDeId(simulatorUDID());
  log->resetEventValues();
  manager->queue_->sync([&] { manager->logContainer_[*logId] = log; });
}

// Capturing shared_from_this keeps the manager alive until the closure runs, and requires the
// manager to be owned by a shared_ptr. The id is looked up only when the task runs.
void VEKOXUEventLogManager::withLog(const std::optional<std::string>& logId,
                                    std::function<void(VEKOXUEventLog&)> work) {
  queue_->async([self = shared_from_this(), logId, work = std::move(work)] {
    if (!logId) {
      return;
    }
    const auto found = self->logContainer_.find(*logId);
    if (found != self->logContainer_.end()) {
      work(*found->second);
    }
  });
}

// Null values are skipped; any other value overwrites the key in detail.
void VEKOXUEventLogManager::addEvent(const Json& value, const std::optional<std::string>& logId,
                                     const std::string& key) {
  if (value.is_null()) {
    return;
  }
  withLog(logId, [value, key](VEKOXUEventLog& log) { log.mutableDetail()[key] = value; });
}

void VEKOXUEventLogManager::addBatchEvents(BatchBlock block, const std::optional<std::string>& logId) {
  if (!block) {
    return;
  }
  withLog(logId, [block = std::move(block)](VEKOXUEventLog& log) { block(log, log.mutableDetail()); });
}

// The time is taken at the call, so time spent waiting in the queue does not shift it.
void VEKOXUEventLogManager::recordStageStartTimeToLog(const std::optional<std::string>& logId) {
  const std::int64_t now = fnd::millisecondsSince1970Integer();
  withLog(logId, [now](VEKOXUEventLog& log) { log.recordStageStartTime(now); });
}

void VEKOXUEventLogManager::addStageEvent(const std::string& name, const Json& additionalInfo,
                                          const std::optional<std::string>& logId) {
  const std::int64_t now = fnd::millisecondsSince1970Integer();
  withLog(logId, [name, additionalInfo, now](VEKOXUEventLog& log) { log.addStageEvent(name, now, additionalInfo); });
}

// Both values are stored as doubles because json11 numbers are doubles.
void VEKOXUEventLogManager::addEventStartTime(std::int64_t startTime, std::int64_t costTime,
                                              const std::optional<std::string>& logId) {
  withLog(logId, [startTime, costTime](VEKOXUEventLog& log) {
    log.eventMap()["eventTimestamp"] = Json(static_cast<double>(startTime));
    log.eventMap()["eventCostInMilliSeconds"] = Json(static_cast<double>(costTime));
  });
}

// Dropped and analysed frames go through frames_, which keeps them in call order with the other
// queued operations. A nil id is dropped before anything is queued.
void VEKOXUEventLogManager::increaseDroppedFrameCountOfLog(const std::optional<std::string>& logId) {
  if (logId) frames_.push(true, *logId, nullptr, nullptr, shared_from_this());
}

void VEKOXUEventLogManager::addFrame(const gfx::ImagePtr& frame, const std::shared_ptr<const VEKOXUModelResult>& result,
                                     const std::optional<std::string>& logId) {
  if (logId) frames_.push(false, *logId, frame, result, shared_from_this());
}

// Runs on the event queue once per frame record; an id with no record is ignored.
void VEKOXUEventLogManager::applyFrame(const VEKOXUEventLogFrames::Record& record) {
  const auto found = logContainer_.find(record.logId);
  if (found == logContainer_.end()) return;
  if (record.dropped) {
    found->second->increaseDroppedFrameCount();
  } else {
    found->second->p_addFrame(record.frame, record.result);
  }
}

void VEKOXUEventLogManager::addConfigInfoToLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) { log.addConfigInfo(); });
}

void VEKOXUEventLogManager::addEndEvent(const std::shared_ptr<const VEKTrelisResult>& result,
                                        const Json& additionalInfo, const std::optional<std::string>& logId) {
  if (!result) {
    return;
  }
  withLog(logId, [result, additionalInfo](VEKOXUEventLog& log) { log.addEndEvent(*result, additionalInfo); });
}

// Besides resetting the model values, this restarts the scan begin time, but only when one was
// already recorded.
void VEKOXUEventLogManager::resetModelValuesAfterRotateForLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) {
    log.resetModelEventValues();
    auto& help = log.helpInfo();
    if (const auto found = help.find(VEKOXUEventLog::kScanBeginTime); found != help.end()) {
      found->second = fnd::absoluteTime();
    }
  });
}

// try_emplace keeps the first begin time for a key, and later calls leave it alone. Unlike
// recordStageStartTimeToLog, the time is read when the task runs.
void VEKOXUEventLogManager::recordBeginTimeOfLog(const std::optional<std::string>& logId, const std::string& key) {
  withLog(logId, [key](VEKOXUEventLog& log) { log.helpInfo().try_emplace(key, fnd::absoluteTime()); });
}

void VEKOXUEventLogManager::recordRetakeClickOfLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) { log.recordRetakeClick(); });
}

void VEKOXUEventLogManager::recordTakePhotoClickOfLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) { log.recordTakePhotoClick(); });
}

void VEKOXUEventLogManager::increaseAutoFocusCountOfLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) { log.increaseAutoFocusCount(); });
}

void VEKOXUEventLogManager::increaseClickFocusCountOfLog(const std::optional<std::string>& logId) {
  withLog(logId, [](VEKOXUEventLog& log) { log.increaseClickFocusCount(); });
}

void VEKOXUEventLogManager::setRetryTimes(long retryTimes, const std::optional<std::string>& logId) {
  withLog(logId, [retryTimes](VEKOXUEventLog& log) { log.setRetryTimes(retryTimes); });
}

// Example: a begin of 100.0 s and an endTime of 102.5 s write 2500 under valueKey, replacing any
// earlier value. With no begin time, detail is left unchanged.
void VEKOXUEventLogManager::calculDurationOfLog(const std::optional<std::string>& logId, const std::string& beginKey,
                                                const std::string& valueKey, double endTime) {
  withLog(logId, [beginKey, valueKey, endTime](VEKOXUEventLog& log) {
    const auto& help = log.helpInfo();
    if (const auto begin = help.find(beginKey); begin != help.end()) {
      log.mutableDetail()[valueKey] = Json(static_cast<double>(millisecondsOfSeconds(endTime - begin->second)));
    }
  });
}

// Same computation as calculDurationOfLog, but it never overwrites a duration that is already
// present.
void VEKOXUEventLogManager::calculModeDurationWhenNotExistsForLog(const std::optional<std::string>& logId,
                                                                  bool isScanMode, double endTime) {
  const std::string valueKey = isScanMode ? "scan_mode_duration" : "take_photo_mode_duration";
  const std::string beginKey = isScanMode ? VEKOXUEventLog::kScanBeginTime : VEKOXUEventLog::kTakePhotoBeginTime;
  withLog(logId, [beginKey, valueKey, endTime](VEKOXUEventLog& log) {
    const auto& help = log.helpInfo();
    const auto begin = help.find(beginKey);
    if (begin != help.end() && log.mutableDetail().count(valueKey) == 0) {
      log.mutableDetail()[valueKey] = Json(static_cast<double>(millisecondsOfSeconds(endTime - begin->second)));
    }
  });
}

// Blocks until earlier queued work has run. An unknown id also counts as done, so the answer is
// yes once the record is gone.
bool VEKOXUEventLogManager::isEventProcessDone(const std::optional<std::string>& logId) {
  if (!logId) {
    return true;
  }
  bool done = true;
  queue_->sync([&] {
    const auto found = logContainer_.find(*logId);
    done = found == logContainer_.end() || found->second->mutableDetail().count("final_success") != 0;
  });
  return done;
}
