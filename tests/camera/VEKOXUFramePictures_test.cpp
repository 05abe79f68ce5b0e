// The pictures made straight from the 4:2:0 planes match what converting the whole frame,
// cropping it in its orientation and redrawing the crop upright give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera/VEKOXUFramePictures.h"
#include "common/VEKOXUImgUtil.h"
#include "engine/bilinear_resize.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/yuv.h"
#include "platform/media/synthetic_scene.h"

namespace {

// Mean absolute difference of the colour channels, 0 to 255.
double meanDifference(const gfx::PixelBuffer& a, const gfx::PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 255;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const auto p = a.pixel(x, y);
      const auto q = b.pixel(x, y);
      sum += std::abs(gfx::redOf(p) - gfx::redOf(q)) + std::abs(gfx::greenOf(p) - gfx::greenOf(q)) +
             std::abs(gfx::blueOf(p) - gfx::blueOf(q));
    }
  }
  return sum / (3.0 * a.width() * a.height());
}

TEST(FramePictures, MatchTheConvertCropAndRedrawRoad) {
  auto scene = media::SyntheticScene::create(
      640, 360, {media::SceneStep::cardAt(1, {0.1, 0.15, 0.55, 0.6}), media::SceneStep::absent(1)});
  const auto buffer = scene->frameAtTime(0);
  ASSERT_NE(buffer, nullptr);
  const gfx::BiPlanarFrame frame = buffer->frame();
  const auto whole = gfx::Image::create(gfx::convertFullRangeNV12(frame).value());

  using O = gfx::ImageOrientation;
  for (const O orientation : {O::Up, O::Down, O::Right, O::Left}) {
    // The frame as shown in this orientation, and an off-centre crop of it (even edges), so
    // that a wrong turn shows.
    const gfx::PixelBuffer shown = whole->withOrientation(orientation)->uprightPixels();
    const gfx::Rect crop{std::round(shown.width() * 0.05) * 2, std::round(shown.height() * 0.1) * 2,
                         std::round(shown.width() * 0.3) * 2, std::round(shown.height() * 0.25) * 2};
    const gfx::Rect stored = VEKOXUFramePictures::storedRectOfShownRect(crop, orientation, 640, 360);
    ASSERT_FALSE(stored.isNull());
    const auto expectedCrop = gfx::Image::create(shown.cropped(crop));

    const auto viewfinder = VEKOXUFramePictures::viewfinderImage(frame, stored, orientation);
    ASSERT_NE(viewfinder, nullptr);
    EXPECT_EQ(viewfinder->orientation(), orientation);
    EXPECT_EQ(viewfinder->size(), crop.size);
    EXPECT_EQ(meanDifference(viewfinder->uprightPixels(), expectedCrop->pixels()), 0.0)
        << static_cast<int>(orientation);

    const gfx::Size small{std::round(crop.width() / 3), std::round(crop.height() / 3)};
    VEKOXUFramePictures pictures;
    const auto scaled = pictures.scaledImage(frame, stored, orientation, small);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->size(), small);
    EXPECT_EQ(scaled->orientation(), O::Up);
    const auto expectedScaled = VEKOXUImgUtil::scaleImage(expectedCrop, small, false);
    // The last step is bilinear rather than one box over the whole crop: on this high-contrast
    // scene that differs by a few levels; a wrong turn or offset differs by 70 and more.
    EXPECT_LT(meanDifference(scaled->pixels(), expectedScaled->pixels()), 12.0) << static_cast<int>(orientation);
    // The same picture again from the kept planes.
    EXPECT_EQ(pictures.scaledImage(frame, stored, orientation, small)->pixels().toRGBA(), scaled->pixels().toRGBA());
  }
}

// The scaled picture the plain way: the window (the stored rectangle from even edges) converted
// whole, halved with the box filter while a side stays at least its target (both sides together,
// then the longer alone), one bilinear step with the engine's taps (weights to 1/256, rows first)
// and turned upright. Every stage rounds to whole levels.
gfx::PixelBuffer plainScaled(const gfx::BiPlanarFrame& frame, const gfx::Rect& stored,
                             gfx::ImageOrientation orientation, gfx::Size shown) {
  const int left = static_cast<int>(stored.minX()) / 2 * 2;
  const int top = static_cast<int>(stored.minY()) / 2 * 2;
  const int right = std::min(frame.width, (static_cast<int>(stored.maxX()) + 1) / 2 * 2);
  const int bottom = std::min(frame.height, (static_cast<int>(stored.maxY()) + 1) / 2 * 2);
  gfx::PixelBuffer pixels = gfx::convertFullRangeNV12(frame).value().cropped(
      {static_cast<double>(left), static_cast<double>(top), static_cast<double>(right - left),
       static_cast<double>(bottom - top)});
  const bool turned = gfx::swapsSides(orientation);
  const int targetWidth = static_cast<int>(turned ? shown.height : shown.width);
  const int targetHeight = static_cast<int>(turned ? shown.width : shown.height);
  const auto channel = [](std::uint32_t p, int c) { return static_cast<int>(p >> (8 * c) & 0xFF); };
  // Halves across and/or down: each output channel the rounded mean of the 2, 2 or 4 under it.
  const auto halve = [&](const gfx::PixelBuffer& in, bool across, bool down) {
    gfx::PixelBuffer out(across ? in.width() / 2 : in.width(), down ? in.height() / 2 : in.height());
    const int sx = across ? 2 : 1;
    const int sy = down ? 2 : 1;
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x) {
        std::uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int j = 0; j < sy; ++j) {
            for (int i = 0; i < sx; ++i) sum += channel(in.pixel(sx * x + i, sy * y + j), c);
          }
          word |= static_cast<std::uint32_t>((sum + sx * sy / 2) / (sx * sy)) << (8 * c);
        }
        out.setPixel(x, y, word);
      }
    }
    return out;
  };
  while (pixels.width() / 2 >= targetWidth || pixels.height() / 2 >= targetHeight) {
    pixels = halve(pixels, pixels.width() / 2 >= targetWidth, pixels.height() / 2 >= targetHeight);
  }
  // One axis at a time: `along` blends rows (down) or columns (across).
  const auto bilinear = [&](const gfx::PixelBuffer& in, int size, bool down) {
    ukv::BilinearResize::AxisTaps taps;
    taps.update(down ? in.height() : in.width(), size);
    gfx::PixelBuffer out(down ? in.width() : size, down ? size : in.height());
    for (int y = 0; y < out.height(); ++y) {
      for (int x = 0; x < out.width(); ++x) {
        const int d = down ? y : x;
        const int w = static_cast<int>(std::lround(taps.weight[d] * 256));
        const std::uint32_t a = down ? in.pixel(x, taps.first[d]) : in.pixel(taps.first[d], y);
        const std::uint32_t b = down ? in.pixel(x, taps.second[d]) : in.pixel(taps.second[d], y);
        std::uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
          word |= static_cast<std::uint32_t>((channel(a, c) * (256 - w) + channel(b, c) * w + 128) >> 8) << (8 * c);
        }
        out.setPixel(x, y, word);
      }
    }
    return out;
  };
  pixels = bilinear(bilinear(pixels, targetHeight, true), targetWidth, false);
  return gfx::Image::create(std::move(pixels), 1.0, orientation)->uprightPixels();
}

// The largest difference of any colour channel, 0 to 255.
int largestDifference(const gfx::PixelBuffer& a, const gfx::PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return 255;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::abs(static_cast<int>(a.pixel(x, y) >> (8 * c) & 0xFF) -
                                             static_cast<int>(b.pixel(x, y) >> (8 * c) & 0xFF)));
      }
    }
  }
  return largest;
}

// 4:2:0 planes of any size, odd ones included, that the test fills itself. By default the rows are
// padded, as camera buffers' are; with no padding a row's last chroma pair ends the row.
struct OwnFrame {
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
  gfx::BiPlanarFrame frame;
  OwnFrame(int width, int height, std::mt19937& random, int lumaPadding = 3, int chromaPadding = 6) {
    const int lumaStride = width + lumaPadding;
    const int chromaStride = (width + 1) / 2 * 2 + chromaPadding;
    luma.resize(static_cast<std::size_t>(lumaStride) * height);
    chroma.resize(static_cast<std::size_t>(chromaStride) * ((height + 1) / 2));
    for (auto& byte : luma) byte = static_cast<std::uint8_t>(random());
    for (auto& byte : chroma) byte = static_cast<std::uint8_t>(random());
    frame = {width, height, luma, lumaStride, chroma, chromaStride};
  }
};

// Each pixel of the scaled picture has its own colour, and the road's result is the plain one
// within a level or so (the first halving converts in its own arithmetic) on noise, where every
// colour clips somewhere and fine print aliases if a step shrinks too much, and on photo-like
// frames; whole frames, windows with odd edges, small windows stretched, windows at the frame's
// edge, sides that halve a different number of times, and every orientation.
TEST(FramePictures, ScaledPictureIsTheConvertedWindowThroughTheSameChain) {
  std::mt19937 random(11);
  OwnFrame noise(643, 363, random);
  OwnFrame wideNoise(1601, 901, random);
  const char* resources = std::getenv("TRELIS_RESOURCE_DIR");
  ASSERT_NE(resources, nullptr);
  const auto card = gfx::loadImage(std::string(resources) + "/scene_cards/id_card_2.png");
  ASSERT_TRUE(card.ok()) << card.error();
  auto scene = media::SyntheticScene::create(1280, 720,
                                             {media::SceneStep::pictureAt(1, {0.15, 0.2, 0.6, 0.55}, card.value()),
                                              media::SceneStep::cardAt(1, {0.05, 0.1, 0.7, 0.8})});
  const auto photo = scene->frameAtTime(0);
  const auto drawn = scene->frameAtTime(1.5);
  ASSERT_NE(photo, nullptr);
  ASSERT_NE(drawn, nullptr);

  using O = gfx::ImageOrientation;
  const struct {
    const gfx::BiPlanarFrame& frame;
    gfx::Rect stored;
    gfx::Size shown;  // as shown, upright
  } cases[] = {
      {noise.frame, {0, 0, 643, 363}, {256, 144}},
      {noise.frame, {1, 3, 600, 355}, {131, 77}},         // odd edges, ratios just under a halving
      {noise.frame, {620, 350, 23, 13}, {31, 17}},        // at the frame's corner, stretched
      {noise.frame, {7, 5, 3, 1}, {5, 4}},                // tiny
      {noise.frame, {0, 100, 643, 60}, {90, 50}},         // halved across only
      {noise.frame, {200, 0, 60, 363}, {40, 70}},         // halved down only
      {wideNoise.frame, {31, 3, 1538, 864}, {227, 128}},  // 1538 wide to 227: twice, then 1.69
      {photo->frame(), {0, 0, 1280, 720}, {455, 256}},
      {photo->frame(), {101, 57, 1001, 611}, {256, 156}},
      {drawn->frame(), {640, 360, 640, 360}, {128, 72}},
  };
  VEKOXUFramePictures pictures;
  for (const auto& c : cases) {
    for (const O orientation : {O::Up, O::Right, O::Down, O::Left}) {
      const gfx::Size shown = gfx::swapsSides(orientation) ? gfx::Size{c.shown.height, c.shown.width} : c.shown;
      const auto scaled = pictures.scaledImage(c.frame, c.stored, orientation, shown);
      ASSERT_NE(scaled, nullptr);
      ASSERT_EQ(scaled->size(), shown);
      EXPECT_LE(largestDifference(scaled->pixels(), plainScaled(c.frame, c.stored, orientation, shown)), 3)
          << c.frame.width << " x " << c.frame.height << ", " << c.stored.minX() << ", " << c.stored.minY() << ", "
          << c.stored.width() << " x " << c.stored.height() << " to " << shown.width << " x " << shown.height
          << ", orientation " << static_cast<int>(orientation);
    }
  }
}

// Scaled pictures reuse kept pixel buffers: one still held, by a callback's owner or by the hold-still
// rule, never changes when later frames come, and one let go is reused, whichever thread lets go.
TEST(FramePictures, HeldScaledPicturesStayUnchangedWhileLaterFramesReuseBuffers) {
  auto scene = media::SyntheticScene::create(
      320, 240, {media::SceneStep::cardAt(1, {0.1, 0.1, 0.5, 0.5}), media::SceneStep::absent(1)});
  const auto withCard = scene->frameAtTime(0);
  const auto withoutCard = scene->frameAtTime(1.5);
  ASSERT_NE(withCard, nullptr);
  ASSERT_NE(withoutCard, nullptr);
  const gfx::Rect stored{0, 0, 320, 240};
  const gfx::Size small{100, 75};
  VEKOXUFramePictures pictures;

  auto held = pictures.scaledImage(withCard->frame(), stored, gfx::ImageOrientation::Up, small);
  ASSERT_NE(held, nullptr);
  const auto heldPixels = held->pixels().toRGBA();
  std::vector<gfx::ImagePtr> alsoHeld;
  for (int i = 0; i < 10; ++i) {
    auto later = pictures.scaledImage(withoutCard->frame(), stored, gfx::ImageOrientation::Up, small);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later->pixels().data(), held->pixels().data());
    if (i % 2) alsoHeld.push_back(std::move(later));
  }
  EXPECT_EQ(held->pixels().toRGBA(), heldPixels);
  const auto heldAgain = pictures.scaledImage(withCard->frame(), stored, gfx::ImageOrientation::Up, small);
  EXPECT_EQ(heldAgain->pixels().toRGBA(), heldPixels);

  // Let go on another thread; the buffer comes back and the next frame may use it.
  const std::uint8_t* address = held->pixels().data();
  std::thread([picture = std::move(held)]() mutable { picture.reset(); }).join();
  alsoHeld.clear();
  bool reused = false;
  for (int i = 0; i < 4 && !reused; ++i) {
    auto next = pictures.scaledImage(withoutCard->frame(), stored, gfx::ImageOrientation::Up, small);
    reused = next->pixels().data() == address;
  }
  EXPECT_TRUE(reused);
}

// Take-photo mode keeps only a copy of the crop's planes; the picture made from it later is the one
// the frame itself would have given, and a copy over an earlier one leaves nothing of it behind.
TEST(FramePictures, CopiedCropGivesTheSameViewfinderPicture) {
  auto scene = media::SyntheticScene::create(640, 360, {media::SceneStep::cardAt(1, {0.1, 0.15, 0.55, 0.6})});
  const auto buffer = scene->frameAtTime(0);
  ASSERT_NE(buffer, nullptr);
  const gfx::BiPlanarFrame frame = buffer->frame();
  using O = gfx::ImageOrientation;
  VEKOXUFrameCrop crop;
  EXPECT_EQ(crop.viewfinderImage(), nullptr);
  for (const auto& [rect, orientation] :
       {std::pair{gfx::Rect{40, 20, 300, 200}, O::Right}, std::pair{gfx::Rect{0, 0, 640, 360}, O::Up},
        std::pair{gfx::Rect{100, 60, 122, 90}, O::Down}, std::pair{gfx::Rect{101, 61, 121, 89}, O::Left}}) {
    ASSERT_TRUE(crop.copy(frame, rect, orientation));
    const auto fromCopy = crop.viewfinderImage();
    const auto direct = VEKOXUFramePictures::viewfinderImage(frame, rect, orientation);
    ASSERT_NE(fromCopy, nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(fromCopy->orientation(), orientation);
    EXPECT_EQ(fromCopy->pixels().toRGBA(), direct->pixels().toRGBA());
    EXPECT_EQ(fromCopy->pixels().width(), rect.width());
    EXPECT_EQ(fromCopy->pixels().height(), rect.height());
  }
  EXPECT_FALSE(crop.copy(frame, {636, 0, 10, 10}, O::Up));
  EXPECT_EQ(crop.viewfinderImage(), nullptr);
}

// Frames of odd sides (a host's frames may have them: the last chroma pair of a row then covers one
// column, and the last chroma row one row) cut at each edge and corner: the viewfinder picture made
// at once (the held frame) is the converted frame's rectangle, the one made later from a copy of
// the planes (the take-photo frame) is the same picture, and the scaled picture goes through the
// same chain as the plain road.
TEST(FramePictures, OddFramesGiveTheSamePicturesAtEveryEdge) {
  std::mt19937 random(5);
  struct Case {
    int width;
    int height;
  };
  const Case frames[] = {{187, 308}, {187, 307}, {186, 307}, {1921, 1081}, {65, 3}, {3, 65}, {1, 1}};
  using O = gfx::ImageOrientation;
  VEKOXUFramePictures pictures;
  VEKOXUFrameCrop reused;
  for (const auto& [width, height] : frames) {
    // Tight rows, so that a row read one pair too far reads the next row or past the plane.
    const OwnFrame own(width, height, random, 0, 0);
    const gfx::PixelBuffer whole = gfx::convertFullRangeNV12(own.frame).value();
    const double w = width;
    const double h = height;
    const auto side = [](double frameSide, double wanted) { return std::min(frameSide, wanted); };
    const gfx::Rect rects[] = {
        {0, 0, w, h},
        {w - side(w, 28), std::floor(h / 3), side(w, 28), std::ceil(h / 4)},  // right edge
        {std::floor(w / 3), h - side(h, 27), std::ceil(w / 4), side(h, 27)},  // bottom edge
        {w - side(w, 13), h - side(h, 11), side(w, 13), side(h, 11)},         // bottom right
        {0, h - side(h, 5), side(w, 7), side(h, 5)},                          // bottom left
        {w - side(w, 9), 0, side(w, 9), side(h, 6)},                          // top right
        {0, std::floor(h / 2), side(w, 3), std::ceil(h / 2)},                 // left edge
        {std::floor(w / 2), 0, std::ceil(w / 2), side(h, 3)},                 // top edge
        {w - 1, h - 1, 1, 1},                                                 // last pixel
        {side(w - 1, 159), side(h - 1, 214), side(w - side(w - 1, 159), 28), side(h - side(h - 1, 214), 79)},
    };
    for (const gfx::Rect& rect : rects) {
      const O orientation = rect.minX() > 0 ? O::Right : O::Up;
      const auto text = [](double v) { return std::to_string(static_cast<int>(v)); };
      const std::string where = std::to_string(width) + " x " + std::to_string(height) + " frame, " +
                                text(rect.width()) + " x " + text(rect.height()) + " at " + text(rect.minX()) + ", " +
                                text(rect.minY());
      const auto direct = VEKOXUFramePictures::viewfinderImage(own.frame, rect, orientation);
      ASSERT_NE(direct, nullptr) << where;
      EXPECT_EQ(direct->pixels().toRGBA(), whole.cropped(rect).toRGBA()) << where;

      VEKOXUFrameCrop fresh;
      for (VEKOXUFrameCrop* crop : {&fresh, &reused}) {
        ASSERT_TRUE(crop->copy(own.frame, rect, orientation)) << where;
        const auto fromCopy = crop->viewfinderImage();
        ASSERT_NE(fromCopy, nullptr) << where;
        EXPECT_EQ(fromCopy->orientation(), orientation) << where;
        EXPECT_EQ(fromCopy->pixels().toRGBA(), direct->pixels().toRGBA()) << where;
      }

      const gfx::Size shown{std::max(1.0, std::round(rect.width() / 3)), std::max(1.0, std::round(rect.height() / 3))};
      const gfx::Size upright = gfx::swapsSides(orientation) ? gfx::Size{shown.height, shown.width} : shown;
      const auto scaled = pictures.scaledImage(own.frame, rect, orientation, upright);
      ASSERT_NE(scaled, nullptr) << where;
      EXPECT_LE(largestDifference(scaled->pixels(), plainScaled(own.frame, rect, orientation, upright)), 3) << where;
    }
  }
}

// A frame whose planes do not hold what its sides and strides say gives no picture and no copy, and
// nothing is read past its planes.
TEST(FramePictures, FramesShortOfTheirPlanesGiveNothing) {
  std::mt19937 random(7);
  const OwnFrame own(187, 307, random, 0, 0);
  const gfx::BiPlanarFrame good = own.frame;
  const auto with = [&good](auto change) {
    gfx::BiPlanarFrame frame = good;
    change(frame);
    return frame;
  };
  using F = gfx::BiPlanarFrame;
  const struct {
    const char* what;
    gfx::BiPlanarFrame frame;
  } cases[] = {
      {"luma rows shorter than the width", with([](F& f) { f.lumaStride = 186; })},
      {"chroma rows of the luma width (half a pair short)", with([](F& f) { f.chromaStride = 187; })},
      {"luma plane a byte short", with([](F& f) { f.luma = f.luma.first(f.luma.size() - 1); })},
      {"chroma plane a byte short", with([](F& f) { f.chroma = f.chroma.first(f.chroma.size() - 1); })},
      {"chroma plane without the odd last row", with([](F& f) { f.chroma = f.chroma.first(188 * 153); })},
      {"no chroma plane", with([](F& f) { f.chroma = {}; })},
      {"no width", with([](F& f) { f.width = 0; })},
      {"negative height", with([](F& f) { f.height = -307; })},
      {"wider than any picture", with([](F& f) { f.width = gfx::PixelBuffer::kMaxSide + 1; })},
  };
  const gfx::Rect rect{150, 200, 37, 107};  // to the bottom right corner
  VEKOXUFramePictures pictures;
  ASSERT_NE(VEKOXUFramePictures::viewfinderImage(good, rect, gfx::ImageOrientation::Up), nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(VEKOXUFramePictures::viewfinderImage(c.frame, rect, gfx::ImageOrientation::Up), nullptr) << c.what;
    EXPECT_EQ(pictures.scaledImage(c.frame, rect, gfx::ImageOrientation::Up, {12, 35}), nullptr) << c.what;
    VEKOXUFrameCrop crop;
    EXPECT_FALSE(crop.copy(c.frame, rect, gfx::ImageOrientation::Up)) << c.what;
    EXPECT_EQ(crop.viewfinderImage(), nullptr) << c.what;
  }
}

// The viewfinder picture is exactly the rectangle the layout asks for, odd edges included: the
// planes are converted from the even edges around it and the rectangle is cut from that.
TEST(FramePictures, ViewfinderPictureIsExactlyTheShownRectangle) {
  auto scene = media::SyntheticScene::create(1920, 1080, {media::SceneStep::cardAt(1, {0.2, 0.2, 0.6, 0.6})});
  const auto buffer = scene->frameAtTime(0);
  ASSERT_NE(buffer, nullptr);
  const gfx::BiPlanarFrame frame = buffer->frame();
  const gfx::PixelBuffer whole = gfx::convertFullRangeNV12(frame).value();

  // A landscape frame filling a 240 x 320 view shows its middle 810 columns, from column 555.
  const gfx::Rect shown = VEKOXUImgUtil::aspectToFillThenClip({240, 320}, {1920, 1080}, {0, 0, 240, 320});
  const gfx::Rect stored = VEKOXUFramePictures::storedRectOfShownRect(shown, gfx::ImageOrientation::Up, 1920, 1080);
  EXPECT_EQ(stored, (gfx::Rect{555, 0, 810, 1080}));

  for (const gfx::Rect& rect : {stored, gfx::Rect{555, 1, 809, 1077}, gfx::Rect{1, 3, 1, 1}}) {
    const auto picture = VEKOXUFramePictures::viewfinderImage(frame, rect, gfx::ImageOrientation::Up);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), rect.size);
    EXPECT_EQ(picture->pixels().toRGBA(), whole.cropped(rect).toRGBA());
  }
}

TEST(FramePictures, RectanglesOutsideTheFrameOrEmptyGiveNothing) {
  using O = gfx::ImageOrientation;
  EXPECT_TRUE(VEKOXUFramePictures::storedRectOfShownRect({700, 0, 10, 10}, O::Up, 640, 360).isNull());
  EXPECT_TRUE(VEKOXUFramePictures::storedRectOfShownRect(gfx::Rect::null(), O::Up, 640, 360).isNull());
  EXPECT_EQ(VEKOXUFramePictures::storedRectOfShownRect({-5, 1, 20, 20}, O::Up, 640, 360), (gfx::Rect{0, 1, 15, 20}));
  EXPECT_EQ(VEKOXUFramePictures::storedRectOfShownRect({3.2, 1, 20.5, 20}, O::Up, 640, 360), (gfx::Rect{3, 1, 21, 20}));
  EXPECT_TRUE(VEKOXUFramePictures::storedRectOfShownRect({0, 0, 10, 10}, O::UpMirrored, 640, 360).isNull());

  auto buffer = media::BiPlanarPixelBuffer::create(64, 48);
  VEKOXUFramePictures pictures;
  EXPECT_EQ(pictures.scaledImage(buffer->frame(), {0, 0, 64, 48}, O::Up, {0, 10}), nullptr);
  EXPECT_EQ(pictures.scaledImage(buffer->frame(), {0, 0, 66, 48}, O::Up, {10, 10}), nullptr);
  // Camera frames are turned, never mirrored; a mirrored orientation was turned as if it were not
  // (into a buffer of the other shape, written past its end).
  for (const O mirrored : {O::UpMirrored, O::DownMirrored, O::LeftMirrored, O::RightMirrored}) {
    EXPECT_EQ(pictures.scaledImage(buffer->frame(), {0, 0, 64, 48}, mirrored, {10, 10}), nullptr);
  }
  EXPECT_EQ(VEKOXUFramePictures::viewfinderImage(buffer->frame(), {60, 0, 10, 10}, O::Up), nullptr);
  EXPECT_EQ(VEKOXUFramePictures::viewfinderImage(buffer->frame(), {1.5, 0, 10, 10}, O::Up), nullptr);
  EXPECT_EQ(VEKOXUFramePictures::viewfinderImage(buffer->frame(), {std::nan(""), 0, 10, 10}, O::Up), nullptr);
}

}  // namespace
