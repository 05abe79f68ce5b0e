#pragma once

// The scan screens as the capture page builds them, on the manual clock: a delegate that records
// every detection message and keeps the handlers it is given, and the screen bound to a fresh view
// model with the camera reported running.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "screens/VEKOXUScanMainView.h"
#include "tests/screens/screens_test_support.h"

namespace scan_screen_testing {

// Records every detection message as a line; holds the completion handlers it is given so that a
// test can answer when it likes (at once when autoAnswer is set).
class RecordingDelegate : public VEKOXUDetectionDelegate {
 public:
  void oxuOnDetectionStart() override { lines.push_back("start"); }
  void oxuOnDetectionWarn(long warnCode) override { lines.push_back("warn " + std::to_string(warnCode)); }
  void oxuOnDetectionRemainTimeChanged(long remaining, long total, const ui::ViewPtr&) override {
    lines.push_back("tick " + std::to_string(remaining) + "/" + std::to_string(total));
  }
  void oxuOnDetectionTimeout(const ui::ViewPtr&, long consumeTimes, long remaining,
                             TimeoutCompletionHandler handler) override {
    lines.push_back("timeout " + std::to_string(consumeTimes) + " " + std::to_string(remaining));
    timeoutHandler = handler;
    if (autoAnswer) handler(*autoAnswer);
  }
  void oxuOnDetectionSucceed(const gfx::ImagePtr&) override { lines.push_back("succeed"); }

  std::optional<long> autoAnswer;
  TimeoutCompletionHandler timeoutHandler;
  std::vector<std::string> lines;
};

class HoldingSuccessDelegate : public RecordingDelegate {
 public:
  void oxuOnDetectionSuccess(const json11::Json&, const ui::ViewPtr&, SuccessCompletionHandler handler) override {
    successHandler = handler;
  }
  SuccessCompletionHandler successHandler;
};

class ScanMainViewTest : public screens_testing::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    setInterval(3);
  }
  void TearDown() override {
    view.reset();
    ScreensTest::TearDown();
  }

  void setInterval(unsigned long seconds) {
    config_->setDetectionTimeoutInterval(seconds);
    VEKTrelisInternalConfig::shareConfig()->setDetectionTimeoutInterval(seconds);
  }

  // Built as the capture page builds it, bound, and with the camera reported running.
  void startScreen(const gfx::Rect& frame = {0, 0, 375, 812}) {
    view = makeView ? makeView(frame) : VEKOXUScanMainView::create(frame);
    view->setELogId("log-1");
    view->loadCameraView();
    view->loadAdditionalUI();
    view->onScanTimeout = [this](const auto&, long remaining) { timeouts.push_back(remaining); };
    view->onDetectionSuccess = [this](const auto&, const auto&, const auto&, const auto&) { ++successes; };
    view->setDetectionDelegate(delegate);
    view->bindViewModel(viewModel);
    view->cameraBeganRunning(true);
  }

  // The screen built to fill a window of the orientation, and laid out.
  std::shared_ptr<ui::Window> startScreenInWindow(bool portrait) {
    auto window = makeWindow(portrait);
    startScreen(window->bounds());
    window->addSubview(view);
    window->layoutIfNeeded();
    return window;
  }

  static bool running(const std::shared_ptr<VEKOXUTimer>& timer) {
    auto scheduled = timer ? timer->timer() : nullptr;
    return scheduled && scheduled->isValid();
  }
  long state() const { return viewModel->state(); }
  std::string label() const { return view->timeLabel()->text(); }
  long count(const std::string& line) const { return std::count(delegate->lines.begin(), delegate->lines.end(), line); }

  std::shared_ptr<VEKOXUMainViewModel> viewModel = std::make_shared<VEKOXUMainViewModel>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::function<VEKOXUScanMainView::Ptr(const gfx::Rect&)> makeView;
  VEKOXUScanMainView::Ptr view;
  std::vector<long> timeouts;
  int successes = 0;
};

}  // namespace scan_screen_testing
