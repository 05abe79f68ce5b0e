#include "tests/service/upload_ledger.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using store_soak::Upload;
using store_soak::UploadLedger;

// One session's events, as the soak reports them: s send, e send ended, t taken, u unknown to
// the store; on the log unless the letter is upper case (pictures).
struct Case {
  const char* name;
  const char* events;
  bool broken;
};

UploadLedger replay(const std::string& events) {
  UploadLedger ledger;
  ledger.addSession("m");
  for (const char event : events) {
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
    ledger.summary();
    EXPECT_EQ(!ledger.failures().empty(), c.broken) << c.name << ": " << c.events;
  }
}

TEST(UploadLedger, CountsEverySessionTakenOrRemovedForAReason) {
  UploadLedger ledger;
  for (const char* marker : {"taken", "capped", "lost", "in flight"}) ledger.addSession(marker);
  ledger.sent("taken", Upload::log, "here");
  ledger.taken("taken", Upload::log, "here");
  ledger.sendEnded("taken", Upload::log);
  ledger.removeUntaken("capped", "cap");
  ledger.sent("in flight", Upload::log, "here");
  ledger.taken("in flight", Upload::log, "here");
  const std::string summary = ledger.summary();
  EXPECT_NE(summary.find("log taken once: 2"), std::string::npos) << summary;
  EXPECT_NE(summary.find("removed: cap: 1"), std::string::npos) << summary;
  ASSERT_EQ(ledger.failures().size(), 2u);
  EXPECT_NE(ledger.failures()[0].find("in flight: still in flight"), std::string::npos);
  EXPECT_NE(ledger.failures()[1].find("lost: lost"), std::string::npos);
}

}  // namespace
