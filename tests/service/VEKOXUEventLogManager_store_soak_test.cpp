// A randomized soak of the event-log store: thousands of sessions saved and uploaded while every
// file operation may fail (existence queries, listings, reads, writes, deletes, renames), the
// service files, refuses, never answers, or takes an upload and loses its reply, replies come
// late, out of order and several at once with upload passes between them, the wall clock jumps,
// and the process is killed at any file operation or between two steps with uploads in flight.
//
// A ledger kept apart from the store (upload_ledger.h) follows every send of a session's log and
// of its pictures and every time the service took one. A send while the same upload is in
// flight fails the soak. Once the service took an upload, it may be sent or taken again only
// after something the store could not know of, earned after that take and spent by the next:
//  - the reply was lost on the way, or its process ended before the reply reached it;
//  - the service took it from a process that had already ended;
//  - the store had the reply, but the delete of the log's file (or the rewrite of the file
//    without the pictures) failed, or the process was killed at it.
// A session's log goes up only after the store heard the last word on its pictures, and carries
// what it heard: the id the service filed them under, or none after a refusal, or none after as
// many unanswered picture uploads as the store makes.
// The stored file format keeps nothing that tells a sent log from an unsent one, so after those
// the log goes up again; the document's session id ("sdk_single_start_transaction_id") lets the
// service see the repeat. At the end every log must have been taken, or removed for a stated
// reason (the folder's cap, kMaxStoredLogFiles and kMaxStoredLogAgeSeconds, or a process that
// ended while the log was still waiting in memory to be written).
//
// Deterministic per seed: the manual clock, a scripted service, and the event queue drained at
// chosen points. CI runs fixed seeds and one drawn at run time; a failure names its seed, and
// TRELIS_SOAK_SEED=<seed> makes the drawn one that seed. TRELIS_SOAK_SESSIONS sets the sessions
// per seed (a long run by hand).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "tests/service/eventlog_store_fixture.h"
#include "tests/service/memory_file_manager.h"
#include "tests/service/stored_log_reader.h"
#include "tests/service/upload_ledger.h"

namespace {

using namespace eventlog_test;
using store_soak::Upload;

constexpr double kDay = 24 * 3600;

// Sessions per seed; the sanitizer builds run fewer to stay well inside the CI budget.
int sessionsPerSeed() {
  if (const char* asked = std::getenv("TRELIS_SOAK_SESSIONS"); asked && std::atoi(asked) > 0) {
    return std::atoi(asked);
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 600;
#else
  return 2000;
#endif
}

// 0 stands for the seed drawn when the test runs.
constexpr std::uint32_t kDrawnSeed = 0;

std::uint32_t seedFor(std::uint32_t param) {
  if (param != kDrawnSeed) return param;
  if (const char* asked = std::getenv("TRELIS_SOAK_SEED"); asked && *asked) {
    return static_cast<std::uint32_t>(std::strtoul(asked, nullptr, 10));
  }
  return std::random_device{}();
}

// A frame whose picture tells its session apart: ten 8x8 blocks, one of four greys each, spell
// the session's number, and flat blocks survive JPEG as they are.
gfx::ImagePtr pictureOf(int number) {
  gfx::PixelBuffer pixels(80, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 80; ++x) {
      const std::uint32_t grey = 85u * ((static_cast<unsigned>(number) >> (2 * (x / 8))) & 3u);
      pixels.row(y)[x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
  return gfx::Image::create(std::move(pixels));
}

// One upload handed to the transport, until its reply reaches the store or its process ends.
struct Request {
  enum class State { waiting, answered, delivering };
  Upload kind = Upload::log;
  std::string marker;
  Json part;
  std::shared_ptr<fnd::DispatchQueue> queue;
  VEKOXUEventLogManager::UploadCompletion done;
  State state = State::waiting;
  bool taken = false;         // the service filed the pictures, or accepted the log
  bool repliedTaken = false;  // and the reply says so
  std::optional<Json> reply;
};

class EventLogStoreSoak : public EventLogStore, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void SetUp() override {
    EventLogStore::SetUp();
    VEKOXUEventLogManager::setUploadTransportForTesting(VEKOXUEventLogManager::UploadTransport{
        [this](const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
               VEKOXUEventLogManager::UploadCompletion done) { hold(Upload::pictures, part, queue, std::move(done)); },
        [this](const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
               VEKOXUEventLogManager::UploadCompletion done) { hold(Upload::log, part, queue, std::move(done)); }});
    disk = std::make_shared<service_test::MemoryFileManager>();
    reader = std::make_unique<store_soak::StoredLogReader>(disk, folder(), fnd::UserDefaults::standard()->file());
    faults = std::make_shared<fnd::FaultInjectingFileManager>(disk);
    faults->setFaultRule(
        [this](fnd::FileOperation operation, const std::filesystem::path& path) -> std::optional<std::error_code> {
          return decideFault(operation, path);
        });
    fnd::FileManager::setDefaultManager(faults);
    fnd::UserDefaults::resetStandard();
  }

  void TearDown() override {
    requests.clear();
    VEKOXUEventLogManager::setUploadTransportForTesting(std::nullopt);
    EventLogStore::TearDown();
  }

  void drainQueue() {
    manager()->queue()->sync([] {});
  }

  std::string now() const { return "step " + std::to_string(step) + " of life " + std::to_string(life); }

  // ---- the transport: every send waits for the scripted service ------------------------

  void hold(Upload kind, const Json& part, const std::shared_ptr<fnd::DispatchQueue>& queue,
            VEKOXUEventLogManager::UploadCompletion done) {
    std::lock_guard lock(mutex);
    if (killed) return;  // a killed process sends nothing
    const auto logs = reader->logs();
    std::string marker;
    if (kind == Upload::log) {
      marker = part["detail"]["soak_id"].string_value();
      if (std::none_of(logs.begin(), logs.end(), [&](const auto& log) { return log.marker == marker; })) {
        ledger.fail(now() + ": log of " + marker + " sent, but no file holds it");
      }
    } else {
      // The store sends the pictures it has just read from the session's file.
      const std::string pictures = part.dump();
      for (const auto& log : logs) {
        if (log.pictures == pictures) marker = log.marker;
      }
      if (marker.empty()) ledger.fail(now() + ": pictures sent that no file holds");
    }
    if (kind == Upload::log) {
      const Json& fileId = part["detail"]["picture_file_id"];
      ledger.logSent(marker, fileId.is_string() ? std::optional(fileId.string_value()) : std::nullopt, now());
    } else {
      ledger.sent(marker, kind, now());
    }
    Request request;
    request.kind = kind;
    request.marker = marker;
    request.part = part;
    request.queue = queue;
    request.done = std::move(done);
    requests.emplace(nextRequest++, std::move(request));
    maxInFlight = std::max(maxInFlight, requests.size());
  }

  // ---- file faults and kills ---------------------------------------------------------------

  std::optional<std::error_code> decideFault(fnd::FileOperation operation, const std::filesystem::path& path) {
    std::lock_guard lock(mutex);
    if (!killed && killRate > 0 && std::bernoulli_distribution(killRate)(random)) {
      killed = true;
      ++kills;
    }
    // After a kill nothing reaches the disk any more: the process is gone.
    double rate = operation == fnd::FileOperation::Exists ? existsFaultRate : faultRate;
    if (path == reader->defaultsFile()) rate *= 5;  // the per-install id rests on it
    const bool fail = killed || (rate > 0 && std::bernoulli_distribution(rate)(random));
    const bool logFile = path.parent_path() == folder() && store_soak::nameOrder(path.filename());
    if (logFile && operation == fnd::FileOperation::Remove && !fail) noteRemoval(path);
    if (fail && logFile && !replyInHand.empty() && operation != fnd::FileOperation::Exists &&
        operation != fnd::FileOperation::Read) {
      const auto log = reader->read(path);
      failedOnReplyFile = failedOnReplyFile || (log && log->marker == replyInHand);
    }
    if (!fail) return std::nullopt;
    ++injectedFaults;
    return std::make_error_code(std::errc::io_error);
  }

  // Called before the store removes a log file: unless the service took the log, the removal
  // needs a reason the ledger knows.
  void noteRemoval(const std::filesystem::path& path) {
    const auto log = reader->read(path);
    if (!log) return;  // nothing there to lose
    if (log->marker.empty()) {
      ledger.fail(now() + ": removed a file that does not decipher under the stored id: " + log->name);
      return;
    }
    if (ledger.timesTaken(log->marker, Upload::log) > 0) return;
    const double seconds = fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970;
    const auto order = *store_soak::nameOrder(log->name);
    if (seconds - static_cast<double>(order.front()) > VEKOXUEventLogManager::kMaxStoredLogAgeSeconds) {
      ledger.removeUntaken(log->marker, "age");
      return;
    }
    std::size_t newer = 0;
    for (const auto& other : disk->contentsOfDirectory(folder()).value_or(std::vector<std::string>{})) {
      const auto otherOrder = store_soak::nameOrder(other);
      newer += other != log->name && otherOrder && *otherOrder >= order ? 1 : 0;
    }
    if (newer >= VEKOXUEventLogManager::kMaxStoredLogFiles) {
      ledger.removeUntaken(log->marker, "cap");
      return;
    }
    ledger.fail(now() + ": log " + log->marker + " removed untaken, within the folder's bounds: " + log->name);
  }

  // Every session now in the folder, each held by one file only; one that left the folder
  // never comes back.
  void noteOnDisk() {
    const auto logs = reader->logs();
    std::lock_guard lock(mutex);
    std::map<std::string, int> files;
    for (const auto& log : logs) {
      if (!log.marker.empty()) ++files[log.marker];
    }
    for (const auto& [marker, count] : files) {
      if (count > 1) ledger.fail(now() + ": log " + marker + " held by " + std::to_string(count) + " files");
      if (gone.count(marker) != 0) ledger.fail(now() + ": log " + marker + " back in the folder after it left");
      ledger.markSeenOnDisk(marker);
      onDisk.insert(marker);
    }
    for (auto it = onDisk.begin(); it != onDisk.end();) {
      if (files.count(*it) == 0) {
        gone.insert(*it);
        it = onDisk.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ---- the scripted service -------------------------------------------------------------

  static std::string fileIdOf(const std::string& marker) { return "F-" + marker; }

  // The service's side of one upload: what it does with it, and the reply it sends back.
  void handle(Request& request, std::mt19937& rng, bool takeAll) {
    const int roll = takeAll ? 0 : std::uniform_int_distribution<int>(0, 99)(rng);
    bool lost = false;
    if (request.kind == Upload::pictures) {
      if (roll < 60) {
        request.taken = request.repliedTaken = true;
        request.reply = Json::object{{"code", "SUCCESS"}, {"data", Json::object{{"fileId", fileIdOf(request.marker)}}}};
      } else if (roll < 62) {
        request.taken = lost = true;
      } else if (roll < 70) {
        request.reply = Json::object{{"code", "SYSTEM_ERROR"}};
      } else if (roll < 75) {
        request.reply = Json::object{{"code", "SUCCESS"}, {"data", nullptr}};  // as the on-premise answer
      }
    } else if (roll < 58) {
      request.taken = request.repliedTaken = true;
      request.reply = Json::object{{"code", "SUCCESS"}};
    } else if (roll < 60) {
      request.taken = lost = true;
    } else if (roll < 75) {
      request.reply = Json::object{{"code", "SYSTEM_ERROR"}};
    }
    if (request.taken) take(request);
    if (lost) ledger.unknownToTheStore(request.marker, request.kind, "a lost reply");
    request.state = Request::State::answered;
  }

  void take(const Request& request) {
    ledger.taken(request.marker, request.kind, now());
    if (request.kind != Upload::log) return;
    const Json& log = request.part;
    const std::string& marker = request.marker;
    if (!log["pictures"].is_null()) ledger.fail(now() + ": log " + marker + " went up with its pictures");
    if (!log[VEKOXUEventLogManager::kPictureAttemptsKey].is_null()) {
      ledger.fail(now() + ": log " + marker + " went up with the store's attempt count");
    }
    if (log["mobileInfo"]["deviceId"] != Json(reader->storedId().value_or("none"))) {
      ledger.fail(now() + ": log " + marker + " went up with a device id other than the stored one");
    }
  }

  // The service deals with some of the waiting uploads.
  void serviceHandlesSome(std::mt19937& rng, bool all) {
    std::lock_guard lock(mutex);
    for (auto& [id, request] : requests) {
      if (request.state == Request::State::waiting && (all || std::bernoulli_distribution(0.7)(rng))) {
        handle(request, rng, all);
      }
    }
  }

  // Some of the replies reach the store, in random order: one at a time, or several queued at
  // once, with now and then an upload pass queued between two of them. `meanwhile` (a session
  // that ends and is saved) runs at a random point among them.
  void deliverSome(std::mt19937& rng, bool all, const std::function<void()>& meanwhile = {}) {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<fnd::DispatchQueue>>> chosen;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, request] : requests) {
        if (request.state == Request::State::answered && (all || std::bernoulli_distribution(0.75)(rng))) {
          chosen.emplace_back(id, request.queue);
        }
      }
      std::shuffle(chosen.begin(), chosen.end(), rng);
      for (const auto& [id, queue] : chosen) requests.at(id).state = Request::State::delivering;
    }
    const bool together = std::bernoulli_distribution(0.5)(rng);
    const std::size_t meanwhileAt = std::uniform_int_distribution<std::size_t>(0, chosen.size())(rng);
    for (std::size_t i = 0; i <= chosen.size(); ++i) {
      if (i == meanwhileAt && meanwhile) meanwhile();
      if (i == chosen.size()) break;
      chosen[i].second->async([this, id = chosen[i].first] { deliver(id); });
      if (!together) {
        drainQueue();
      } else if (std::bernoulli_distribution(0.2)(rng)) {
        VEKOXUEventLogManager::uploadLogIfNeeded();
      }
    }
    drainQueue();
  }

  // On the event queue: the store gets the reply.
  void deliver(std::uint64_t id) {
    Request request;
    {
      std::lock_guard lock(mutex);
      const auto found = requests.find(id);
      if (found == requests.end()) return;
      if (killed) {
        found->second.state = Request::State::answered;  // the reply finds no process to take it
        return;
      }
      request = std::move(found->second);
      requests.erase(found);
      ledger.sendEnded(request.marker, request.kind);
      if (request.kind == Upload::pictures) {
        if (request.repliedTaken) {
          ledger.picturesReplyReached(request.marker, store_soak::PicturesReply::filed, fileIdOf(request.marker));
        } else {
          ledger.picturesReplyReached(
              request.marker, request.reply ? store_soak::PicturesReply::refused : store_soak::PicturesReply::none);
        }
      }
      replyInHand = request.marker;
      failedOnReplyFile = false;
    }
    request.done(request.reply);
    std::lock_guard lock(mutex);
    afterReply(request);
    replyInHand.clear();
  }

  // The store had a reply saying the service took the upload: it deletes the log's file, or
  // rewrites the file without the pictures. Whatever it could not do, it could only fail at.
  void afterReply(const Request& request) {
    if (!request.repliedTaken) return;
    const auto holders = reader->holding(request.marker);
    const bool picturesKept =
        std::any_of(holders.begin(), holders.end(), [](const auto& log) { return !log.pictures.empty(); });
    const std::string what = std::string(store_soak::nameOf(request.kind)) + " of " + request.marker;
    if (request.kind == Upload::log && !holders.empty()) {
      if (failedOnReplyFile) {
        ledger.unknownToTheStore(request.marker, Upload::log, "a failed delete");
      } else {
        ledger.fail(now() + ": the store had the service's acceptance of the " + what +
                    " and kept its file without a failed delete: " + holders.front().name);
      }
    }
    if (picturesKept && ledger.timesTaken(request.marker, Upload::pictures) > 0) {
      if (failedOnReplyFile) {
        ledger.unknownToTheStore(request.marker, Upload::pictures,
                                 request.kind == Upload::log ? "a failed delete" : "a failed rewrite");
      } else {
        ledger.fail(now() + ": the store had the service's reply to the " + what +
                    " and kept the filed pictures without a failed write or delete");
      }
    }
  }

  // ---- sessions, process lives, clock -----------------------------------------------------

  void runSession(const std::string& marker, int number, std::mt19937& rng) {
    // The replies queued so far go first, so that the per-install id's file operations on this
    // thread never interleave with the store's by chance of timing, and a seed replays alike.
    drainQueue();
    const bool withPicture = std::bernoulli_distribution(0.5)(rng);
    {
      std::lock_guard lock(mutex);
      ledger.addSession(marker, withPicture);
    }
    const std::string logId = VEKOXUEventLogManager::randomStr();
    VEKOXUEventLogManager::generateEventLogWithLogId(logId);
    manager()->addEvent(Json(marker), logId, "soak_id");
    manager()->addFrame(withPicture ? pictureOf(number) : nullptr, badFrame(), logId);
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(logId);
  }

  void nextStep() {
    std::lock_guard lock(mutex);
    ++step;
  }

  bool wasKilled() {
    std::lock_guard lock(mutex);
    return killed;
  }

  void kill() {
    std::lock_guard lock(mutex);
    killed = true;
    ++kills;
  }

  // A new life of the process, after a kill or a quiet exit. The old life's queued work runs out
  // first (after a kill none of it reaches the disk or the service); what waited in memory is
  // gone, and so are the replies still on their way. An upload still waiting for the service
  // may be taken all the same, after its process ended.
  void restart(std::mt19937& rng) {
    drainQueue();
    noteOnDisk();
    {
      std::lock_guard lock(mutex);
      for (auto& [id, request] : requests) {
        ledger.sendEnded(request.marker, request.kind);
        if (request.state == Request::State::waiting) {
          if (!std::bernoulli_distribution(0.3)(rng)) continue;
          request.taken = true;
          take(request);
          ledger.unknownToTheStore(request.marker, request.kind, "a take after its process ended");
        } else if (request.taken) {
          ledger.unknownToTheStore(request.marker, request.kind, "a reply its process did not live to see");
        }
      }
      requests.clear();
      // Never written before the process ended: the log went with its memory.
      for (const auto& marker : ledger.sessions()) {
        if (ledger.timesTaken(marker, Upload::log) == 0 && ledger.removedBecause(marker).empty() &&
            !ledger.seenOnDisk(marker)) {
          ledger.removeUntaken(marker, "process ended before it was written");
        }
      }
      killed = false;
      ++life;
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
      existsFaultRate = 0.1;
      killRate = 0.003;
    }
    const int sessions = sessionsPerSeed();
    for (int number = 0; number < sessions; ++number) {
      nextStep();
      serviceHandlesSome(rng, false);
      deliverSome(rng, false, [&] { runSession(std::to_string(seed) + "-" + std::to_string(number), number, rng); });
      noteOnDisk();
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      if (roll < 10) {
        VEKOXUEventLogManager::uploadLogIfNeeded();
        drainQueue();
      } else if (roll < 11) {
        kill();  // between two steps, with uploads in flight
        restart(rng);
      } else if (roll < 13 || wasKilled()) {
        restart(rng);
      }
      moveClock(rng);
    }
    // The faults and kills stop and the service takes everything: every log left must go up.
    {
      std::lock_guard lock(mutex);
      faultRate = existsFaultRate = killRate = 0;
    }
    restart(rng);
    for (int round = 0; round < 100 && !reader->logs().empty(); ++round) {
      nextStep();
      VEKOXUEventLogManager::uploadLogIfNeeded();
      drainQueue();
      serviceHandlesSome(rng, true);
      deliverSome(rng, true);
    }
    checkLedger(seed);
  }

  void checkLedger(std::uint32_t seed) {
    noteOnDisk();
    EXPECT_EQ(reader->logs().size(), 0u);
    std::lock_guard lock(mutex);
    EXPECT_LE(maxInFlight, VEKOXUEventLogManager::kMaxFilesInFlight);
    EXPECT_GT(kills, 0u);
    const std::string summary = ledger.summary();
    const auto& failures = ledger.failures();
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_TRUE(failures.empty()) << failures.size() << " broken rules";
    std::printf("seed %u: %d sessions, %zu file faults, %zu kills; %s\n", seed, sessionsPerSeed(), injectedFaults,
                kills, summary.c_str());
  }

  // Guards everything below but `disk`, `faults` and `reader`, which guard themselves.
  std::mutex mutex;
  std::map<std::uint64_t, Request> requests;  // of the current life, until their reply reaches the store
  std::uint64_t nextRequest = 0;
  std::size_t maxInFlight = 0;
  store_soak::UploadLedger ledger{VEKOXUEventLogManager::kMaxPictureUploadAttempts};
  std::set<std::string> onDisk;
  std::set<std::string> gone;
  // The session whose reply the store is handling now, and whether a write, delete or rename of
  // its file failed meanwhile.
  std::string replyInHand;
  bool failedOnReplyFile = false;
  std::mt19937 random;
  double faultRate = 0;
  double existsFaultRate = 0;
  double killRate = 0;
  bool killed = false;
  std::size_t kills = 0;
  std::size_t injectedFaults = 0;
  int step = 0;
  int life = 0;
  std::shared_ptr<fnd::FileManager> disk;
  std::shared_ptr<fnd::FaultInjectingFileManager> faults;
  std::unique_ptr<store_soak::StoredLogReader> reader;
};

// Each seed is a fresh installation: the per-install id is made under the faults too.
TEST_P(EventLogStoreSoak, EveryUploadGoesUpOnceUnlessTheStoreCouldNotKnow) {
  const std::uint32_t seed = seedFor(GetParam());
  SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun: TRELIS_SOAK_SEED=" + std::to_string(seed) +
               " service_tests --gtest_filter='*StoreSoak*drawn*')");
  runSoak(seed);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EventLogStoreSoak, ::testing::Values(1u, 2u, 3u, kDrawnSeed),
                         [](const ::testing::TestParamInfo<std::uint32_t>& seed) {
                           return seed.param == kDrawnSeed ? std::string("drawn") : "seed" + std::to_string(seed.param);
                         });

}  // namespace
