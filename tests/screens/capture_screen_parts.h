#pragma once

// The names the layout check knows the parts of the capture page's screen by (its take-photo
// form, which has every part of the scan form and the shutter and hint besides).

#include <optional>
#include <string>

#include "screens/VEKOXUTakePhotoMainView.h"

namespace screens_testing {

inline std::optional<std::string> captureScreenPart(const VEKOXUTakePhotoMainView& screen, const ui::View& v) {
  if (&v == screen.navView().get()) return "bar";
  if (&v == screen.timeLabel().get()) return "countdown";
  if (&v == screen.topDescView().get()) return "description";
  if (&v == screen.oxuView().get()) return "viewfinder";
  if (&v == screen.tipView().get()) return "scan tip";
  if (&v == screen.takePhotoBtnView().get()) return "shutter";
  if (&v == screen.tpTipView().get()) return "hint";
  return std::nullopt;
}

}  // namespace screens_testing
