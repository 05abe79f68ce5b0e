// A randomized soak of the event-log store: thousands of sessions saved and uploaded while every
// file operation may fail, the service answers, refuses or never answers, the process restarts
// and the wall clock jumps. A ledger kept here, apart from the store, follows every session's
// log and checks at the end that each one was acknowledged once by the service, or removed for
// a stated reason: the folder's cap (kMaxStoredLogFiles, kMaxStoredLogAgeSeconds), or a crash
// while the log was still waiting in memory to be written. Deterministic: fixed seeds, the
// manual clock, a scripted service, and the event queue drained after every step.

#include <gtest/gtest.h>

#include <cstdint>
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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSessionsPerSeed = 1000;
#else
constexpr int kSessionsPerSeed = 2000;
#endif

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

struct LedgerEntry {
  int acknowledgements = 0;
  bool removeFailedAfterAcknowledgement = false;
  std::string removedBecause;  // "age", "cap" or "crash"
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

  void hold(bool pictures, const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
            VEKOXUEventLogManager::UploadCompletion done) {
    std::lock_guard lock(mutex);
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

  // ---- file faults and the removals they let through ------------------------------------

  std::optional<std::error_code> decideFault(fnd::FileOperation operation, const std::filesystem::path& path) {
    std::lock_guard lock(mutex);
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

  // Called before the store removes a log file: the removal must have a reason the ledger knows.
  void noteRemoval(const std::filesystem::path& path, bool willFail) {
    const auto content = disk->contentsOfFile(path);
    if (!content) return;  // nothing there to lose
    const auto id = storedIdOnDisk();
    const auto text = id ? VEKEncryptUtil::decryptData(content, *id) : std::nullopt;
    std::string error;
    const Json document = text ? Json::parse(*text, error) : Json();
    const std::string marker = document["detail"]["soak_id"].string_value();
    if (marker.empty()) {
      ADD_FAILURE() << "removed a file that does not decipher under the stored id: " << path.filename();
      return;
    }
    LedgerEntry& entry = ledger[marker];
    if (entry.acknowledgements > 0) {
      entry.removeFailedAfterAcknowledgement |= willFail;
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

  // Answers one held upload; a log answered "SUCCESS" is acknowledged.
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
      if (roll < 60) {
        reply = Json::object{{"code", "SUCCESS"}};
        acknowledge(upload.part);
      } else if (roll < 75) {
        reply = Json::object{{"code", "SYSTEM_ERROR"}};
      }
    }
    upload.queue->async([done = std::move(upload.done), reply] { done(reply); });
  }

  void acknowledge(const Json& log) {
    const std::string marker = log["detail"]["soak_id"].string_value();
    ASSERT_FALSE(marker.empty());
    EXPECT_TRUE(log["pictures"].is_null()) << marker;
    EXPECT_TRUE(log[VEKOXUEventLogManager::kPictureAttemptsKey].is_null()) << marker;
    EXPECT_EQ(log["mobileInfo"]["deviceId"], Json(storedIdOnDisk().value_or("none"))) << marker;
    std::lock_guard lock(mutex);
    ++ledger.at(marker).acknowledgements;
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
    for (auto& upload : chosen) answer(std::move(upload), rng);
    drainQueue();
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

  // A crash: uploads in flight never get their answers, and what waited in memory is gone.
  void restart() {
    drainQueue();
    std::vector<Json> lost;
    manager()->queue()->sync([&] { lost = manager()->unwrittenDocuments(); });
    {
      std::lock_guard lock(mutex);
      pending.clear();
      for (const auto& document : lost) {
        ledger.at(document["detail"]["soak_id"].string_value()).removedBecause = "crash";
      }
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
    }
    for (int number = 0; number < kSessionsPerSeed; ++number) {
      runSession(std::to_string(seed) + "-" + std::to_string(number), rng);
      answerSome(rng, false);
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      if (roll < 10) {
        VEKOXUEventLogManager::uploadLogIfNeeded();
        drainQueue();
      } else if (roll < 12) {
        restart();
      }
      moveClock(rng);
    }
    // The faults stop and the service answers everything: every log left must go up.
    {
      std::lock_guard lock(mutex);
      faultRate = 0;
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
      if (!upload.pictures) acknowledge(upload.part);
      upload.queue->async([done = std::move(upload.done), reply] { done(reply); });
    }
    drainQueue();
    return true;
  }

  void checkLedger(std::uint32_t seed) {
    EXPECT_EQ(storedLogCount(), 0u) << "seed " << seed;
    std::map<std::string, int> outcomes;
    for (const auto& [marker, entry] : ledger) {
      if (entry.acknowledgements == 1 || (entry.acknowledgements > 1 && entry.removeFailedAfterAcknowledgement)) {
        ++outcomes[entry.acknowledgements == 1 ? "acknowledged once" : "acknowledged again after a failed delete"];
      } else if (entry.acknowledgements > 1) {
        ADD_FAILURE() << "seed " << seed << ": log " << marker << " acknowledged " << entry.acknowledgements
                      << " times";
      } else if (!entry.removedBecause.empty()) {
        ++outcomes["removed: " + entry.removedBecause];
      } else {
        ADD_FAILURE() << "seed " << seed << ": log " << marker << " lost";
      }
    }
    EXPECT_LE(maxInFlight, VEKOXUEventLogManager::kMaxFilesInFlight);
    std::string summary;
    for (const auto& [outcome, count] : outcomes) summary += " " + outcome + "=" + std::to_string(count);
    std::printf("seed %u: %zu sessions, %zu file faults;%s\n", seed, ledger.size(), injectedFaults, summary.c_str());
  }

  std::filesystem::path defaultsFile;
  std::mutex mutex;
  std::vector<PendingUpload> pending;
  std::size_t maxInFlight = 0;
  std::map<std::string, LedgerEntry> ledger;
  std::mt19937 random;
  double faultRate = 0;
  std::size_t injectedFaults = 0;
  std::shared_ptr<service_test::MemoryFileManager> disk;
  std::shared_ptr<fnd::FaultInjectingFileManager> faults;
};

// Each seed is a fresh installation: the per-install id is made under the faults too.
TEST_P(EventLogStoreSoak, EveryLogIsAcknowledgedOnceOrRemovedForAStatedReason) { runSoak(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Seeds, EventLogStoreSoak, ::testing::Values(1u, 2u, 3u));

}  // namespace
