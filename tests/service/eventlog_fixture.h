#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <json11.hpp>

#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/app_info.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKNetworkReachabilityUtil.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"
#include "tests/service/fake_service.h"

namespace eventlog_test {

// A fresh sandbox, user defaults, manual clock, event-log manager and service client facade
// pointed at the fake service, for each test.
class EventLogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::path(::testing::TempDir()) / ("eventlog-" + fnd::makeUUIDString());
    std::filesystem::create_directories(root);
    fnd::setSandboxRoot(root);
    fnd::UserDefaults::resetStandard();
    clock = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock);
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    VEKOXUEventLogManager::resetSharedForTesting();
    VEKOXUNetworkClient::resetSharedForTesting();
    fnd::AppInfo info = fnd::appInfo();
    info.bundleIdentifier = "com.example.host";
    fnd::setAppInfo(info);
    VEKOXUNetworkClient::shared()->initWithConfigDocument(
        json11::Json::object{{"accessKey", "key-1"},
                             {"sdkType", "oxu-type"},
                             {"detectionUrl", service.url("/detect")},
                             {"eventTrackingUrl", service.url("/log")},
                             {"eventTrackingImageUrl", service.url("/images")}},
        json11::Json::object{{"paramVersion", "v1"}, {"params", "{}"}}, false);
    service.setAnswer("/log", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
    service.setAnswer("/images", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS","data":{"fileId":"F-1"}})"));
    manager();  // as in the component: the first use starts the reachability monitor
  }

  void TearDown() override {
    service.releaseHeldAnswers();
    // An upload the event queue starts after the network queue went idle would otherwise still run
    // while the next test (or the program's exit) tears the shared objects down.
    waitForUploadsToEnd();
    VEKOXUEventLogManager::resetSharedForTesting();
    VEKOXUNetworkClient::resetSharedForTesting();
    fnd::FileManager::setDefaultManager(nullptr);
    // Let the reachability monitor's first report land before the next test watches.
    VEKNetworkReachabilityUtil::sharedUtil()->stopMonitoring();
    fnd::RunLoop::main().runUntil(
        [] { return VEKNetworkReachabilityUtil::sharedUtil()->networkReachabilityStatus() != -1; }, 2.0);
    fnd::RunLoop::main().runUntilIdle();
    fnd::setCurrentClock(nullptr);
    fnd::setSandboxRoot({});
    fnd::UserDefaults::resetStandard();
    std::error_code error;
    std::filesystem::remove_all(root, error);
  }

  static std::shared_ptr<VEKOXUEventLogManager> manager() { return VEKOXUEventLogManager::shared(); }

  // Waits until no upload runs or waits and the event queue has handled every answer. Not for
  // tests that hold answers.
  void settle() {
    if (!waitForUploadsToEnd()) ADD_FAILURE() << "uploads did not settle";
  }

  static bool waitForUploadsToEnd() {
    const auto uploads = VEKOXUNetworkClient::shared()->queue();
    for (int round = 0; round < 100; ++round) {
      manager()->queue()->sync([] {});
      uploads->waitUntilAllOperationsAreFinished();
      bool idle = false;
      manager()->queue()->sync([&] { idle = manager()->logsInProcess().empty(); });
      if (idle && uploads->operationCount() == 0) {
        return true;
      }
    }
    return false;
  }

  std::filesystem::path folder() const { return fnd::documentsDirectory() / "OXULog"; }

  std::vector<std::string> storedFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    if (!std::filesystem::is_directory(folder(), error)) {
      return names;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The stored document of a file, deciphered with the per-install id.
  json11::Json storedDocument(const std::string& name) const {
    const auto content = fnd::FileManager::defaultManager()->contentsOfFile(folder() / name);
    const auto text = VEKEncryptUtil::decryptData(content, VEKOXUEventLogManager::simulatorUDID());
    std::string error;
    return text ? json11::Json::parse(*text, error) : json11::Json();
  }

  // Writes a document as the store would, under a chosen name.
  void storeFile(const std::string& name, const json11::Json& document) const {
    std::filesystem::create_directories(folder());
    const auto content = VEKEncryptUtil::encryptData(document.dump(), VEKOXUEventLogManager::simulatorUDID());
    ASSERT_TRUE(content);
    ASSERT_TRUE(fnd::LocalFileManager().writeAtomically(folder() / name, *content));
  }

  // The documents the fake service received as log uploads, in arrival order.
  std::vector<json11::Json> uploadedLogs() const {
    std::vector<json11::Json> logs;
    for (const auto& request : service.requests()) {
      if (request.path == "/log") {
        std::string error;
        logs.push_back(json11::Json::parse(request.body, error)["info"]);
      }
    }
    return logs;
  }

  std::size_t requestsTo(const std::string& path) const {
    const auto requests = service.requests();
    return static_cast<std::size_t>(
        std::count_if(requests.begin(), requests.end(), [&](const auto& request) { return request.path == path; }));
  }

  std::filesystem::path root;
  std::shared_ptr<fnd::ManualClock> clock;
  service_test::FakeService service;
};

}  // namespace eventlog_test
