#pragma once

// A turn in clockwise degrees as libyuv's rotation mode, for the pictures and camera frames that
// libyuv turns. Only whole quarter turns exist; anything else has no mode.

#include <libyuv/rotate.h>

#include <optional>

namespace gfx {

inline std::optional<libyuv::RotationMode> quarterTurnMode(int clockwiseDegrees) {
  switch (clockwiseDegrees) {
    case 0:
      return libyuv::kRotate0;
    case 90:
      return libyuv::kRotate90;
    case 180:
      return libyuv::kRotate180;
    case 270:
      return libyuv::kRotate270;
    default:
      return std::nullopt;
  }
}

}  // namespace gfx
