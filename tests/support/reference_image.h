#pragma once

// Comparing a rendering with a kept reference picture under a tolerance: a channel may differ by
// a little (text antialiasing moves with font versions), and only a small share of pixels may
// differ more. Setting TRELIS_UPDATE_REFERENCE rewrites the kept picture from the rendering.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/graphics/image.h"
#include "platform/graphics/png_codec.h"

namespace trelis::testing {

// The share of pixels whose channels differ by more than `tolerance`.
inline double differingShare(const gfx::PixelBuffer& a, const gfx::PixelBuffer& b, int tolerance) {
  std::size_t differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      std::uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
        if (std::abs(d) > tolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

// Saves the rendering beside the temporary files (for a person to look at when it differs) and
// expects it to match the reference picture of the same size.
inline void expectMatchesReference(const gfx::Image& image, const std::filesystem::path& reference,
                                   int channelTolerance = 24, double maxDifferingShare = 0.005) {
  namespace fs = std::filesystem;
  // One file per process: test programs of the three builds, and other checkouts, render at the same time.
  const fs::path actual =
      fs::temp_directory_path() / ("rendered_" + std::to_string(::getpid()) + "_" + reference.filename().string());
  ASSERT_TRUE(gfx::savePNG(image, actual).ok());
  if (std::getenv("TRELIS_UPDATE_REFERENCE")) {
    fs::create_directories(reference.parent_path());
    ASSERT_TRUE(gfx::savePNG(image, reference).ok());
  }
  auto expected = gfx::loadPNG(reference, image.scale());
  ASSERT_TRUE(expected.ok()) << expected.error() << " (rendered picture: " << actual << ")";
  const auto& want = expected.value()->pixels();
  ASSERT_EQ(want.width(), image.pixelWidth()) << "rendered picture: " << actual;
  ASSERT_EQ(want.height(), image.pixelHeight()) << "rendered picture: " << actual;
  EXPECT_LT(differingShare(image.pixels(), want, channelTolerance), maxDifferingShare)
      << "rendered picture: " << actual;
  if (!::testing::Test::HasFailure()) {
    std::error_code ignored;
    fs::remove(actual, ignored);  // kept only when a person needs it to see what differs
  }
}

}  // namespace trelis::testing
