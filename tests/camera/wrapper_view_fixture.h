#pragma once

// The camera component on the simulated device: a back camera showing a synthetic scene, the
// scripted engine, the event-log sandbox and the fake service (or on-premise answers), all on the
// manual clock. Records every delegate message as a line of text and every saved event log.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "platform/foundation/file_manager.h"
#include "platform/media/camera_permission.h"
#include "platform/media/synthetic_scene.h"
#include "tests/camera/camera_test_support.h"
#include "tests/service/eventlog_fixture.h"
#include "trelis/VEKOXUCameraWrapperView.h"
#include "trelis/VEKTrelisResult.h"

namespace wrapper_test {

// Both delegate protocols, writing each message as one line: "start", "remaining 3/5", "warn 4",
// "success", "upload", "uploaded" or "uploaded <errorCode>", "photo", "complete <code>".
class MessageRecorder final : public VEKOXUCameraWrapperViewScanModeDelegate,
                              public VEKOXUCameraWrapperViewPhotoModeDelegate {
 public:
  void oxuOnScanModeStart() override { add("start"); }
  void oxuOnScanRemainingSecondsChanged(unsigned long remaining, unsigned long total) override {
    add("remaining " + std::to_string(remaining) + "/" + std::to_string(total));
  }
  void oxuOnScanWarnCodeChanged(long warnCode) override { add("warn " + std::to_string(warnCode)); }
  void oxuOnScanSuccess(std::nullptr_t) override { add("success"); }
  void oxuOnPhotoModeStart() override { add("start"); }
  void oxuOnCapturePhotoDone(const gfx::ImagePtr& image, const gfx::ImagePtr& preview) override {
    photos.emplace_back(image, preview);
    add("photo");
  }
  void oxuOnUploadDataStart() override { add("upload"); }
  void oxuOnUploadDataFinish(const fnd::ErrorPtr& error) override {
    add(error ? "uploaded " + error->userInfo["errorCode"].string_value() : "uploaded");
  }
  void oxuOnScanModeComplete(const std::shared_ptr<VEKTrelisResult>& result) override { complete(result); }
  void oxuOnPhotoModeComplete(const std::shared_ptr<VEKTrelisResult>& result) override { complete(result); }

  std::vector<std::string> messages;
  std::vector<std::shared_ptr<VEKTrelisResult>> results;
  std::vector<std::pair<gfx::ImagePtr, gfx::ImagePtr>> photos;

 private:
  void add(std::string message) {
    EXPECT_TRUE(fnd::isMainThread()) << message;
    messages.push_back(std::move(message));
  }
  void complete(const std::shared_ptr<VEKTrelisResult>& result) {
    results.push_back(result);
    add("complete " + std::to_string(result->errorCodeEnumValue()));
  }
};

// Keeps a copy of every event-log file the store writes, so a session's saved log can be read
// back after its upload has deleted the file.
class RecordingFileManager final : public fnd::FileManager {
 public:
  bool fileExists(const std::filesystem::path& path, bool* isDirectory) const override {
    return local_.fileExists(path, isDirectory);
  }
  bool createDirectory(const std::filesystem::path& path, bool parents, std::error_code* error) override {
    return local_.createDirectory(path, parents, error);
  }
  std::optional<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path,
                                                              std::error_code* error) const override {
    return local_.contentsOfDirectory(path, error);
  }
  bool removeItem(const std::filesystem::path& path, std::error_code* error) override {
    return local_.removeItem(path, error);
  }
  std::optional<std::string> contentsOfFile(const std::filesystem::path& path, std::error_code* error) const override {
    return local_.contentsOfFile(path, error);
  }
  bool writeAtomically(const std::filesystem::path& path, std::string_view content, std::error_code* error) override {
    record(path, content);
    return local_.writeAtomically(path, content, error);
  }
  bool createAtomically(const std::filesystem::path& path, std::string_view content, std::error_code* error) override {
    record(path, content);
    return local_.createAtomically(path, content, error);
  }
  bool moveItem(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code* error) override {
    return local_.moveItem(from, to, error);
  }

  // Every document written so far, deciphered, in writing order.
  std::vector<json11::Json> documents() const;
  // Drops the documents kept so far (a long soak keeps its memory flat).
  void forgetDocuments() {
    std::lock_guard lock(mutex_);
    written_.clear();
  }

 private:
  void record(const std::filesystem::path& path, std::string_view content) {
    if (path.extension() != ".oxulog" || content.empty()) return;
    std::lock_guard lock(mutex_);
    written_.emplace_back(content);
  }

  fnd::LocalFileManager local_;
  mutable std::mutex mutex_;
  std::vector<std::string> written_;
};

class WrapperViewFixture : public eventlog_test::EventLogFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A camera per description (a back camera showing the scene by default); none for an empty list.
  void installCameras(const std::vector<media::CaptureDevice::Description>& descriptions);
  // The answers of the detection request: on-premise, or from the fake service.
  void useOnPremise();
  void configureService();
  void answerDetection(service_test::ScriptedAnswer answer);
  void detectionUnreachable();

  std::shared_ptr<VEKOXUCameraWrapperView> makeComponent();
  // The camera whose queues settle() and pump() drive: the component's; a fixture that runs the
  // camera elsewhere names its own.
  virtual std::shared_ptr<VEKOXUCameraView> activeCamera() const;

  // Runs every queue the component touches until nothing is left to do now.
  void settle();
  // Moves the clock frame by frame (or in frame-sized steps while the camera is off) and lets
  // every frame and timer tick run to its end.
  void pump(double seconds);
  // The wall-clock time after which a wait for the component's network work takes it as hung.
  static double hangLimitSec();
  // Runs the main run loop until the condition holds (work from other threads arrives meanwhile);
  // false only when it still does not after hangLimitSec().
  bool pumpUntil(const std::function<bool()>& condition);
  // Lets the fake service answer the requests it holds (and every later one at once), and runs
  // the main run loop until those answers have reached it.
  void releaseHeldAnswersAndLetThemLand();

  // The saved log of a session, read back through the log-file decipher; null when none.
  json11::Json savedLog(const std::string& logId) const;
  static std::vector<std::string> workflowNames(const json11::Json& log);

  std::shared_ptr<media::SyntheticScene> scene =
      media::SyntheticScene::create(240, 320, {media::SceneStep::cardAt(1, {0.15, 0.15, 0.7, 0.7})});
  std::shared_ptr<camera_test::ScriptedEngine> engine = std::make_shared<camera_test::ScriptedEngine>();
  std::shared_ptr<RecordingFileManager> files = std::make_shared<RecordingFileManager>();
  std::shared_ptr<MessageRecorder> recorder = std::make_shared<MessageRecorder>();
  std::shared_ptr<VEKOXUCameraWrapperView> component;
  std::unique_ptr<service_test::ClosedPort> closedPort;
};

}  // namespace wrapper_test
