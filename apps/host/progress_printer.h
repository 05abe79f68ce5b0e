#pragma once

// The main job's running commentary: one line per event, stamped with the simulated seconds since
// the flow was started ("[  2.467 s] warn: 4 ..."), and a screenshot of the phone's screen at every
// change of what it shows (page, page state, frame verdict, wait for the service, orientation).
//
// It hears the frame verdicts and countdown ticks as the scan screen's detection delegate, page
// states as they are assigned, and the result as the host's delegate; it reads the rest off the
// screen after each step (ScreenProbe). The upload starts when the page state turns to finished
// (the picture is handed on) and ends with the result.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/common/component_log.h"
#include "apps/host/screen_probe.h"
#include "trelis/VEKOXUDetectionDelegate.h"
#include "trelis/VEKTrelisDelegate.h"
#include "trelis/VEKTrelisResult.h"

namespace host {

class ProgressPrinter final : public VEKOXUDetectionDelegate,
                              public VEKTrelisDelegate,
                              public std::enable_shared_from_this<ProgressPrinter> {
 public:
  // The component's log lines are told as they come, among the other events.
  ProgressPrinter(const ScreenProbe& probe, std::filesystem::path screenshotFolder,
                  std::shared_ptr<apps::ComponentLog> componentLog);

  // From now on times are counted from here.
  void startClock();
  double secondsSinceStart() const;
  void print(const std::string& line) const;
  // Lines wait from here until the flow is known to have started (a refused start prints only
  // its reason): released in order, or dropped.
  void holdLines();
  void releaseLines();
  void dropHeldLines();

  // Reads the screen after a step: prints what changed, takes a screenshot when the screen shows
  // something new, and becomes the scan screen's detection delegate as soon as there is one.
  void poll();

  // Every result the host was given, in order.
  const std::vector<std::shared_ptr<VEKTrelisResult>>& results() const { return results_; }
  const std::vector<std::filesystem::path>& screenshots() const { return screenshots_; }

  void oxuOnDetectionWarn(long warnCode) override;
  void oxuOnDetectionRemainTimeChanged(long remainTime, long totalTime, const ui::ViewPtr& contentView) override;
  void oxuOnDetectionSucceed(const gfx::ImagePtr& image) override;
  // Lets the picture go on at once, and shows the screen as the upload begins.
  void oxuOnDetectionSuccess(const json11::Json& info, const ui::ViewPtr& contentView,
                             SuccessCompletionHandler completionHandler) override;
  // The host's delegate: the flow's result.
  void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) override;

  // The result as a host would log it.
  static json11::Json describe(const VEKTrelisResult& result);

 private:
  void takeScreenshot();
  std::string screenLabel() const;
  void pageStateChanged(long state);

  const ScreenProbe& probe_;
  std::shared_ptr<apps::ComponentLog> componentLog_;
  std::vector<std::shared_ptr<VEKTrelisResult>> results_;
  std::filesystem::path screenshotFolder_;
  double startMediaTime_ = 0;
  std::optional<ScreenState> shown_;
  long warnCode_ = -1;
  std::string shownLabel_;
  std::optional<std::pair<ScreenState, long>> labelled_;  // what shownLabel_ was last made from
  std::weak_ptr<ui::View> delegateOf_;
  std::weak_ptr<void> observed_;  // the view model whose page state is followed
  bool uploading_ = false;
  mutable bool holding_ = false;
  mutable std::vector<std::string> heldLines_;
  long printedState_ = -1;
  std::vector<std::filesystem::path> screenshots_;
};

}  // namespace host
