/*
 * Tests UploadLedger by driving its calls for one or more sessions and checking only whether it
 * records failures, plus the text of its summary. The first test replays event strings for one
 * session without pictures and holds each repeated send or take of an upload to an earlier report
 * that the store could not know of it. The second sends pictures with scripted replies and then
 * checks whether the log's picture file id matches the last reply. The third checks the summary's
 * counts and the order of failures for sessions that end in different ways.
 */
#include "tests/service/upload_ledger.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using store_soak::PicturesReply;
using store_soak::Upload;
using store_soak::UploadLedger;

// Given to every ledger; in the pictures test, three unanswered replies let the log go without an
// id ("nnn"), while two leave it broken ("nn").
constexpr int kUnansweredTries = 3;

// One session's events, as the soak reports them: s send, e send ended, t taken, u unknown to
// the store; on the log unless the letter is upper case (pictures).
struct Case {
  const char* name;
  const char* events;
  bool broken;
};

// Every session here is "m" without pictures; an upper-case letter picks the pictures upload, and
// a letter other than s, e, t or u falls through the switch and makes no call.
UploadLedger replay(const std::string& events) {
  UploadLedger ledger(kUnansweredTries);
  ledger.addSession("m", false);
  for (const char event : events) {
    // The cast keeps a negative char out of isupper and tolower, where it would be undefined.
    const Upload kind = std::isupper(static_cast<unsigned char>(event)) ? Upload::pictures : Upload::log;
    switch (std::tolower(static_cast<unsigned char>(event))) {
      case 's':
        ledger.sent("m", kind, "here");
        break;
      case 'e':
        ledger.sendEnded("m", kind);
        break;
      case 't':
        ledger.taken("m", kind, "here");
        break;
      case 'u':
        ledger.unknownToTheStore("m", kind, "a lost reply");
        break;
    }
  }
  return ledger;
}

// Worked example, "stuesteste": the first take is followed by an unknown, which covers the second
// send; the third send follows the second take with nothing unknown since, so the case is broken.
TEST(UploadLedger, HoldsEachRepeatToSomethingTheStoreCouldNotKnowSinceTheLastTake) {
  const std::vector<Case> cases = {
      {"sent, taken, reply reached the store", "ste", false},
      {"refused, then sent again and taken", "seste", false},
      {"second send while the first is in flight, both refused", "ssee", true},
      {"second send while the first is in flight, the first taken", "sstee", true},
      {"sent again after a take the store knew of", "stes", true},
      {"taken again after a lost reply", "stueste", false},
      {"a lost reply covers one repeat, not two", "stuesteste", true},
      {"two unknowns before a take cover nothing after it", "stuuesteste", true},
      {"one unknown per repeat, each after the take before it", "stuestueste", false},
      {"pictures held to the same rules", "STESTE", true},
      {"an unknown of the log covers no pictures", "STuESTE", true},
      {"pictures again after their lost reply, log once", "STUESTEste", false},
  };
  for (const Case& c : cases) {
    UploadLedger ledger = replay(c.events);
    // The summary is produced before failures are read, as the counting test below also does.
    ledger.summary();
    // The case name and its events go into the message, so a failing row can be told apart from
    // the others.
    EXPECT_EQ(!ledger.failures().empty(), c.broken) << c.name << ": " << c.events;
  }
}

// A session's pictures replies as they reached the store (f filed as "F", r refused, n no
// answer), then its log sent with the picture file id given, or without one.
struct PicturesCase {
  const char* name;
  bool withPictures;
  const char* replies;
  std::optional<std::string> logCarries;
  bool broken;
};

// Each letter in replies is one whole pictures send (sent, send ended, reply); an empty string
// means the log goes out before its pictures have any reply.
TEST(UploadLedger, HoldsTheLogToTheLastWordOnItsPictures) {
  const std::vector<PicturesCase> cases = {
      {"filed, log with their id", true, "f", "F", false},
      {"filed, log without their id", true, "f", std::nullopt, true},
      {"filed, log with another id", true, "f", "G", true},
      {"log before any reply to its pictures", true, "", std::nullopt, true},
      {"refused, log without an id", true, "r", std::nullopt, false},
      {"refused, log with an id", true, "r", "F", true},
      {"unanswered as often as the store tries, log without an id", true, "nnn", std::nullopt, false},
      {"unanswered fewer times than the store tries", true, "nn", std::nullopt, true},
      {"filed, then refused when sent again: the last word rules", true, "fr", std::nullopt, false},
      {"filed after unanswered tries", true, "nnf", "F", false},
      {"no pictures, log without an id", false, "", std::nullopt, false},
      {"no pictures, log with an id", false, "", "F", true},
  };
  for (const PicturesCase& c : cases) {
    UploadLedger ledger(kUnansweredTries);
    ledger.addSession("m", c.withPictures);
    // With "nnf" the pictures are sent three times, and only the last reply counts, so the log
    // must carry "F".
    for (const char reply : std::string(c.replies)) {
      ledger.sent("m", Upload::pictures, "here");
      ledger.sendEnded("m", Upload::pictures);
      if (reply == 'f') ledger.picturesReplyReached("m", PicturesReply::filed, "F");
      if (reply == 'r') ledger.picturesReplyReached("m", PicturesReply::refused);
      if (reply == 'n') ledger.picturesReplyReached("m", PicturesReply::none);
    }
    // The failure is checked straight after this call, with no summary, so any mismatch must be
    // recorded here.
    ledger.logSent("m", c.logCarries, "here");
    EXPECT_EQ(!ledger.failures().empty(), c.broken) << c.name;
  }
}

// Four sessions end four ways: taken and ended, removed with reason "cap", never sent, and taken
// with its send never ended.
TEST(UploadLedger, CountsEverySessionTakenOrRemovedForAReason) {
  UploadLedger ledger(kUnansweredTries);
  for (const char* marker : {"taken", "capped", "lost", "in flight"}) ledger.addSession(marker, false);
  ledger.sent("taken", Upload::log, "here");
  ledger.taken("taken", Upload::log, "here");
  ledger.sendEnded("taken", Upload::log);
  ledger.removeUntaken("capped", "cap");
  ledger.sent("in flight", Upload::log, "here");
  ledger.taken("in flight", Upload::log, "here");
  const std::string summary = ledger.summary();
  // Two, because the session still in flight was taken too.
  EXPECT_NE(summary.find("log taken once: 2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("removed: cap: 1"), std::string::npos) << summary;
  // The session left in flight is reported before the one that was never taken.
  ASSERT_EQ(ledger.failures().size(), 2u);
  EXPECT_NE(ledger.failures()[0].find("in flight: still in flight"), std::string::npos);
  EXPECT_NE(ledger.failures()[1].find("lost: lost"), std::string::npos);
}

}  // namespace
