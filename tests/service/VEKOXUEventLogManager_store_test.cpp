#include <gtest/gtest.h>

#include <cstdio>

#include "tests/service/eventlog_fixture.h"

namespace {

using eventlog_test::EventLogFixture;
using json11::Json;
using service_test::ScriptedAnswer;

constexpr const char* kStem = "1767225600";  // the manual clock's start, in seconds since 1970

std::shared_ptr<const VEKOXUModelResult> badFrame() {
  return std::make_shared<VEKOXUModelResult>(
      Json::object{{"is_edge_cross", true}, {"model_values", Json::object{{"area", 0.4}, {"min_gap_ratio", 0.1}}}}, 0,
      5);
}

std::string stem(long secondsFromStart) { return std::to_string(1767225600L + secondsFromStart); }

Json logDocument(const std::string& marker) {
  return Json::object{{"detail", Json::object{{"marker", marker}}}, {"mobileInfo", Json::object{}}};
}

Json pictureDocument(const std::string& marker) {
  return Json::object{
      {"detail", Json::object{{"marker", marker}}},
      {"pictures", Json::array{Json::object{{"warnCode", "AREA_edge_cross"}, {"base64FileString", "AAAA"}}}}};
}

std::vector<std::string> markers(const std::vector<Json>& logs) {
  std::vector<std::string> found;
  for (const auto& log : logs) {
    found.push_back(log["detail"]["marker"].string_value());
  }
  return found;
}

class EventLogStore : public EventLogFixture {
 protected:
  // One capture session; with a frame image its best frame becomes a picture.
  std::string session(bool withPicture, const std::string& screen = "1080*1920") {
    const std::string logId = VEKOXUEventLogManager::randomStr();
    VEKOXUEventLogManager::generateEventLogWithLogId(logId);
    manager()->addEvent(Json(screen), logId, "screen_size");
    manager()->addFrame(withPicture ? gfx::Image::filled({24, 16}, 1.0, 0xFF336699u) : nullptr, badFrame(), logId);
    return logId;
  }
};

TEST_F(EventLogStore, SessionWithoutPicturesIsStoredWithOkAndUploadedInOneStage) {
  service.setAnswer("/log", ScriptedAnswer::held());
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false));
  ASSERT_TRUE(service.waitForInFlight(1));
  EXPECT_EQ(storedFiles(), std::vector<std::string>{std::string("ok") + kStem + ".oxulog"});
  const Json stored = storedDocument(storedFiles()[0]);
  EXPECT_TRUE(stored["pictures"].is_null());
  EXPECT_EQ(stored["detail"]["screen_size"], Json("1080*1920"));
  EXPECT_EQ(stored["detail"]["modelLogs"].array_items().size(), 3u);
  EXPECT_EQ(stored["mobileInfo"]["deviceId"], Json(VEKOXUEventLogManager::simulatorUDID()));

  service.releaseHeldAnswers();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), 0u);
  ASSERT_EQ(uploadedLogs().size(), 1u);
  EXPECT_EQ(uploadedLogs()[0], stored);
}

TEST_F(EventLogStore, SessionWithPicturesGoesUpPicturesFirst) {
  service.setAnswer("/log", ScriptedAnswer::held());
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  ASSERT_TRUE(service.waitForRequestCount(2));  // the pictures, then the held log
  // After the picture stage only the "ok" file is left, without pictures.
  EXPECT_EQ(storedFiles(), std::vector<std::string>{std::string("ok") + kStem + ".oxulog"});
  const Json rewritten = storedDocument(storedFiles()[0]);
  EXPECT_TRUE(rewritten["pictures"].is_null());
  EXPECT_EQ(rewritten["detail"]["picture_file_id"], Json("F-1"));

  service.releaseHeldAnswers();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/images");
  std::string error;
  const Json pictures = Json::parse(requests[0].body, error)["encodedFileList"];
  ASSERT_EQ(pictures.array_items().size(), 3u);  // one image, best in three dimensions
  EXPECT_EQ(requests[1].path, "/log");
  EXPECT_EQ(uploadedLogs()[0]["detail"]["picture_file_id"], Json("F-1"));
}

TEST_F(EventLogStore, OnlyASuccessAnswerDeletesTheLog) {
  for (const auto& refusal : {ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"), ScriptedAnswer::json("{}"),
                              ScriptedAnswer::text("not json"), ScriptedAnswer::json(R"({"code":"SUCCESS"})", 500)}) {
    service.setAnswer("/log", refusal);
    VEKOXUEventLogManager::uploadLogIfNeeded();
    if (storedFiles().empty()) {
      VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false));
    }
    settle();
    EXPECT_EQ(storedFiles().size(), 1u) << refusal.body;
  }
  // The next session's pass sends the waiting log again, with its own.
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  clock->advance(1);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "720*1280"));
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/log"), 6u);
}

TEST_F(EventLogStore, FailedPictureUploadsAreRetriedUpToTheBound) {
  service.setAnswer("/images", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  settle();
  const std::string name = std::string(kStem) + ".oxulog";
  EXPECT_EQ(storedFiles(), std::vector<std::string>{name});
  EXPECT_EQ(storedDocument(name)["pictureUploadAttempts"], Json(1));
  EXPECT_FALSE(storedDocument(name)["pictures"].array_items().empty());
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(storedDocument(name)["pictureUploadAttempts"], Json(2));
  EXPECT_EQ(requestsTo("/log"), 0u);

  // The last allowed attempt fails too: the pictures are dropped and the log goes up alone.
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), static_cast<std::size_t>(VEKOXUEventLogManager::kMaxPictureUploadAttempts));
  ASSERT_EQ(uploadedLogs().size(), 1u);
  EXPECT_TRUE(uploadedLogs()[0]["detail"]["picture_file_id"].is_null());
  EXPECT_TRUE(uploadedLogs()[0]["pictureUploadAttempts"].is_null());
  EXPECT_TRUE(uploadedLogs()[0]["pictures"].is_null());
}

TEST_F(EventLogStore, SevenFilesFiveAtATimeNewestFirst) {
  for (int i = 0; i < 7; ++i) {
    storeFile("ok" + stem(-100 + i) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  service.setAnswer("/log", ScriptedAnswer::held());
  VEKOXUEventLogManager::uploadLogIfNeeded();
  ASSERT_TRUE(service.waitForInFlight(5));
  manager()->queue()->sync([] {});
  EXPECT_EQ(manager()->logsInProcess().size(), 5u);
  // With five in flight a pass takes nothing.
  VEKOXUEventLogManager::uploadLogIfNeeded();
  manager()->queue()->sync([] {});
  EXPECT_EQ(VEKOXUNetworkClient::shared()->queue()->operationCount(), 5u);
  EXPECT_LE(service.maxInFlight(), 5);

  service.releaseHeldAnswers();
  settle();
  std::vector<std::string> first = markers(uploadedLogs());
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"m2", "m3", "m4", "m5", "m6"}));
  EXPECT_EQ(storedFiles().size(), 2u);
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
}

TEST_F(EventLogStore, FailingNewFilesDoNotStarveOlderOnes) {
  for (int i = 0; i < 6; ++i) {
    storeFile("ok" + stem(-100 + i) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(markers(uploadedLogs()).size(), 5u);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  // The oldest file, left out of the first pass, goes first in the second.
  const auto sent = markers(uploadedLogs());
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "m0"), 1);
  EXPECT_EQ(storedFiles().size(), 6u);
}

TEST_F(EventLogStore, FolderIsBoundedByCountAndAge) {
  const std::size_t bound = VEKOXUEventLogManager::kMaxStoredLogFiles;
  for (std::size_t i = 0; i < bound + 3; ++i) {
    storeFile("ok" + stem(-1000 + static_cast<long>(i)) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  storeFile("ok" + stem(-31L * 24 * 3600) + ".oxulog", logDocument("ancient"));
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  const auto files = storedFiles();
  EXPECT_EQ(files.size(), bound);
  // The oldest went: the ancient one and the three oldest beyond the count.
  for (const auto& gone : {stem(-31L * 24 * 3600), stem(-1000), stem(-999), stem(-998)}) {
    EXPECT_EQ(std::count(files.begin(), files.end(), "ok" + gone + ".oxulog"), 0) << gone;
  }
}

TEST_F(EventLogStore, UnusableFilesAreDeletedOthersIgnored) {
  storeFile("ok" + stem(-5) + ".oxulog", logDocument("kept-by-failure"));
  std::filesystem::create_directories(folder());
  const auto write = [&](const std::string& name, const std::string& content) {
    ASSERT_TRUE(fnd::LocalFileManager().writeAtomically(folder() / name, content));
  };
  // Written under another per-install id.
  write(stem(-4) + ".oxulog",
        *VEKEncryptUtil::encryptData(pictureDocument("x").dump(), "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFFF"));
  write("ok" + stem(-3) + ".oxulog", "");
  write(stem(-2) + ".oxulog", "short");
  write("notes.txt", "not a log");
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(storedFiles(), (std::vector<std::string>{"notes.txt", "ok" + stem(-5) + ".oxulog"}));

  // JSON that is not an object, and a picture file without pictures or detail.
  storeFile(stem(-1) + ".oxulog", Json::array{1, 2});
  storeFile(stem(0) + ".oxulog", Json::object{{"mobileInfo", Json::object{}}});
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(storedFiles(), (std::vector<std::string>{"notes.txt", "ok" + stem(-5) + ".oxulog"}));
  EXPECT_EQ(requestsTo("/images"), 0u);
}

TEST_F(EventLogStore, TwoSavesInOneSecondKeepBothFiles) {
  service.setAnswer("/log", ScriptedAnswer::held());
  service.setAnswer("/images", ScriptedAnswer::held());
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "a"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "b"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true, "c"));
  ASSERT_TRUE(service.waitForInFlight(3));
  EXPECT_EQ(storedFiles(),
            (std::vector<std::string>{std::string(kStem) + "-2.oxulog", std::string("ok") + kStem + "-1.oxulog",
                                      std::string("ok") + kStem + ".oxulog"}));
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  service.setAnswer("/images", ScriptedAnswer::json(R"({"code":"SUCCESS","data":{"fileId":"F-1"}})"));
  service.releaseHeldAnswers();
  settle();
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  std::vector<std::string> screens;
  for (const auto& log : uploadedLogs()) {
    screens.push_back(log["detail"]["screen_size"].string_value());
  }
  std::sort(screens.begin(), screens.end());
  EXPECT_EQ(screens, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EventLogStore, ALogWrittenInOneRunIsUploadedByTheNext) {
  service.setAnswer("/log", ScriptedAnswer::text("", 503));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  settle();
  ASSERT_EQ(storedFiles(), std::vector<std::string>{std::string("ok") + kStem + ".oxulog"});

  // A new process: new manager and client, nothing in memory, the same sandbox and defaults.
  VEKOXUEventLogManager::resetSharedForTesting();
  VEKOXUNetworkClient::resetSharedForTesting();
  fnd::UserDefaults::resetStandard();
  VEKOXUNetworkClient::shared()->initWithConfigDocument(Json::object{{"accessKey", "key-1"},
                                                                     {"sdkType", "oxu-type"},
                                                                     {"eventTrackingUrl", service.url("/log")},
                                                                     {"eventTrackingImageUrl", service.url("/images")}},
                                                        Json::object{{"paramVersion", "v1"}, {"params", "{}"}}, false);
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), 1u);
  ASSERT_EQ(uploadedLogs().size(), 2u);
  EXPECT_EQ(uploadedLogs()[1]["detail"]["picture_file_id"], Json("F-1"));
}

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

}  // namespace
