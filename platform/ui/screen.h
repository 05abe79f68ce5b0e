#pragma once

// The simulated main screen: its size in points, its scale (pixels per point) and the safe-area
// insets of each interface orientation. Tests and hosts set it; the default is a 375 x 812 point
// phone at scale 3.

#include <map>
#include <memory>
#include <mutex>

#include "platform/graphics/geometry.h"

namespace ui {

class Screen {
 public:
  static constexpr gfx::Size kDefaultPortraitSize{375.0, 812.0};
  static constexpr double kDefaultScale = 3.0;

  // A screen of the given portrait size in points and scale, with safe-area insets that fit a
  // tall phone (44 top and 34 bottom in portrait; 44 left and right and 21 bottom in landscape)
  // when its longer side is above 800 points, and none otherwise.
  static std::shared_ptr<Screen> create(gfx::Size portraitPoints = kDefaultPortraitSize, double scale = kDefaultScale);

  // The main screen; nullptr only after setMainScreen(nullptr) (a host without a display).
  static std::shared_ptr<Screen> mainScreen();
  static void setMainScreen(std::shared_ptr<Screen> screen);
  // Back to a default screen.
  static void resetMainScreen();

  // The screen in points as the interface is turned now (width and height swap in landscape).
  gfx::Rect bounds() const;
  // The screen in pixels, portrait.
  gfx::Rect nativeBounds() const;
  double scale() const;
  double nativeScale() const { return scale(); }

  gfx::Size portraitSize() const;
  void setPortraitSize(gfx::Size points);
  void setScale(double scale);

  // Safe-area insets of the window for an interface orientation (1..4; other values read as
  // portrait).
  gfx::EdgeInsets safeAreaInsets(long interfaceOrientation) const;
  void setSafeAreaInsets(long interfaceOrientation, gfx::EdgeInsets insets);
  // The bounds and insets for a given interface orientation.
  gfx::Rect boundsForOrientation(long interfaceOrientation) const;

 private:
  Screen(gfx::Size portraitPoints, double scale);

  mutable std::mutex mutex_;
  gfx::Size portrait_;
  double scale_;
  std::map<long, gfx::EdgeInsets> insets_;
};

}  // namespace ui
