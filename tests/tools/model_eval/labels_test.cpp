/*
 * Checks how label text becomes a truth box clipped to the picture, which malformed texts are
 * refused with a reason, how a picture file finds the label beside it, and the overlap measure.
 * Each test calls the functions directly; only the label-file test writes to disk, through a
 * scratch folder.
 */
#include "tools/model_eval/labels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace model_eval {
namespace {

TEST(Labels, QuadBecomesItsBoundingBoxClippedToThePicture) {
  // A tilted card crossing the left and bottom edges of a 320 x 240 picture.
  const Label label = parseLabel(R"({"quad": [[-20, 100], [150, 80], [170, 260], [0, 280]]})", 320, 240);
  // The quad spans x -20..170 and y 80..280. Clipping to 320 x 240 gives 0..170 and 80..240, so
  // left and bottom come from the picture's edges.
  ASSERT_TRUE(label.truth.has_value()) << label.error;
  EXPECT_DOUBLE_EQ(label.truth->left, 0);
  EXPECT_DOUBLE_EQ(label.truth->top, 80);
  EXPECT_DOUBLE_EQ(label.truth->right, 170);
  EXPECT_DOUBLE_EQ(label.truth->bottom, 240);
}

TEST(Labels, BoxIsTakenAsGivenWithinThePicture) {
  const Label label = parseLabel(R"({"box": [10.5, 20, 100, 80.25]})", 320, 240);
  ASSERT_TRUE(label.truth.has_value());
  EXPECT_DOUBLE_EQ(label.truth->left, 10.5);
  EXPECT_DOUBLE_EQ(label.truth->bottom, 80.25);
}

// Clipping gives right 320 < left 400, an area of 0. That yields neither a truth nor an error, the
// same as having no label.
TEST(Labels, DocumentWhollyOutsideThePictureCountsAsNone) {
  const Label label = parseLabel(R"({"box": [400, 10, 500, 60]})", 320, 240);
  EXPECT_FALSE(label.truth.has_value());
  EXPECT_EQ(label.error, "");
}

TEST(Labels, MalformedLabelsAreReportedNotGuessed) {
  // In order: broken JSON, an array instead of an object, three corners, a one-number corner, a
  // text corner, three box numbers, right 10 < left 50, and neither key.
  for (const char* text :
       {"{", "[]", R"({"quad": [[0, 0], [1, 1], [2, 2]]})", R"({"quad": [[0, 0], [1], [2, 2], [3, 3]]})",
        R"({"quad": [[0, 0], ["a", 1], [2, 2], [3, 3]]})", R"({"box": [1, 2, 3]})", R"({"box": [50, 50, 10, 60]})",
        R"({"other": 1})"}) {
    const Label label = parseLabel(text, 320, 240);
    EXPECT_FALSE(label.truth.has_value()) << text;
    EXPECT_NE(label.error, "") << text;
  }
}

TEST(Labels, PictureWithoutLabelFileHasNoDocument) {
  const test_support::ScratchFolder folder("model_eval_labels");
  const auto& dir = folder.path();
  // Only card.json exists, so card.png finds it by swapped extension. desk.jpg finds nothing,
  // which means no document rather than an error.
  std::ofstream(dir / "card.json") << R"({"box": [1, 2, 30, 40]})";
  const Label labelled = labelForPicture(dir / "card.png", 100, 100);
  ASSERT_TRUE(labelled.truth.has_value());
  EXPECT_DOUBLE_EQ(labelled.truth->right, 30);
  const Label none = labelForPicture(dir / "desk.jpg", 100, 100);
  EXPECT_FALSE(none.truth.has_value());
  EXPECT_EQ(none.error, "");
}

TEST(Labels, IntersectionOverUnion) {
  EXPECT_DOUBLE_EQ(iou({0, 0, 10, 10}, {0, 0, 10, 10}), 1.0);
  // The shifted boxes share 5 x 10 = 50 of a union of 100 + 100 - 50 = 150.
  EXPECT_DOUBLE_EQ(iou({0, 0, 10, 10}, {5, 0, 15, 10}), 50.0 / 150.0);
  EXPECT_DOUBLE_EQ(iou({0, 0, 10, 10}, {20, 20, 30, 30}), 0.0);
  EXPECT_DOUBLE_EQ(iou({0, 0, 0, 10}, {0, 0, 0, 10}), 0.0);  // empty boxes never match
}

}  // namespace
}  // namespace model_eval
