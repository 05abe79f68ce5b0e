// A rectangle of whole pixels inside a frame: where the card is cut from for the quality model.
#pragma once

namespace ukv {

struct PixelRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRegion&) const = default;
};

}  // namespace ukv
