#pragma once

#include <mat.h>

#include "platform/graphics/image.h"

// The engine's input made from a picture of the frame road: three planes of floats (red, green,
// blue, 0 to 255), what ncnn::Mat::from_pixels gives for the picture's R, G, B, A bytes, written
// straight from its pixel words (no byte-order copy first) into a matrix kept from frame to frame.
// A matrix that someone still holds when the next picture comes is left to them and a new one is
// made, so the kept one is only ever written while nothing else reads it.
class VEKOXUFrameMatrix {
 public:
  // Empty for no picture or an empty one. Pictures that are turned or not at one pixel per point
  // are redrawn upright at their size in points first, as a bitmap context would draw them.
  ncnn::Mat of(const gfx::ImagePtr& picture);

 private:
  ncnn::Mat matrix_;
};
