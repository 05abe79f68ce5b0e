#pragma once

// The built-in capture flow started the way a host starts it (configuration, entry class, a view
// controller of the host's in a key window) on the simulated phone, with the camera component's
// test world underneath: a back camera filming a card, the scripted engine, the fake service and
// the event-log sandbox, all on the manual clock. Records, in one list, the delegate's results and
// the moments the flow starts and finishes leaving the screen, so the order of the two shows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXUPreviewImgController.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScanController.h"
#include "screens/VEKOXUScanMainView.h"
#include "tests/camera/wrapper_view_fixture.h"
#include "trelis/VEKTrelisDelegate.h"
#include "trelis/VEKTrelisSDK.h"

namespace capture_flow_testing {

using Events = std::vector<std::string>;

// The host's view controller: its appearance while the flow goes away marks the dismissal.
class HostViewController : public ui::ViewController {
 public:
  explicit HostViewController(std::shared_ptr<Events> events) : events_(std::move(events)) {}
  void viewDidDisappear(bool) override { events_->push_back("presented"); }
  void viewWillAppear(bool) override { events_->push_back("dismissal starts"); }
  void viewDidAppear(bool) override { events_->push_back("dismissal ends"); }

 private:
  std::shared_ptr<Events> events_;
};

class RecordingHost : public VEKTrelisDelegate {
 public:
  explicit RecordingHost(std::shared_ptr<Events> events) : events_(std::move(events)) {}
  void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) override {
    results.push_back(result);
    events_->push_back("result " + std::to_string(result->errorCodeEnumValue()));
  }
  std::vector<std::shared_ptr<VEKTrelisResult>> results;

 private:
  std::shared_ptr<Events> events_;
};

class CaptureFlowFixture : public wrapper_test::WrapperViewFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::shared_ptr<VEKOXUCameraView> activeCamera() const override { return camera_.lock(); }

  // initWithConfig and startWithRootVC, then everything that follows at once.
  void start();
  // The flow's pages, while it is on screen.
  std::shared_ptr<VEKOXUScanController> capturePage() const;
  std::shared_ptr<ui::ViewController> topPage() const;
  std::shared_ptr<VEKOXUPreviewImgController> previewPage() const;
  // A tap in the middle of the view, through the window.
  bool tap(const ui::ViewPtr& view);
  // Moves the clock frame by frame until the condition holds or the time is up; while an upload
  // is out, waits for its answer with the clock standing still.
  bool runUntil(const std::function<bool()>& condition, double limitSec = 30);
  bool runUntilResult(double limitSec = 30) {
    return runUntil([this] { return !host->results.empty() && capturePageGone(); }, limitSec);
  }
  bool capturePageGone() const { return startedPage_.expired(); }
  // The log of the session started last, as saved.
  json11::Json sessionLog() const { return savedLog(logId_); }

  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(events);
  std::shared_ptr<VEKTrelisConfig> config;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<HostViewController> root;

 private:
  std::weak_ptr<VEKOXUCameraView> camera_;
  std::weak_ptr<VEKOXUScanController> startedPage_;
  std::string logId_;
};

}  // namespace capture_flow_testing
