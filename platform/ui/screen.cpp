/*
 * Holds a process-wide main screen and per-screen geometry: size in points, scale and safe-area
 * insets by interface orientation. The main slot is a function-local static created on first use
 * and guarded by its own mutex. Each screen's fields are guarded by its member mutex, so getters
 * and setters may be called from any thread. Orientation keys are normalised so invalid values
 * read and write the portrait entry.
 */
#include "platform/ui/screen.h"

#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/orientation.h"

namespace ui {

namespace {

std::mutex& mainMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Screen>& mainSlot() {
  static std::shared_ptr<Screen> screen = Screen::create();
  return screen;
}

long normalisedOrientation(long o) { return isValidInterfaceOrientation(o) ? o : kOrientationPortrait; }

}  // namespace

Screen::Screen(gfx::Size portraitPoints, double scale) : portrait_(portraitPoints), scale_(scale) {
  // Only screens whose longer side exceeds 800 points get default insets; 375 x 812 qualifies, 320
  // x 568 does not.
  if (std::max(portrait_.width, portrait_.height) > 800.0) {
    insets_[kOrientationPortrait] = {44, 0, 34, 0};
    insets_[kOrientationPortraitUpsideDown] = {34, 0, 44, 0};
    insets_[kOrientationLandscapeHomeRight] = {0, 44, 21, 44};
    insets_[kOrientationLandscapeHomeLeft] = {0, 44, 21, 44};
  }
}

std::shared_ptr<Screen> Screen::create(gfx::Size portraitPoints, double scale) {
  // Non-positive, NaN or infinite scales become the default here, while setScale ignores them
  // instead.
  if (!(scale > 0.0) || !std::isfinite(scale)) scale = kDefaultScale;
  return std::shared_ptr<Screen>(new Screen(portraitPoints, scale));
}

std::shared_ptr<Screen> Screen::mainScreen() {
  std::lock_guard lock(mainMutex());
  return mainSlot();
}

void Screen::setMainScreen(std::shared_ptr<Screen> screen) {
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(screen);
}

void Screen::resetMainScreen() { setMainScreen(create()); }

// Landscape always reports the longer side as width; portrait returns the stored size unswapped,
// even if it was set wider than tall.
gfx::Rect Screen::boundsForOrientation(long interfaceOrientation) const {
  std::lock_guard lock(mutex_);
  double shorter = std::min(portrait_.width, portrait_.height);
  double longer = std::max(portrait_.width, portrait_.height);
  if (isLandscapeOrientation(interfaceOrientation)) return {0, 0, longer, shorter};
  return {0, 0, portrait_.width, portrait_.height};
}

gfx::Rect Screen::bounds() const { return boundsForOrientation(Application::shared().statusBarOrientation()); }

gfx::Rect Screen::nativeBounds() const {
  std::lock_guard lock(mutex_);
  // At the default, 375 x 812 points at scale 3 gives 1125 x 2436 pixels.
  return {0, 0, portrait_.width * scale_, portrait_.height * scale_};
}

double Screen::scale() const {
  std::lock_guard lock(mutex_);
  return scale_;
}

gfx::Size Screen::portraitSize() const {
  std::lock_guard lock(mutex_);
  return portrait_;
}

void Screen::setPortraitSize(gfx::Size points) {
  std::lock_guard lock(mutex_);
  portrait_ = points;
}

void Screen::setScale(double scale) {
  if (!(scale > 0.0) || !std::isfinite(scale)) return;
  std::lock_guard lock(mutex_);
  scale_ = scale;
}

gfx::EdgeInsets Screen::safeAreaInsets(long interfaceOrientation) const {
  std::lock_guard lock(mutex_);
  auto it = insets_.find(normalisedOrientation(interfaceOrientation));
  // An orientation with no stored insets reads as zero insets.
  return it == insets_.end() ? gfx::EdgeInsets{} : it->second;
}

void Screen::setSafeAreaInsets(long interfaceOrientation, gfx::EdgeInsets insets) {
  std::lock_guard lock(mutex_);
  insets_[normalisedOrientation(interfaceOrientation)] = insets;
}

}  // namespace ui
