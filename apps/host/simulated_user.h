#pragma once

// The scripted user of the main job: works through the steps of --user in order, each once the
// screen has offered what it needs (the shutter, the preview page's buttons, a back button) for a
// person's reaction time and the step's own time has come, by tapping the window where the
// control is, or by turning the phone.

#include <cstddef>
#include <vector>

#include "apps/host/host_options.h"
#include "apps/host/progress_printer.h"
#include "apps/host/screen_probe.h"

namespace host {

class SimulatedUser {
 public:
  SimulatedUser(std::vector<UserStep> steps, const ScreenProbe& probe, const ProgressPrinter& printer)
      : steps_(std::move(steps)), probe_(probe), printer_(printer) {}

  // Does the next step when it can be done now; true when the user did something.
  bool act(double secondsSinceStart);
  // Gives up: taps the back button of the page on top; false while there is none to tap.
  bool giveUp();

 private:
  bool tap(const std::optional<gfx::Point>& point, const char* what);
  // Where the current step's control is; a rotation needs none.
  std::optional<gfx::Point> target(UserAction action) const;

  std::vector<UserStep> steps_;
  std::size_t next_ = 0;
  // Since when the current step could be done.
  std::optional<double> readySince_;
  const ScreenProbe& probe_;
  const ProgressPrinter& printer_;
};

}  // namespace host
