/*
 * Prints the flow's events with a simulated-time stamp and saves a screenshot whenever the
 * screen's label changes. poll() runs after each step: it forwards component log lines, registers
 * as detection delegate and state observer on each new scan screen and view model, and compares
 * the screen with the last reading. The delegate callbacks and the state observer feed warnCode_,
 * uploading_ and results_, which the label and the upload lines depend on.
 */
#include "apps/host/progress_printer.h"

#include <cstdio>
#include <utility>

#include "apps/common/result_json.h"
#include "camera/VEKOXUMainViewModel.h"
#include "common/VEKOXUModelResult.h"
#include "platform/foundation/clock.h"
#include "platform/ui/renderer.h"
#include "screens/VEKOXUScanMainView.h"

namespace host {

// The probe is kept by reference, so it must outlive the printer.
ProgressPrinter::ProgressPrinter(const ScreenProbe& probe, std::filesystem::path screenshotFolder,
                                 std::shared_ptr<apps::ComponentLog> componentLog)
    : probe_(probe), componentLog_(std::move(componentLog)), screenshotFolder_(std::move(screenshotFolder)) {}

void ProgressPrinter::startClock() { startMediaTime_ = fnd::mediaTime(); }

double ProgressPrinter::secondsSinceStart() const { return fnd::mediaTime() - startMediaTime_; }

void ProgressPrinter::print(const std::string& line) const {
  char stamp[32];
  // The stamp is fixed when the line is printed, not when held lines are released. %8.3f pads
  // 2.467 s to "[   2.467 s] ".
  std::snprintf(stamp, sizeof stamp, "[%8.3f s] ", secondsSinceStart());
  if (holding_) {
    heldLines_.push_back(stamp + line);
    return;
  }
  std::printf("%s%s\n", stamp, line.c_str());
  std::fflush(stdout);
}

void ProgressPrinter::holdLines() { holding_ = true; }

void ProgressPrinter::releaseLines() {
  holding_ = false;
  // std::exchange empties heldLines_ while the old lines print in their original order.
  for (const auto& line : std::exchange(heldLines_, {})) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void ProgressPrinter::dropHeldLines() {
  holding_ = false;
  heldLines_.clear();
}

void ProgressPrinter::poll() {
  if (componentLog_) {
    for (const auto& line : componentLog_->take()) print("component log: " + line);
  }
  const auto screen = probe_.scanScreen();
  // The delegate is set once per screen object; delegateOf_ is weak, so a new scan screen is
  // registered again.
  if (screen && delegateOf_.lock() != screen) {
    screen->setDetectionDelegate(shared_from_this());
    delegateOf_ = screen;
  }
  const ScreenState now = probe_.read();
  // On the first poll there is no reading yet, so the page line is always printed and the
  // orientation line is not.
  const ScreenState before = shown_.value_or(ScreenState{});
  if (!shown_ || now.page != before.page) {
    if (now.page == Page::host) {
      print(shown_ ? "page: the flow has left the screen; the host's page shows" : "page: the host's page shows");
    } else {
      print(std::string("page: ") + nameOfPage(now.page) + " page on screen");
    }
  }
  if (const auto model = probe_.viewModel(); model && observed_.lock() != model) {
    // Every assignment is heard as it happens, also the states a step passes through.
    model->addObserver(VEKOXUMainViewModel::Key::state, [weak = weak_from_this()](long state) {
      // The weak capture lets the printer be destroyed while the model still holds the observer.
      if (const auto self = weak.lock()) self->pageStateChanged(state);
    });
    observed_ = model;
    // Prints the state that already holds when the model is first seen, before any assignment is
    // heard.
    pageStateChanged(model->state());
  }
  if (now.landscape != before.landscape && shown_) print(now.landscape ? "screen: landscape" : "screen: portrait");
  shown_ = now;
  // The label is made only when what it tells may have changed.
  if (labelled_ == std::pair(now, warnCode_)) return;
  labelled_ = std::pair(now, warnCode_);
  // A screenshot is taken only when the label differs from the last one; returning to an earlier
  // label after a different one takes another.
  if (std::string label = screenLabel(); label != shownLabel_) {
    shownLabel_ = std::move(label);
    takeScreenshot();
  }
}

void ProgressPrinter::pageStateChanged(long) {
  // A reaction to one state may assign the next before later observers hear the first: the state
  // that holds now is the one to tell, once.
  const auto model = probe_.viewModel();
  // The argument is ignored; with no view model the state reads as -1, which is also
  // printedState_'s starting value.
  const long state = model ? model->state() : -1;
  if (state == printedState_) return;
  printedState_ = state;
  print("state: " + std::to_string(state) + " " + nameOfPageState(state));
  // The upload line is printed only once, and only while no result has arrived yet.
  if (state == VEKOXUSDKStateFinished && !uploading_ && results_.empty()) {
    uploading_ = true;
    print("upload: started");
  }
}

void ProgressPrinter::oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) {
  if (uploading_) {
    uploading_ = false;
    print("upload: finished");
  }
  results_.push_back(result);
  std::string line = "result: delivered to the host, code " + std::to_string(result->errorCodeEnumValue());
  // The code's name is added only when the result carries one.
  if (result->errorCode()) line += " (" + *result->errorCode() + ")";
  print(line);
}

std::string ProgressPrinter::screenLabel() const {
  const ScreenState& state = *shown_;
  std::string label = nameOfPage(state.page);
  // For example, a capture page scanning with warn 4 in landscape becomes page name, "-" and state
  // name, "-warn4", then "-landscape".
  if (state.page != Page::host && state.pageState >= 0) label += "-" + nameOfPageState(state.pageState);
  if (state.page == Page::capture && state.pageState == VEKOXUSDKStateScanning && warnCode_ >= 0) {
    label += "-warn" + std::to_string(warnCode_);
  }
  if (state.uploading) label += "-uploading";
  if (state.landscape) label += "-landscape";
  return label;
}

void ProgressPrinter::takeScreenshot() {
  char name[128];
  // The number is the count of screenshots written plus one, so after a failed write the next one
  // takes that number again; the third becomes "03-…png".
  std::snprintf(name, sizeof name, "%02zu-%s.png", screenshots_.size() + 1, shownLabel_.c_str());
  const std::filesystem::path path = screenshotFolder_ / name;
  // One point to one pixel: the pictures stay small and still show every text.
  if (const auto written = ui::Renderer::writePNG(*probe_.window(), path, 1.0); written) {
    screenshots_.push_back(path);
  } else {
    print("screenshot: cannot write " + path.string() + ": " + written.error());
  }
}

void ProgressPrinter::oxuOnDetectionWarn(long warnCode) {
  // Kept for the label, which tells the warn only while the capture page is scanning.
  warnCode_ = warnCode;
  print("warn: " + std::to_string(warnCode) + " " + VEKOXUModelResult::stringValueOfWarnCode(warnCode));
}

void ProgressPrinter::oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr&) {
  print("countdown: " + std::to_string(remainTime) + " s left of " + std::to_string(totalTime));
}

void ProgressPrinter::oxuOnDetectionSucceed(const gfx::ImagePtr&) {
  print("scan: a good card was held still; the picture is taken");
}

void ProgressPrinter::oxuOnDetectionSuccess(const json11::Json&, const ui::ViewPtr&,
                                            SuccessCompletionHandler completionHandler) {
  // Lets the flow go on at once with 0; no handler given is allowed.
  if (completionHandler) completionHandler(0);
  // The request is out and its answer waits on the main queue: the wait panel is on screen now.
  poll();
}

json11::Json ProgressPrinter::describe(const VEKTrelisResult& result) {
  json11::Json::object fields = apps::describeResult(result);
  // Adds the raw response to the fields the shared description gives.
  fields["resp"] = result.resp();
  return fields;
}

}  // namespace host
