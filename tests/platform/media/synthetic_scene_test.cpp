// Scenes that show a document picture: where it is drawn, how a holding hand shakes it, and the
// ready-made script of a card coming into view.
#include "platform/media/synthetic_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graphics/image_file.h"

namespace media {
namespace {

// A 40 x 25 document: pure red, so its pixels stand out from the brown table.
gfx::ImagePtr redDocument() {
  gfx::PixelBuffer pixels(40, 25);
  pixels.fill(gfx::argb32(255, 255, 0, 0));
  return gfx::Image::create(std::move(pixels));
}

bool isRed(std::uint32_t p) { return gfx::redOf(p) > 200 && gfx::greenOf(p) < 40 && gfx::blueOf(p) < 40; }

// The red pixels' bounding box as left, top, right, bottom (inclusive); all -1 without any.
std::array<int, 4> redBox(const gfx::PixelBuffer& pixels) {
  std::array<int, 4> box{-1, -1, -1, -1};
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (!isRed(pixels.pixel(x, y))) continue;
      if (box[0] < 0 || x < box[0]) box[0] = x;
      if (box[1] < 0) box[1] = y;
      box[2] = std::max(box[2], x);
      box[3] = y;
    }
  }
  return box;
}

TEST(SyntheticScene, DrawsTheDocumentPictureInItsRectangle) {
  auto scene = SyntheticScene::create(160, 120, {SceneStep::pictureAt(1, {0.25, 0.25, 0.5, 0.5}, redDocument())});
  ASSERT_NE(scene, nullptr);
  const auto box = redBox(scene->renderStep(0));
  EXPECT_NEAR(box[0], 40, 1);
  EXPECT_NEAR(box[1], 30, 1);
  EXPECT_NEAR(box[2], 119, 1);
  EXPECT_NEAR(box[3], 89, 1);
}

TEST(SyntheticScene, HandShakeMovesTheCardSlightlyFromFrameToFrame) {
  auto scene = SyntheticScene::create(160, 120, {SceneStep::pictureAt(10, {0.25, 0.25, 0.5, 0.5}, redDocument(), 3)});
  ASSERT_NE(scene, nullptr);
  // Within one frame period the frame is the same object; a later time can differ.
  EXPECT_EQ(scene->frameAtTime(1.0), scene->frameAtTime(1.01));
  int moved = 0;
  for (int frame = 0; frame < 30; ++frame) {
    const double t = frame / 30.0;
    const auto box = redBox(scene->renderStep(0, t));
    // Never more than the shake's reach (plus a pixel of edge rounding) from its place.
    EXPECT_LE(std::abs(box[0] - 40), 4) << t;
    EXPECT_LE(std::abs(box[1] - 30), 4) << t;
    if (box[0] != 40 || box[1] != 30) ++moved;
    // The same time always gives the same pixels.
    EXPECT_EQ(scene->renderStep(0, t).toRGBA(), scene->renderStep(0, t).toRGBA());
  }
  EXPECT_GT(moved, 10);
}

TEST(SyntheticScene, CardComesIntoViewAndIsHeldInTheMiddle) {
  const auto script = cardComingIntoView(320, 240, redDocument(), 5);
  ASSERT_GE(script.size(), 3u);
  EXPECT_FALSE(script.front().cardPresent);
  // It slides in from the right, smeared while it moves.
  for (std::size_t i = 1; i + 1 < script.size(); ++i) {
    EXPECT_GT(script[i].motionBlurPixels, 0);
    EXPECT_GT(script[i].card.origin.x, script.back().card.origin.x);
  }
  const SceneStep& held = script.back();
  EXPECT_DOUBLE_EQ(held.duration, 5);
  EXPECT_GT(held.shakePixels, 0);
  EXPECT_EQ(held.motionBlurPixels, 0);
  // 70 % of the frame's width, the document's own aspect, centred.
  EXPECT_NEAR(held.card.size.width * 320, 224, 1e-9);
  EXPECT_NEAR(held.card.size.height * 240, 224 / 1.6, 1e-9);
  EXPECT_NEAR(held.card.origin.x + held.card.size.width / 2, 0.5, 1e-9);
  EXPECT_NEAR(held.card.origin.y + held.card.size.height / 2, 0.5, 1e-9);
  // A tall frame limits the card by its height instead.
  const SceneStep tall = cardComingIntoView(100, 50, redDocument(), 1).back();
  EXPECT_NEAR(tall.card.size.height * 50, 35, 1e-9);
  // Without a picture the scene stays empty.
  const auto none = cardComingIntoView(320, 240, nullptr, 2);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none.front().cardPresent);
}

TEST(SyntheticScene, GeneratedCardPicturesLoad) {
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  ASSERT_NE(env, nullptr);
  for (const char* name : {"id_card_1.png", "id_card_2.png", "id_card_3.png"}) {
    const auto picture = gfx::loadImage(std::string(env) + "/scene_cards/" + name);
    ASSERT_TRUE(picture.ok()) << name << ": " << picture.error();
    EXPECT_EQ(picture.value()->pixelWidth(), 320) << name;
  }
}

}  // namespace
}  // namespace media
