/*
 * Tests for how the event-log manager stores a finished session as an encrypted ".oxulog" file in
 * its folder and uploads it. Sessions with pictures send the pictures to "/images" first and the
 * log to "/log" after. A file without the "ok" prefix still has its picture stage ahead; once that
 * stage is done the file is rewritten with the prefix. Each test sets scripted answers on a local
 * service, lets the manager's queues run with `settle()`, and checks the folder and the recorded
 * requests. Several tests also cover the limits on files per pass, folder size and age, picture
 * retries, and which files get deleted.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/service/eventlog_store_fixture.h"

namespace {

using namespace eventlog_test;

// The held "/log" answer keeps the upload in flight, so the stored file can be inspected before
// the upload deletes it. With no pictures, the file gets the "ok" prefix straight away and no
// "/images" request is ever made.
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

  // Releasing the held answer ends the upload. The body that reached "/log" must equal the stored
  // document exactly, so nothing is added or dropped between storing and sending.
  service.releaseHeldAnswers();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/images"), 0u);
  ASSERT_EQ(uploadedLogs().size(), 1u);
  EXPECT_EQ(uploadedLogs()[0], stored);
}

// With pictures, the first request is the picture upload. Its answer supplies the file id "F-1",
// which moves into the log's detail, and the file is rewritten without its pictures under the "ok"
// prefix.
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

// Four kinds of refusal are tried: a SYSTEM_ERROR code, an object without a code, a body that is
// not JSON, and a SUCCESS code sent with HTTP status 500. Each must leave the one stored file in
// place.
TEST_F(EventLogStore, OnlyASuccessAnswerDeletesTheLog) {
  for (const auto& refusal : {ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"), ScriptedAnswer::json("{}"),
                              ScriptedAnswer::text("not json"), ScriptedAnswer::json(R"({"code":"SUCCESS"})", 500)}) {
    service.setAnswer("/log", refusal);
    // Trace of the "/log" count: in the first round the pass finds nothing and the save sends
    // once. In rounds two to four each pass resends the stored file. That makes four requests by
    // the end of the loop.
    VEKOXUEventLogManager::uploadLogIfNeeded();
    // A file is saved only in the first round; later rounds reuse the file the earlier refusals
    // left behind.
    if (storedFiles().empty()) {
      VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false));
    }
    settle();
    EXPECT_EQ(storedFiles().size(), 1u) << refusal.body;
  }
  // The next session's pass sends the waiting log again, with its own.
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  // Advancing the clock one second gives the new session a different file stem, so it does not
  // collide with the waiting file. Its pass sends both logs, bringing the count to 6.
  clock->advance(1);
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "720*1280"));
  settle();
  EXPECT_TRUE(storedFiles().empty());
  EXPECT_EQ(requestsTo("/log"), 6u);
}

// Every "/images" answer is HTTP 503, so no transfer gets an answer. The file keeps its pictures,
// keeps the name without "ok", and counts its attempts in "pictureUploadAttempts".
TEST_F(EventLogStore, UnansweredPictureUploadsAreRetriedUpToTheBound) {
  service.setAnswer("/images", ScriptedAnswer::text("", 503));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  settle();
  const std::string name = std::string(kStem) + ".oxulog";
  EXPECT_EQ(storedFiles(), std::vector<std::string>{name});
  EXPECT_EQ(storedDocument(name)["pictureUploadAttempts"], Json(1));
  EXPECT_FALSE(storedDocument(name)["pictures"].array_items().empty());
  // A later pass retries the pictures and raises the stored count. The log is not sent while
  // picture attempts remain.
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_EQ(storedDocument(name)["pictureUploadAttempts"], Json(2));
  EXPECT_EQ(requestsTo("/log"), 0u);

  // The last allowed attempt fails too: the pictures are dropped and the log goes up alone.
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  // The number of "/images" requests equals the attempt bound: the save made one and each of the
  // later passes made one more.
  EXPECT_EQ(requestsTo("/images"), static_cast<std::size_t>(VEKOXUEventLogManager::kMaxPictureUploadAttempts));
  ASSERT_EQ(uploadedLogs().size(), 1u);
  // The log that goes up alone carries no picture id, no attempt count and no pictures.
  EXPECT_TRUE(uploadedLogs()[0]["detail"]["picture_file_id"].is_null());
  EXPECT_TRUE(uploadedLogs()[0]["pictureUploadAttempts"].is_null());
  EXPECT_TRUE(uploadedLogs()[0]["pictures"].is_null());
}

// An answer is final: only a transfer that got none is tried again. On-premise the canned
// answer carries no file id, and the log must still go up in the same pass.
TEST_F(EventLogStore, PictureAnswerWithoutFileIdIsFinal) {
  // The first two answers are final even though neither carries a file id. In the on-premise case
  // the client is set up so that it never contacts "/images" at all.
  const std::vector<std::pair<std::string, ScriptedAnswer>> answers = {
      {"refusal", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})")},
      {"success without id", ScriptedAnswer::json(R"({"code":"SUCCESS","data":null})")},
      {"on-premise", ScriptedAnswer::text("", 503)},  // never asked: the client answers itself
  };
  for (const auto& [label, answer] : answers) {
    SCOPED_TRACE(label);
    const bool onPremise = label == "on-premise";
    // The network client is set up again in every round, so the on-premise flag applies only to
    // the round that sets it.
    VEKOXUNetworkClient::shared()->initWithConfigDocument(
        Json::object{{"accessKey", "key-1"},
                     {"sdkType", "oxu-type"},
                     {"eventTrackingUrl", service.url("/log")},
                     {"eventTrackingImageUrl", service.url("/images")}},
        Json::object{{"paramVersion", "v1"}, {"params", "{}"}}, onPremise);
    service.setAnswer("/images", answer);
    const std::size_t logsBefore = uploadedLogs().size();
    const std::size_t picturesBefore = requestsTo("/images");
    // Passing the label as the screen size lets each round find its own log among the uploads.
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true, label));
    settle();
    EXPECT_TRUE(storedFiles().empty());
    // A final answer means exactly one picture request, with no retry; on-premise makes none.
    EXPECT_EQ(requestsTo("/images") - picturesBefore, onPremise ? 0u : 1u);
    if (!onPremise) {
      ASSERT_EQ(uploadedLogs().size(), logsBefore + 1);
      const Json sent = uploadedLogs().back();
      EXPECT_EQ(sent["detail"]["screen_size"], Json(label));
      EXPECT_TRUE(sent["detail"]["picture_file_id"].is_null());
      EXPECT_TRUE(sent["pictures"].is_null());
    }
    // Advancing one second keeps the rounds from sharing a file stem.
    clock->advance(1);
  }
}

// A damaged or hand-made attempt count must neither be undefined to convert nor let the
// pictures be tried past the bound: it reads as the bound.
TEST_F(EventLogStore, StoredPictureAttemptCountOutsideItsRangeReadsAsTheBound) {
  service.setAnswer("/images", ScriptedAnswer::text("", 503));
  // Two values far beyond any integer range, one negative value and one value past the bound. Each
  // must let exactly one picture request through before the log goes up without its pictures.
  const std::vector<Json> counts = {Json(1e300), Json(-1e300), Json(-5), Json(4)};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    SCOPED_TRACE(counts[i].dump());
    Json::object document = pictureDocument("m" + std::to_string(i)).object_items();
    document["pictureUploadAttempts"] = counts[i];
    // The file is stored without the "ok" prefix, so the pass treats it as still needing its
    // picture stage.
    storeFile(stem(-10) + ".oxulog", document);
    VEKOXUEventLogManager::uploadLogIfNeeded();
    settle();
    EXPECT_TRUE(storedFiles().empty());
    // The "/images" count grows by exactly one per case, confirming one attempt per damaged count.
    EXPECT_EQ(requestsTo("/images"), i + 1);
    ASSERT_EQ(uploadedLogs().size(), i + 1);
    EXPECT_EQ(uploadedLogs().back()["detail"]["marker"], Json("m" + std::to_string(i)));
    EXPECT_TRUE(uploadedLogs().back()["pictures"].is_null());
  }
}

// The seven files are ten to four seconds old. A larger index means a newer file, so the five
// newest are m2 to m6.
TEST_F(EventLogStore, SevenFilesFiveAtATimeNewestFirst) {
  for (int i = 0; i < 7; ++i) {
    storeFile("ok" + stem(-100 + i) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  service.setAnswer("/log", ScriptedAnswer::held());
  VEKOXUEventLogManager::uploadLogIfNeeded();
  // The held answers keep all five requests in flight, and no sixth request starts.
  ASSERT_TRUE(service.waitForInFlight(5));
  // An empty synchronous block on the manager's queue waits until the pass has finished recording
  // its in-process set.
  manager()->queue()->sync([] {});
  EXPECT_EQ(manager()->logsInProcess().size(), 5u);
  // With five in flight a pass takes nothing.
  VEKOXUEventLogManager::uploadLogIfNeeded();
  manager()->queue()->sync([] {});
  // The second pass adds no operation to the network queue while five logs are still in process.
  EXPECT_EQ(VEKOXUNetworkClient::shared()->queue()->operationCount(), 5u);
  EXPECT_LE(service.maxInFlight(), 5);

  // Once released, the five answered logs are deleted and two files remain. The next pass, now
  // answered with SUCCESS, empties the folder.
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

// Every answer is a refusal, so all six files stay and each pass sends at most five of them.
TEST_F(EventLogStore, FailingNewFilesDoNotStarveOlderOnes) {
  for (int i = 0; i < 6; ++i) {
    storeFile("ok" + stem(-100 + i) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  // The first pass takes the five newest, m1 to m5, and leaves m0 out.
  EXPECT_EQ(markers(uploadedLogs()).size(), 5u);
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  // The oldest file, left out of the first pass, goes first in the second.
  const auto sent = markers(uploadedLogs());
  ASSERT_EQ(sent.size(), 10u);
  // Ten sends and m0 appears once, so the second pass sent m0 and left out one of the newer files.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "m0"), 1);
  EXPECT_EQ(storedFiles().size(), 6u);
}

// The folder gets bound + 3 recent files plus one file 31 days old. All uploads are refused, so
// only the folder limits remove files.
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
  // Trace: there are bound + 4 files. The age limit removes the ancient one, and the count limit
  // removes the three oldest of the rest, leaving exactly bound.
  EXPECT_EQ(files.size(), bound);
  // The oldest went: the ancient one and the three oldest beyond the count.
  for (const auto& gone : {stem(-31L * 24 * 3600), stem(-1000), stem(-999), stem(-998)}) {
    EXPECT_EQ(std::count(files.begin(), files.end(), "ok" + gone + ".oxulog"), 0) << gone;
  }
}

// Files saved in the same second carry "-1", "-2"... in saving order; past the cap the earliest
// save goes first, and "-10" is later than "-2".
TEST_F(EventLogStore, SameSecondSuffixesSortAsLaterSaves) {
  const std::size_t bound = VEKOXUEventLogManager::kMaxStoredLogFiles;
  for (const char* suffix : {"", "-1", "-2", "-10"}) {
    storeFile("ok" + stem(-1000) + suffix + ".oxulog", logDocument(std::string("oldest") + suffix));
  }
  for (std::size_t i = 0; i < bound - 2; ++i) {
    storeFile("ok" + stem(-900 + static_cast<long>(i)) + ".oxulog", logDocument("m" + std::to_string(i)));
  }
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SYSTEM_ERROR"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  const auto files = storedFiles();
  EXPECT_EQ(files.size(), bound);
  const auto kept = [&](const std::string& suffix) {
    return std::count(files.begin(), files.end(), "ok" + stem(-1000) + suffix + ".oxulog") == 1;
  };
  EXPECT_FALSE(kept(""));
  EXPECT_FALSE(kept("-1"));
  EXPECT_TRUE(kept("-2"));
  EXPECT_TRUE(kept("-10"));
}

// A crash between a write and its rename leaves the hidden temporary; passes remove those
// older than a day and leave everything else that is not a log alone.
TEST_F(EventLogStore, LeftoverTemporariesOlderThanADayAreRemoved) {
  storeFile("ok" + stem(0) + ".oxulog", logDocument("m"));
  const auto write = [&](const std::string& name) {
    // The writer is expected to leave only the named file in the folder.
    ASSERT_TRUE(fnd::LocalFileManager().writeAtomically(folder() / name, "partial"));
  };
  const std::string old = "." + stem(-2 * 24 * 3600) + ".oxulog.0A1B2C3D-0000-4000-8000-000000000000.tmp";
  const std::string oldOk = ".ok" + stem(-25 * 3600) + ".oxulog.0A1B2C3D-0000-4000-8000-000000000001.tmp";
  const std::string fresh = ".ok" + stem(-3600) + ".oxulog.0A1B2C3D-0000-4000-8000-000000000002.tmp";
  const std::string foreign = ".notes.txt.0A1B2C3D-0000-4000-8000-000000000003.tmp";
  for (const auto& name : {old, oldOk, fresh, foreign}) {
    write(name);
  }
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  // Only the fresh log temporary and the foreign one survive. The stored log itself is uploaded
  // and deleted as usual.
  EXPECT_EQ(storedFiles(), (std::vector<std::string>{foreign, fresh}));
  EXPECT_EQ(markers(uploadedLogs()), std::vector<std::string>{"m"});
}

// The upload of "kept-by-failure" is refused, so that file stays. Every other log file that cannot
// be used is deleted in the same pass.
TEST_F(EventLogStore, UnusableFilesAreDeletedOthersIgnored) {
  storeFile("ok" + stem(-5) + ".oxulog", logDocument("kept-by-failure"));
  std::filesystem::create_directories(folder());
  const auto write = [&](const std::string& name, const std::string& content) {
    ASSERT_TRUE(fnd::LocalFileManager().writeAtomically(folder() / name, content));
  };
  // Written under another per-install id.
  write(stem(-4) + ".oxulog",
        *VEKEncryptUtil::encryptData(pictureDocument("x").dump(), "FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFFF"));
  // An empty file and a file too short to decrypt are both deleted. "notes.txt" is not a log, so
  // it is left alone.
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

// Both answers are held so that all three saves stay on disk together. Saves made in the same
// second get "-1" and "-2" in saving order, so none overwrites another.
TEST_F(EventLogStore, TwoSavesInOneSecondKeepBothFiles) {
  service.setAnswer("/log", ScriptedAnswer::held());
  service.setAnswer("/images", ScriptedAnswer::held());
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "a"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false, "b"));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true, "c"));
  ASSERT_TRUE(service.waitForInFlight(3));
  // Only the third save has pictures, so its file is the one without the "ok" prefix while its
  // picture stage is held.
  EXPECT_EQ(storedFiles(),
            (std::vector<std::string>{std::string(kStem) + "-2.oxulog", std::string("ok") + kStem + "-1.oxulog",
                                      std::string("ok") + kStem + ".oxulog"}));
  // The new answers are set before the held ones are released. The extra pass picks up whatever
  // the released answers left, and the folder must end empty.
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  service.setAnswer("/images", ScriptedAnswer::json(R"({"code":"SUCCESS","data":{"fileId":"F-1"}})"));
  service.releaseHeldAnswers();
  settle();
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  // The uploaded screen sizes come back in saving order.
  EXPECT_EQ(uploadedScreens(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EventLogStore, ALogWrittenInOneRunIsUploadedByTheNext) {
  // The log upload fails with 503, but the picture stage has already succeeded. The file is left
  // with the "ok" prefix and carries the picture id.
  service.setAnswer("/log", ScriptedAnswer::text("", 503));
  VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(true));
  settle();
  ASSERT_EQ(storedFiles(), std::vector<std::string>{std::string("ok") + kStem + ".oxulog"});

  // After the restart, the new process must read the file written by the old one, which is keyed
  // by the same per-install id.
  restart();
  service.setAnswer("/log", ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();
  EXPECT_TRUE(storedFiles().empty());
  // The picture upload from the first run is not repeated. The only new request is the log, which
  // still carries "F-1".
  EXPECT_EQ(requestsTo("/images"), 1u);
  ASSERT_EQ(uploadedLogs().size(), 2u);
  EXPECT_EQ(uploadedLogs()[1]["detail"]["picture_file_id"], Json("F-1"));
}

// A per-install id in the defaults too short to key the cipher (not one the component made) is
// replaced by a new one, so the session's log is written and sent; an id of 16 characters keys it
// and stays, so the logs stored under it stay readable.
TEST_F(EventLogStore, PerInstallIdTooShortForTheCipherIsReplacedOthersKept) {
  const struct {
    const char* stored;
    bool kept;
  } cases[] = {
      {"short-id", false},
      {"ABCD-EFGH-IJKL-MN", false},  // 17 characters, 14 without the hyphens
      {"0123456789ABCDEF", true},
      {"0123-4567-89AB-CDEF", true},
  };
  const auto defaults = fnd::UserDefaults::standard();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The id is stored before the save, so the save must check it before using it as the key.
    ASSERT_TRUE(defaults->setString(VEKOXUEventLogManager::kDeviceIdDefaultsKey, c.stored));
    const std::size_t uploadedBefore = uploadedLogs().size();
    VEKOXUEventLogManager::saveEventLogToFileAndUpload(session(false));
    settle();
    const auto id = defaults->stringForKey(VEKOXUEventLogManager::kDeviceIdDefaultsKey);
    ASSERT_TRUE(id);
    if (c.kept) {
      EXPECT_EQ(*id, c.stored);
    } else {
      // A replacement id has 36 characters.
      EXPECT_EQ(id->size(), 36u) << *id;
    }
    EXPECT_TRUE(storedFiles().empty());
    ASSERT_EQ(uploadedLogs().size(), uploadedBefore + 1);
    // The uploaded log carries whichever id the check left in the defaults, whether kept or
    // replaced.
    EXPECT_EQ(uploadedLogs().back()["mobileInfo"]["deviceId"], Json(*id));
  }
}

}  // namespace
