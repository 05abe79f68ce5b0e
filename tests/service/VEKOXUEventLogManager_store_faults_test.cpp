#include <gtest/gtest.h>

#include <atomic>

#include "tests/service/eventlog_store_fixture.h"

namespace {

using namespace eventlog_test;

// ---- injected file-layer failures -------------------------------------------------------

class EventLogStoreFaults : public EventLogStore {
 protected:
  void SetUp() override {
    EventLogStore::SetUp();
    VEKOXUEventLogManager::simulatorUDID();  // the defaults file is not under test here
    faults = std::make_shared<fnd::FaultInjectingFileManager>();
    fnd::FileManager::setDefaultManager(faults);
  }
  // The next `count` operations of that kind on the log folder or its files fail; returns
  // how many did.
  std::shared_ptr<int> failInFolder(fnd::FileOperation failing, int count = 1) {
    auto hits = std::make_shared<int>(0);
    faults->setFaultRule(
        [=, logs = folder().string()](fnd::FileOperation operation,
                                      const std::filesystem::path& path) -> std::optional<std::error_code> {
          if (operation == failing && path.string().rfind(logs, 0) == 0 && *hits < count) {
            ++*hits;
            return std::make_error_code(std::errc::io_error);
          }
          return std::nullopt;
        });
    return hits;
  }
  std::shared_ptr<fnd::FaultInjectingFileManager> faults;
};

TEST_F(EventLogStoreFaults, SaveThatCannotWriteIsWrittenByALaterPass) {
  for (const auto operation : {fnd::FileOperation::CreateDirectory, fnd::FileOperation::Write}) {
    const auto hits = failInFolder(operation);
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false));
    settle();
    EXPECT_EQ(*hits, 1);
    EXPECT_TRUE(storedFiles().empty());
    VEKOXUEventLogManager::uploadLogIfNeeded();
    settle();
  }
  EXPECT_EQ(uploadedLogs().size(), 2u);
  EXPECT_TRUE(storedFiles().empty());
}

TEST_F(EventLogStoreFaults, UnreadableFileIsKept) {
  storeFile("ok" + stem(-1) + ".oxulog", logDocument("m"));
  const auto hits = failInFolder(fnd::FileOperation::Read);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(*hits, 1);
  EXPECT_EQ(storedFiles().size(), 1u);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(markers(uploadedLogs()), std::vector<std::string>{"m"});
}

TEST_F(EventLogStoreFaults, RewriteFailureAfterThePicturesStillSendsTheLogOnce) {
  storeFile(stem(-1) + ".oxulog", pictureDocument("m"));
  const auto hits = failInFolder(fnd::FileOperation::Write);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(*hits, 1);
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), 1u);
  ASSERT_EQ(uploadedLogs().size(), 1u);
  EXPECT_EQ(uploadedLogs()[0]["detail"]["picture_file_id"], Json("F-1"));
}

TEST_F(EventLogStoreFaults, FailedRenameNeitherResendsPicturesNorTouchesOtherFiles) {
  storeFile(stem(-1) + ".oxulog", pictureDocument("mine"));
  storeFile("ok" + stem(-1) + ".oxulog", logDocument("other"));  // the name the rename would want
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  const auto hits = failInFolder(fnd::FileOperation::Move);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(*hits, 1);
  // Both logs tried once; the rewritten file kept its name and lost only its pictures.
  EXPECT_EQ(requestsTo("/images"), 1u);
  auto sent = markers(uploadedLogs());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"mine", "other"}));
  ASSERT_EQ(storedFiles(), (std::vector<std::string>{stem(-1) + ".oxulog", "ok" + stem(-1) + ".oxulog"}));
  EXPECT_TRUE(storedDocument(stem(-1) + ".oxulog")["pictures"].is_null());
  EXPECT_EQ(storedDocument("ok" + stem(-1) + ".oxulog")["detail"]["marker"], Json("other"));

  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), 1u);
  EXPECT_EQ(uploadedLogs().size(), 4u);
}

TEST_F(EventLogStoreFaults, TakenOkNameGetsItsOwnName) {
  storeFile(stem(-1) + ".oxulog", pictureDocument("mine"));
  storeFile("ok" + stem(-1) + ".oxulog", logDocument("other"));
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(storedFiles(), (std::vector<std::string>{"ok" + stem(-1) + "-1.oxulog", "ok" + stem(-1) + ".oxulog"}));
  EXPECT_EQ(storedDocument("ok" + stem(-1) + "-1.oxulog")["detail"]["marker"], Json("mine"));
}

TEST_F(EventLogStoreFaults, FailedDeleteAfterSuccessLeavesNothingHalfWritten) {
  const auto hits = failInFolder(fnd::FileOperation::Remove, 1000);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  settle();
  EXPECT_GE(*hits, 1);
  // The file stays whole and readable; nothing was lost, at worst it is sent again.
  ASSERT_EQ(storedFiles().size(), 1u);
  EXPECT_EQ(storedDocument(storedFiles()[0])["detail"]["picture_file_id"], Json("F-1"));
}

// A name check that fails says "absent"; a save must still never replace another session's
// log saved in the same second.
TEST_F(EventLogStoreFaults, FailedExistsCheckNeverLetsASaveReplaceAnotherLog) {
  failInFolder(fnd::FileOperation::Exists, 1000);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "a"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "b"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true, "c"));
  settle();
  EXPECT_EQ(storedFiles().size(), 3u);

  faults->setFaultRule(nullptr);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(uploadedScreens(), (std::vector<std::string>{"a", "b", "c"}));
}

// ---- the per-install id under file faults -------------------------------------------------

class PerInstallIdFaults : public EventLogStore {
 protected:
  void SetUp() override {
    EventLogStore::SetUp();
    faults = std::make_shared<fnd::FaultInjectingFileManager>();
    fnd::FileManager::setDefaultManager(faults);
  }
  // While the switch is on, the operation on the user-defaults file fails.
  std::shared_ptr<std::atomic<bool>> failOnDefaults(fnd::FileOperation failing, std::errc error) {
    auto on = std::make_shared<std::atomic<bool>>(true);
    faults->setFaultRule(
        [=, file = fnd::UserDefaults::standard()->file()](
            fnd::FileOperation operation, const std::filesystem::path& path) -> std::optional<std::error_code> {
          if (*on && operation == failing && path == file) {
            return std::make_error_code(error);
          }
          return std::nullopt;
        });
    return on;
  }
  // The per-install id as the defaults file holds it on disk.
  std::optional<std::string> idOnDisk() const {
    return fnd::UserDefaults(fnd::UserDefaults::standard()->file()).stringForKey("kVEKOXUSDKUUID");
  }
  std::shared_ptr<fnd::FaultInjectingFileManager> faults;
};

// A new id that cannot be stored (disk full) must not encipher a log: the next run would make
// another id and find the log unreadable.
TEST_F(PerInstallIdFaults, LogsWaitInMemoryUntilANewIdIsStored) {
  const auto diskFull = failOnDefaults(fnd::FileOperation::Write, std::errc::no_space_on_device);
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "first"));
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/log"), 0u);
  EXPECT_EQ(idOnDisk(), std::nullopt);

  *diskFull = false;
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  const auto id = idOnDisk();
  ASSERT_TRUE(id);
  EXPECT_EQ(storedFiles().size(), 1u);
  ASSERT_EQ(uploadedLogs().size(), 1u);
  EXPECT_EQ(uploadedLogs()[0]["mobileInfo"]["deviceId"], Json(*id));

  restart();
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  ASSERT_EQ(uploadedLogs().size(), 2u);
  EXPECT_EQ(uploadedLogs()[1]["detail"]["screen_size"], Json("first"));
  EXPECT_EQ(idOnDisk(), id);
}

// One failed read of the defaults at launch is not an empty file: the stored id is neither
// replaced nor taken for absent, and the logs enciphered under it wait until it can be read.
TEST_F(PerInstallIdFaults, UnreadableDefaultsNeitherReplaceTheIdNorDropTheLogs) {
  const std::string id = VEKOXUEventLogManager::simulatorUDID();
  storeFile("ok" + stem(-1) + ".oxulog", logDocument("waiting"));
  const auto unreadable = failOnDefaults(fnd::FileOperation::Read, std::errc::io_error);
  restart();
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "meanwhile"));
  settle();
  EXPECT_EQ(storedFiles(), std::vector<std::string>{"ok" + stem(-1) + ".oxulog"});
  EXPECT_EQ(requestsTo("/log"), 0u);
  *unreadable = false;
  EXPECT_EQ(idOnDisk(), id);

  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(idOnDisk(), id);
  const auto logs = uploadedLogs();
  ASSERT_EQ(logs.size(), 2u);
  const Json& waiting = logs[0]["detail"]["marker"] == Json("waiting") ? logs[0] : logs[1];
  const Json& meanwhile = &waiting == &logs[0] ? logs[1] : logs[0];
  EXPECT_EQ(waiting["detail"]["marker"], Json("waiting"));
  EXPECT_EQ(meanwhile["detail"]["screen_size"], Json("meanwhile"));
  EXPECT_EQ(meanwhile["mobileInfo"]["deviceId"], Json(id));
}

}  // namespace
