#pragma once

#include <cstddef>
#include <cstdint>

// The box halvings of the frame road, on rows of 32-bit 0xAARRGGBB pixels (the pixel buffers' own
// words): each output channel is the rounded mean of the source channels under it, (sum + n / 2) / n.
// The first halving of a frame converts as it halves, so that the scaled picture is what converting
// the window first and halving the pixels would give, with each output pixel its own colour.
struct VEKOXUArgbHalving {
  // Blocks of 2 x 2 pixels of a 4:2:0 full-range window (two luma rows, the chroma row of
  // interleaved Cb, Cr pairs they share; 2 x count bytes each) to count pixels. Each of a block's
  // four pixels is converted with the full-range BT.601 matrix and clipped to 0..255 before the
  // mean: clipped colours (saturated or near-white with a tint) then average as the converted
  // frame's pixels do, where converting the luma's mean would not. Within one level of libyuv's
  // conversion followed by the box.
  static void convertHalveRow(const std::uint8_t* luma0, const std::uint8_t* luma1, const std::uint8_t* chroma,
                              std::uint32_t* out, int count);

  // Blocks of 4 x 4 pixels (four luma rows from `luma`, the two chroma rows they share) to count
  // pixels: what convertHalveRow on both pairs of rows followed by halveBoth gives, to the bit,
  // without the halved rows ever being made.
  static void convertQuarterRow(const std::uint8_t* luma, std::ptrdiff_t lumaStride, const std::uint8_t* chroma,
                                std::ptrdiff_t chromaStride, std::uint32_t* out, int count);

  // 2 x 2 pixels of two rows to count pixels (2 x count pixels read from each row).
  static void halveBoth(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int count);
  // 2 x 1: pairs of one row.
  static void halveAcross(const std::uint32_t* row, std::uint32_t* out, int count);
  // 1 x 2: two rows, pixel by pixel.
  static void halveDown(const std::uint32_t* row0, const std::uint32_t* row1, std::uint32_t* out, int count);

  // The two vector kernels are built for 16-, 32- and 64-byte vectors and the widest the processor
  // runs is used. Tests pick a width (0: back to the processor's choice) to check each build;
  // false when the processor cannot run it. Not for use while frames are being made.
  [[nodiscard]] static bool useVectorBytesForTesting(int bytes);
};
