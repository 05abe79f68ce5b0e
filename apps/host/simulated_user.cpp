/*
 * Drives the scripted user one clock step at a time: act() takes the current step, finds its
 * control through the probe, and carries it out once the control has been ready for a reaction
 * time and the step's own time has come. readySince_ marks when the step first became possible and
 * is cleared whenever the control disappears or the step is done, so the reaction delay starts
 * over for each step. Taps go to the window at the control's touch point; rotations turn the
 * device.
 */
#include "apps/host/simulated_user.h"

#include "platform/ui/device.h"

namespace host {
namespace {
constexpr long kDevicePortrait = 1;
constexpr long kDeviceLandscape = 3;  // home side on the right
}  // namespace

bool SimulatedUser::tap(const std::optional<gfx::Point>& point, const char* what) {
  // No point means the control is not shown; nothing is printed and the step stays pending.
  if (!point) return false;
  // Told first: what the tap sets off is printed as it happens.
  printer_.print(std::string("user: taps ") + what);
  if (probe_.window()->tap(*point)) return true;
  // A tap nobody took returns false, so act() leaves the step in place and tries it again on a
  // later call.
  printer_.print("user: ... but nothing took the tap");
  return false;
}

std::optional<gfx::Point> SimulatedUser::target(UserAction action) const {
  switch (action) {
    case UserAction::shutter:
      return probe_.shutterButton();
    case UserAction::retake:
      return probe_.retakeButton();
    case UserAction::confirm:
      return probe_.continueButton();
    case UserAction::back:
      return probe_.backButton();
    case UserAction::rotatePortrait:
    case UserAction::rotateLandscape:
      // Rotations need no control, so any point stands for "ready now".
      return gfx::Point{};
  }
  return std::nullopt;
}

bool SimulatedUser::waitingForTheCard(UserAction action) const {
  if (action != UserAction::shutter || !cardInViewfinderFrom_) return false;
  // The scene starts again with every camera start, and a stopped camera shows nothing new.
  const auto filming = probe_.cameraSecondsRunning();
  // A stopped camera (nullopt) never holds the shutter back; with the card in place from 2.0 s and
  // 1.4 s filmed, it still waits.
  return filming && *filming < *cardInViewfinderFrom_;
}

bool SimulatedUser::act(double secondsSinceStart) {
  // A person sees the control before pressing it.
  constexpr double kReactionSeconds = 0.5;
  // While the top page takes no touches, nothing is done and readySince_ keeps its value.
  if (next_ >= steps_.size() || probe_.read().uploading) return false;
  const UserStep& step = steps_[next_];
  const auto point = target(step.action);
  if (!point || waitingForTheCard(step.action)) {
    readySince_.reset();
    return false;
  }
  if (!readySince_) readySince_ = secondsSinceStart;
  // Example: ready since 10.0 s, a call at 10.3 s waits and one at 10.5 s acts, provided any
  // atSeconds has also passed.
  if (secondsSinceStart - *readySince_ < kReactionSeconds || (step.atSeconds && secondsSinceStart < *step.atSeconds)) {
    return false;
  }
  bool done = true;
  switch (step.action) {
    case UserAction::shutter:
      done = tap(point, "the shutter");
      break;
    case UserAction::retake:
      done = tap(point, "\"retake\"");
      break;
    case UserAction::confirm:
      done = tap(point, "\"continue\"");
      break;
    case UserAction::back:
      done = tap(point, "back (gives up)");
      break;
    case UserAction::rotatePortrait:
    case UserAction::rotateLandscape: {
      const bool landscape = step.action == UserAction::rotateLandscape;
      printer_.print(landscape ? "user: turns the phone on its side" : "user: turns the phone upright");
      ui::Device::current().rotate(landscape ? kDeviceLandscape : kDevicePortrait);
      break;
    }
  }
  // Rotations always count as done; a tap counts only when the window took it.
  if (done) {
    ++next_;
    readySince_.reset();
  }
  return done;
}

// Bypasses the step list and reaction time, so it can be called at any moment; false while no back
// button is touchable.
bool SimulatedUser::giveUp() { return tap(probe_.backButton(), "back (gives up: time limit)"); }

}  // namespace host
