#pragma once

// The scripted user of the main job: works through the steps of --user in order, each once the
// screen has offered what it needs (the shutter, the preview page's buttons, a back button) for a
// person's reaction time and the step's own time has come, by tapping the window where the
// control is, or by turning the phone. Like a person, it takes the picture once the card it films
// lies in the viewfinder, when the camera's scene brings one.

#include <cstddef>
#include <vector>

#include "apps/host/host_options.h"
#include "apps/host/progress_printer.h"
#include "apps/host/screen_probe.h"

namespace host {

class SimulatedUser {
 public:
  // `cardInViewfinderFrom`: seconds of filming after which the card lies in the viewfinder; nothing
  // when the scene brings no card to wait for.
  SimulatedUser(std::vector<UserStep> steps, std::optional<double> cardInViewfinderFrom, const ScreenProbe& probe,
                const ProgressPrinter& printer)
      : steps_(std::move(steps)), cardInViewfinderFrom_(cardInViewfinderFrom), probe_(probe), printer_(printer) {}

  // Does the next step when it can be done now; true when the user did something.
  bool act(double secondsSinceStart);
  // Gives up: taps the back button of the page on top; false while there is none to tap.
  bool giveUp();
  // The steps not done yet, in order.
  std::vector<UserStep> stepsLeft() const {
    return {steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end()};
  }

 private:
  bool tap(const std::optional<gfx::Point>& point, const char* what);
  // Where the current step's control is; a rotation needs none.
  std::optional<gfx::Point> target(UserAction action) const;
  // The shutter waits for the card: true while the camera films and the card is not yet in place.
  bool waitingForTheCard(UserAction action) const;

  std::vector<UserStep> steps_;
  std::optional<double> cardInViewfinderFrom_;
  std::size_t next_ = 0;
  // Since when the current step could be done.
  std::optional<double> readySince_;
  const ScreenProbe& probe_;
  const ProgressPrinter& printer_;
};

}  // namespace host
