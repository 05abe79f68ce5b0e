#pragma once

// Helpers of the event-log store tests: stored documents by marker, file names by second, and
// a fixture that runs whole capture sessions through the manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/service/eventlog_fixture.h"

namespace eventlog_test {

using json11::Json;
using service_test::ScriptedAnswer;

constexpr const char* kStem = "1767225600";  // the manual clock's start, in seconds since 1970
inline std::shared_ptr<const VEKOXUModelResult> badFrame() {
  return std::make_shared<VEKOXUModelResult>(
      Json::object{{"is_edge_cross", true}, {"model_values", Json::object{{"area", 0.4}, {"min_gap_ratio", 0.1}}}}, 0,
      5);
}

inline std::string stem(long secondsFromStart) { return std::to_string(1767225600L + secondsFromStart); }

inline Json logDocument(const std::string& marker) {
  return Json::object{{"detail", Json::object{{"marker", marker}}}, {"mobileInfo", Json::object{}}};
}

inline Json pictureDocument(const std::string& marker) {
  return Json::object{
      {"detail", Json::object{{"marker", marker}}},
      {"pictures", Json::array{Json::object{{"warnCode", "AREA_edge_cross"}, {"base64FileString", "AAAA"}}}}};
}

inline std::vector<std::string> markers(const std::vector<Json>& logs) {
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

  // The screen sizes of the logs the service took, sorted: which sessions reached it.
  std::vector<std::string> uploadedScreens() const {
    std::vector<std::string> screens;
    for (const auto& log : uploadedLogs()) {
      screens.push_back(log["detail"]["screen_size"].string_value());
    }
    std::sort(screens.begin(), screens.end());
    return screens;
  }

  // A new process: new manager and client, nothing in memory, the same sandbox and defaults file.
  void restart() {
    VEKOXUNetworkClient::shared()->queue()->waitUntilAllOperationsAreFinished();
    VEKOXUEventLogManager::resetSharedForTesting();
    VEKOXUNetworkClient::resetSharedForTesting();
    fnd::UserDefaults::resetStandard();
    VEKOXUNetworkClient::shared()->initWithConfigDocument(
        Json::object{{"accessKey", "key-1"},
                     {"sdkType", "oxu-type"},
                     {"eventTrackingUrl", service.url("/log")},
                     {"eventTrackingImageUrl", service.url("/images")}},
        Json::object{{"paramVersion", "v1"}, {"params", "{}"}}, false);
  }
};

}  // namespace eventlog_test
