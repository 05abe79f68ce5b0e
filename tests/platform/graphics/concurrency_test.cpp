#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/text_layout.h"
#include "tests/platform/graphics/pixel_pattern.h"

namespace gfx {
namespace {

// The frame queue crops, redraws and encodes while the main thread lays out and draws text:
// each thread's work must come out the same as it does alone.
TEST(GraphicsConcurrencyTest, DrawingTextAndCodecsOnSeveralThreadsAtOnce) {
  const AttributedText title("Place the card inside the frame", Font::boldSystemFont(18));
  const Size alone = measureText(title);
  const ImagePtr frame = Image::create(testing::coordinatePattern(200, 120));
  const std::vector<std::uint8_t> jpegAlone = encodeJPEG(*frame, 0.7).value();

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        if (measureText(title) != alone) ++mismatches;
        auto context = BitmapContext::create({120, 40}, 2.0);
        drawText(*context, title, {0, 0, 120, 40});
        const ImagePtr small = redrawImage(*frame->withOrientation(ImageOrientation::Right), {60, 100});
        if (!small || small->pixelWidth() != 60) ++mismatches;
        if (encodeJPEG(*frame, 0.7).value() != jpegAlone) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace gfx
