#pragma once

#include <cstdint>
#include <vector>

// The interleaved U, V plane of a 4:2:0 frame quartered with the box filter, exactly what two
// halvings of the whole plane with libyuv's box filter give, done a band of rows at a time: the
// halved band stays in cache instead of a whole halved plane going out to memory and coming back.
// (libyuv's own one-pass quarter of such a plane takes a fresh row buffer on every call.) The
// band's buffer is kept between calls: frames of one size allocate nothing.
class VEKOXUChromaQuarter {
 public:
  // width x height pairs, both multiples of 4, into (width / 4) x (height / 4) pairs.
  void run(const std::uint8_t* src, int srcStride, int width, int height, std::uint8_t* dst, int dstStride);

 private:
  std::vector<std::uint8_t> band_;
};
