// A randomized soak of the event-log store: thousands of sessions saved and uploaded while every
// file operation may fail, the service answers, refuses, never answers or takes a log and loses
// its reply, the wall clock jumps, and the process is killed at any step: before any file
// operation, or after the service took a log and before its reply arrived. A ledger kept here,
// apart from the store, follows every session's log and every acknowledgement the service gave,
// and checks at the end that each log was acknowledged once, or removed for a stated reason (the
// folder's cap, kMaxStoredLogFiles and kMaxStoredLogAgeSeconds, or a kill while the log was still
// waiting in memory to be written).
//
// A log may be acknowledged again only when the store could not know that the service had taken
// it: the delete after the acknowledgement failed, the reply was lost on the way, or the process
// was killed between the acknowledgement and the delete. The stored file format keeps nothing
// that could tell a sent log from an unsent one, so after such a kill the log goes up again; the
// document's session id ("sdk_single_start_transaction_id") lets the service see the repeat.
// Any other repeat is a log sent twice in one life of the process, and fails the soak.
//
// Deterministic: fixed seeds, the manual clock, a scripted service, and the event queue drained
// after every step. TRELIS_SOAK_SESSIONS sets the sessions per seed (a long run by hand).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "tests/service/eventlog_store_fixture.h"
#include "tests/service/memory_file_manager.h"

namespace {

using namespace eventlog_test;

constexpr double kDay = 24 * 3600;

// Sessions per seed; the sanitizer builds run fewer to stay well inside the CI budget.
int sessionsPerSeed() {
  if (const char* asked = std::getenv("TRELIS_SOAK_SESSIONS"); asked && std::atoi(asked) > 0) {
    return std::atoi(asked);
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 1000;
#else
  return 2000;
#endif
}

// The ledger's own reading of a log name: the save second, then the same-second suffixes.
std::optional<std::vector<std::uint64_t>> nameOrder(std::string name) {
  if (name.rfind("ok", 0) == 0) name.erase(0, 2);
  const std::string extension = ".oxulog";
  if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension)) {
    return std::nullopt;
  }
  name.resize(name.size() - extension.size());
  std::vector<std::uint64_t> order;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t dash = std::min(name.find('-', at), name.size());
    const std::string part = name.substr(at, dash - at);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    order.push_back(std::stoull(part));
    at = dash + 1;
  }
  return order;
}

struct PendingUpload {
  bool pictures = false;
  Json part;
  std::shared_ptr<fnd::DispatchQueue> queue;
  VEKOXUEventLogManager::UploadCompletion done;
};

// Why the store could not learn that the service had taken a log, each of which lets the log go
// up once more.
enum class Unknown { failedDelete, lostReply, killBeforeDelete };

const char* describe(Unknown why) {
  switch (why) {
    case Unknown::failedDelete:
      return "a failed delete";
    case Unknown::lostReply:
      return "a lost reply";
    case Unknown::killBeforeDelete:
      return "a kill between acknowledgement and delete";
  }
  return "";
}

struct LedgerEntry {
  int acknowledgements = 0;
  std::map<Unknown, int> unknownToTheStore;
  int unknownCount() const {
    int count = 0;
    for (const auto& [why, times] : unknownToTheStore) count += times;
    return count;
  }
  // Acknowledged in this life, its file not deleted yet.
  bool awaitingDelete = false;
  bool seenOnDisk = false;
  std::string removedBecause;  // "age", "cap", or "process ended before it was written"
};

class EventLogStoreSoak : public EventLogStore, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void SetUp() override {
    EventLogStore::SetUp();
    VEKOXUEventLogManager::setUploadTransportForTesting(VEKOXUEventLogManager::UploadTransport{
        [this](const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
               VEKOXUEventLogManager::UploadCompletion done) { hold(true, part, queue, std::move(done)); },
        [this](const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
               VEKOXUEventLogManager::UploadCompletion done) { hold(false, part, queue, std::move(done)); }});
    disk = std::make_shared<service_test::MemoryFileManager>();
    faults = std::make_shared<fnd::FaultInjectingFileManager>(disk);
    faults->setFaultRule(
        [this](fnd::FileOperation operation, const std::filesystem::path& path) -> std::optional<std::error_code> {
          return decideFault(operation, path);
        });
    fnd::FileManager::setDefaultManager(faults);
    fnd::UserDefaults::resetStandard();
    defaultsFile = fnd::UserDefaults::standard()->file();
  }

  void TearDown() override {
    pending.clear();
    VEKOXUEventLogManager::setUploadTransportForTesting(std::nullopt);
    EventLogStore::TearDown();
  }

  // An upload call of a killed process never leaves it.
  void hold(bool pictures, const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
            VEKOXUEventLogManager::UploadCompletion done) {
    std::lock_guard lock(mutex);
    if (killed) return;
    pending.push_back({pictures, part, queue, std::move(done)});
    maxInFlight = std::max(maxInFlight, pending.size());
  }

  void drainQueue() {
    manager()->queue()->sync([] {});
  }

  std::size_t storedLogCount() const {
    const auto names = disk->contentsOfDirectory(folder()).value_or(std::vector<std::string>{});
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(), [](const std::string& name) { return nameOrder(name).has_value(); }));
  }

  // ---- file faults, kills, and the removals they let through -------------------------------

  std::optional<std::error_code> decideFault(fnd::FileOperation operation, const std::filesystem::path& path) {
    std::lock_guard lock(mutex);
    // After a kill nothing reaches the disk any more: the process is gone.
    if (!killed && killRate > 0 && std::bernoulli_distribution(killRate)(random)) {
      killed = true;
      ++kills;
    }
    if (killed) return std::make_error_code(std::errc::io_error);
    // The defaults file fails more often: the per-install id rests on it.
    const double rate = path == defaultsFile ? 5 * faultRate : faultRate;
    const bool fail = rate > 0 && std::bernoulli_distribution(rate)(random);
    if (operation == fnd::FileOperation::Remove && path.parent_path() == folder() && nameOrder(path.filename())) {
      noteRemoval(path, fail);
    }
    if (!fail) return std::nullopt;
    ++injectedFaults;
    return std::make_error_code(std::errc::io_error);
  }

  std::optional<std::string> storedIdOnDisk() const {
    const auto text = disk->contentsOfFile(defaultsFile);
    std::string error;
    const Json defaults = text ? Json::parse(*text, error) : Json();
    const Json& id = defaults["kVEKOXUSDKUUID"];
    return id.is_string() ? std::optional<std::string>(id.string_value()) : std::nullopt;
  }

  // The session marker a stored file holds, read past the store; empty when it holds none.
  // Files are deciphered once per content and id: the folder is read after every step.
  std::string markerOnDisk(const std::filesystem::path& path) const {
    const auto content = disk->contentsOfFile(path);
    const auto id = storedIdOnDisk();
    if (!content || !id) return {};
    std::lock_guard lock(cacheMutex);
    std::string& marker = markerCache[*id + '\0' + *content];
    if (marker.empty()) {
      const auto text = VEKEncryptUtil::decryptData(content, *id);
      std::string error;
      marker = (text ? Json::parse(*text, error) : Json())["detail"]["soak_id"].string_value();
    }
    return marker;
  }

  // Every session's log now in the folder.
  std::set<std::string> markersOnDisk() const {
    std::set<std::string> markers;
    for (const auto& name : disk->contentsOfDirectory(folder()).value_or(std::vector<std::string>{})) {
      if (!nameOrder(name)) continue;
      if (const std::string marker = markerOnDisk(folder() / name); !marker.empty()) markers.insert(marker);
    }
    return markers;
  }

  void noteOnDisk() {
    const auto markers = markersOnDisk();
    std::lock_guard lock(mutex);
    for (const auto& marker : markers) ledger.at(marker).seenOnDisk = true;
  }

  // Called before the store removes a log file: the removal must have a reason the ledger knows.
  void noteRemoval(const std::filesystem::path& path, bool willFail) {
    if (!disk->contentsOfFile(path)) return;  // nothing there to lose
    const std::string marker = markerOnDisk(path);
    if (marker.empty()) {
      ADD_FAILURE() << "removed a file that does not decipher under the stored id: " << path.filename();
      return;
    }
    LedgerEntry& entry = ledger[marker];
    if (entry.acknowledgements > 0) {
      if (willFail && entry.awaitingDelete) ++entry.unknownToTheStore[Unknown::failedDelete];  // it goes up again
      entry.awaitingDelete = false;
      return;
    }
    if (willFail) return;
    const std::string name = path.filename().string();
    const double now = fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970;
    const auto order = *nameOrder(name);
    if (now - static_cast<double>(order.front()) > VEKOXUEventLogManager::kMaxStoredLogAgeSeconds) {
      entry.removedBecause = "age";
      return;
    }
    std::size_t newer = 0;
    for (const auto& other : disk->contentsOfDirectory(folder()).value_or(std::vector<std::string>{})) {
      const auto otherOrder = nameOrder(other);
      newer += other != name && otherOrder && *otherOrder >= order ? 1 : 0;
    }
    if (newer >= VEKOXUEventLogManager::kMaxStoredLogFiles) {
      entry.removedBecause = "cap";
      return;
    }
    ADD_FAILURE() << "log " << marker << " removed unacknowledged, within the folder's bounds: " << name;
  }

  // ---- the scripted service -------------------------------------------------------------

  // Answers one held upload. A log answered "SUCCESS" is acknowledged; so is one the service
  // takes before its reply is lost on the way. The process may be killed after the service has
  // taken a log and before the reply arrives.
  void answer(PendingUpload upload, std::mt19937& rng) {
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    std::optional<Json> reply;
    if (upload.pictures) {
      if (roll < 60) {
        reply = Json::object{{"code", "SUCCESS"}, {"data", Json::object{{"fileId", "F-" + std::to_string(roll)}}}};
      } else if (roll < 70) {
        reply = Json::object{{"code", "SYSTEM_ERROR"}};
      } else if (roll < 75) {
        reply = Json::object{{"code", "SUCCESS"}, {"data", nullptr}};  // as the on-premise answer
      }
    } else {
      if (roll < 58) {
        reply = Json::object{{"code", "SUCCESS"}};
        acknowledge(upload.part, Acknowledgement::replied);
      } else if (roll < 60) {
        acknowledge(upload.part, Acknowledgement::replyLost);
      } else if (roll < 75) {
        reply = Json::object{{"code", "SYSTEM_ERROR"}};
      }
      if (reply && std::bernoulli_distribution(replyKillRate)(rng)) {
        std::lock_guard lock(mutex);
        if (!killed) ++kills;
        killed = true;
      }
    }
    std::lock_guard lock(mutex);
    if (killed) return;  // the reply finds no process to take it
    upload.queue->async([done = std::move(upload.done), reply] { done(reply); });
  }

  enum class Acknowledgement { replied, replyLost };

  void acknowledge(const Json& log, Acknowledgement how) {
    const std::string marker = log["detail"]["soak_id"].string_value();
    ASSERT_FALSE(marker.empty());
    EXPECT_TRUE(log["pictures"].is_null()) << marker;
    EXPECT_TRUE(log[VEKOXUEventLogManager::kPictureAttemptsKey].is_null()) << marker;
    EXPECT_EQ(log["mobileInfo"]["deviceId"], Json(storedIdOnDisk().value_or("none"))) << marker;
    std::lock_guard lock(mutex);
    LedgerEntry& entry = ledger.at(marker);
    ++entry.acknowledgements;
    if (how == Acknowledgement::replyLost) {
      ++entry.unknownToTheStore[Unknown::lostReply];
    } else {
      entry.awaitingDelete = true;
    }
  }

  // Answers some of the held uploads, in random order.
  void answerSome(std::mt19937& rng, bool all) {
    std::vector<PendingUpload> chosen;
    {
      std::lock_guard lock(mutex);
      std::shuffle(pending.begin(), pending.end(), rng);
      const std::size_t count =
          all ? pending.size() : std::uniform_int_distribution<std::size_t>(0, pending.size())(rng);
      chosen.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.begin() + count));
      pending.erase(pending.begin(), pending.begin() + count);
    }
    // One at a time: a kill then falls between the store's reactions to two replies, never into
    // one of them by chance of timing.
    for (auto& upload : chosen) {
      answer(std::move(upload), rng);
      drainQueue();
    }
  }

  // ---- sessions, restarts, clock --------------------------------------------------------

  void runSession(const std::string& marker, std::mt19937& rng) {
    {
      std::lock_guard lock(mutex);
      ledger[marker];
    }
    const std::string logId = VEKOXUEventLogManager::randomStr();
    VEKOXUEventLogManager::generateEventLogWithLogId(logId);
    manager()->addEvent(Json(marker), logId, "soak_id");
    const bool withPicture = std::bernoulli_distribution(0.5)(rng);
    manager()->addFrame(withPicture ? gfx::Image::filled({8, 8}, 1.0, 0xFF336699u) : nullptr, badFrame(), logId);
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(logId);
    drainQueue();
  }

  bool wasKilled() {
    std::lock_guard lock(mutex);
    return killed;
  }

  // A new life of the process, after a kill or a quiet exit: uploads in flight never get their
  // answers, and what waited in memory is gone. The old life's queued work runs out first; after
  // a kill none of it reaches the disk or the service any more.
  void restart() {
    drainQueue();
    noteOnDisk();
    const auto onDisk = markersOnDisk();
    {
      std::lock_guard lock(mutex);
      pending.clear();
      for (auto& [marker, entry] : ledger) {
        if (entry.awaitingDelete) {
          // Acknowledged, and the process ended before the file was deleted.
          ++entry.unknownToTheStore[Unknown::killBeforeDelete];
          entry.awaitingDelete = false;
        }
        // Never written before the process ended: the log went with its memory.
        if (entry.acknowledgements == 0 && entry.removedBecause.empty() && !entry.seenOnDisk &&
            onDisk.count(marker) == 0) {
          entry.removedBecause = "process ended before it was written";
        }
      }
      killed = false;
    }
    VEKOXUEventLogManager::resetSharedForTesting();
    fnd::UserDefaults::resetStandard();
    manager();
  }

  void moveClock(std::mt19937& rng) {
    const int roll = std::uniform_int_distribution<int>(0, 999)(rng);
    if (roll < 10) {
      clock->advance(2 * kDay);
    } else if (roll < 15) {
      clock->advance(31 * kDay);
    } else if (roll < 20) {
      clock->setAbsoluteTime(clock->absoluteTime() - kDay);  // the user sets the date back
    } else {
      clock->advance(std::uniform_int_distribution<int>(0, 2)(rng));  // often the same second
    }
  }

  void runSoak(std::uint32_t seed) {
    std::mt19937 rng(seed);
    {
      std::lock_guard lock(mutex);
      random.seed(seed ^ 0x5eedu);
      faultRate = 0.05;
      killRate = 0.003;
      replyKillRate = 0.02;
    }
    const int sessions = sessionsPerSeed();
    for (int number = 0; number < sessions; ++number) {
      runSession(std::to_string(seed) + "-" + std::to_string(number), rng);
      noteOnDisk();
      answerSome(rng, false);
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      if (roll < 10) {
        VEKOXUEventLogManager::uploadLogIfNeeded();
        drainQueue();
      } else if (roll < 12 || wasKilled()) {
        restart();
      }
      moveClock(rng);
    }
    // The faults and kills stop and the service answers everything: every log left must go up.
    {
      std::lock_guard lock(mutex);
      faultRate = 0;
      killRate = 0;
      replyKillRate = 0;
    }
    restart();
    for (int round = 0; round < 100; ++round) {
      VEKOXUEventLogManager::uploadLogIfNeeded();
      drainQueue();
      if (!answerAllWithSuccess() && storedLogCount() == 0) break;
    }
    checkLedger(seed);
  }

  // Returns whether there was anything to answer.
  bool answerAllWithSuccess() {
    std::vector<PendingUpload> all;
    {
      std::lock_guard lock(mutex);
      all.swap(pending);
    }
    if (all.empty()) return false;
    for (auto& upload : all) {
      Json reply = Json::object{{"code", "SUCCESS"}, {"data", Json::object{{"fileId", "F-end"}}}};
      if (!upload.pictures) acknowledge(upload.part, Acknowledgement::replied);
      upload.queue->async([done = std::move(upload.done), reply] { done(reply); });
    }
    drainQueue();
    return true;
  }

  void checkLedger(std::uint32_t seed) {
    EXPECT_EQ(storedLogCount(), 0u) << "seed " << seed;
    std::map<std::string, int> outcomes;
    std::map<Unknown, int> againAfter;
    for (const auto& [marker, entry] : ledger) {
      if (entry.acknowledgements == 1) {
        ++outcomes["acknowledged once"];
      } else if (entry.acknowledgements > 1 && entry.acknowledgements - 1 <= entry.unknownCount()) {
        ++outcomes["acknowledged again"];
        for (const auto& [why, times] : entry.unknownToTheStore) ++againAfter[why];
      } else if (entry.acknowledgements > 1) {
        ADD_FAILURE() << "seed " << seed << ": log " << marker << " acknowledged " << entry.acknowledgements
                      << " times, " << entry.unknownCount() << " of them unknown to the store";
      } else if (!entry.removedBecause.empty()) {
        ++outcomes["removed: " + entry.removedBecause];
      } else {
        ADD_FAILURE() << "seed " << seed << ": log " << marker << " lost";
      }
    }
    EXPECT_LE(maxInFlight, VEKOXUEventLogManager::kMaxFilesInFlight);
    EXPECT_GT(kills, 0u);
    std::string summary;
    for (const auto& [outcome, count] : outcomes) {
      summary += "; " + outcome + ": " + std::to_string(count);
      if (outcome != "acknowledged again") continue;
      std::string after;
      for (const auto& [why, times] : againAfter) {
        after += (after.empty() ? " (after " : ", ") + std::string(describe(why)) + ": " + std::to_string(times);
      }
      summary += after + ")";
    }
    std::printf("seed %u: %zu sessions, %zu file faults, %zu kills%s\n", seed, ledger.size(), injectedFaults, kills,
                summary.c_str());
  }

  std::filesystem::path defaultsFile;
  std::mutex mutex;
  std::vector<PendingUpload> pending;
  std::size_t maxInFlight = 0;
  std::map<std::string, LedgerEntry> ledger;
  std::mt19937 random;
  double faultRate = 0;
  double killRate = 0;
  double replyKillRate = 0;
  bool killed = false;
  std::size_t kills = 0;
  std::size_t injectedFaults = 0;
  mutable std::mutex cacheMutex;
  mutable std::map<std::string, std::string> markerCache;
  std::shared_ptr<service_test::MemoryFileManager> disk;
  std::shared_ptr<fnd::FaultInjectingFileManager> faults;
};

// Each seed is a fresh installation: the per-install id is made under the faults too.
TEST_P(EventLogStoreSoak, EveryLogIsAcknowledgedOnceOrRemovedForAStatedReason) { runSoak(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, EventLogStoreSoak, ::testing::Values(1u, 2u, 3u));

}  // namespace
