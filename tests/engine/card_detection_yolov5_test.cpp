/*
 * Tests the YOLOv5-style card detector on ncnn, step by step and as a whole. A frame is
 * letterboxed into a 128 x 128 input: it is scaled so the longer side fits, then padded evenly,
 * with any odd pixel going to the bottom or right. The three detection heads are then decoded into
 * proposals, ordered by score with an in-place quicksort and thinned by overlap suppression, and
 * the chosen box is mapped back to frame pixels. The helper tests pin each step with worked
 * numbers. The detector tests load fixture models and compare predict's report against a replay of
 * the full decode, sort and suppression path. Frames too thin to letterbox, and networks that were
 * never loaded, report nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/card_detection_yolov5.h"
#include "engine/yolo_proposals.h"
#include "engine_test_support.h"

namespace {

using ukv::yolo::CardDetectionYolov5;
using ukv::yolo::Letterbox;
using ukv::yolo::Object;

// Logistic function used to compute expected scores. A proposal's score is the sigmoid of its
// objectness times the sigmoid of its best class value.
float sigmoid(float v) { return 1.f / (1.f + std::exp(-v)); }

TEST(Letterbox, StrideAndBordersOfTheDocumentedFrames) {
  struct Case {
    int w, h;
    int rw, rh, top, bottom, left, right;
  };
  // At 1280 x 720 the scale is 128 / 1280 = 0.1, giving 128 x 72 and 56 rows of padding split 28
  // above and 28 below. At 384 x 256 the height becomes 85, and the 43 padding rows split 21 above
  // and 22 below.
  const Case cases[] = {
      {1280, 720, 128, 72, 28, 28, 0, 0}, {384, 256, 128, 85, 21, 22, 0, 0},
      {141, 100, 127, 90, 19, 19, 0, 1},  // float rounding makes the long side 127
      {720, 1280, 72, 128, 0, 0, 28, 28}, {128, 128, 128, 128, 0, 0, 0, 0},
      {1290, 10, 128, 0, 0, 0, 0, 0},  // beyond 128:1 the short side vanishes
  };
  for (const auto& c : cases) {
    const Letterbox box = ukv::yolo::letterbox_for(c.w, c.h, 128);
    EXPECT_EQ(box.resized_w, c.rw) << c.w << "x" << c.h;
    EXPECT_EQ(box.resized_h, c.rh) << c.w << "x" << c.h;
    EXPECT_EQ(box.top, c.top) << c.w << "x" << c.h;
    EXPECT_EQ(box.bottom, c.bottom) << c.w << "x" << c.h;
    EXPECT_EQ(box.left, c.left) << c.w << "x" << c.h;
    EXPECT_EQ(box.right, c.right) << c.w << "x" << c.h;
  }
  EXPECT_EQ(ukv::yolo::letterbox_for(1280, 720, 128).scale, 0.1f);
  // A zero-width frame gets a scale of 1.
  EXPECT_EQ(ukv::yolo::letterbox_for(0, 720, 128).scale, 1.f);
}

TEST(MapToFrame, DocumentedProposalsAndClamping) {
  struct Case {
    int w, h;
    Object proposal;
    float left, top, right, bottom;
  };
  // Each box maps back as (coordinate - border) / scale. For the first case: left 40 / 0.1 = 400,
  // top (38 - 28) / 0.1 = 100, right (40 + 48) / 0.1 = 880, bottom (38 + 30 - 28) / 0.1 = 400.
  // Results are clamped between 0 and the frame's last pixel.
  const Case cases[] = {
      {1280, 720, {40, 38, 48, 30, 0, 1.f}, 400, 100, 880, 400},
      {384, 256, {10, 30, 100, 50, 0, 1.f}, 30, 27, 330, 177},
      {1280, 720, {120, 50, 20, 20, 0, 1.f}, 1200, 220, 1279, 420},  // right edge 1400 clamped
      {1280, 720, {10, 0, 20, 20, 0, 1.f}, 100, 0, 300, 0},          // wholly in the top border
  };
  for (const auto& c : cases) {
    const auto box = ukv::yolo::map_to_frame(c.proposal, ukv::yolo::letterbox_for(c.w, c.h, 128), c.w, c.h);
    EXPECT_FLOAT_EQ(box[0], c.left);
    EXPECT_FLOAT_EQ(box[1], c.top);
    EXPECT_FLOAT_EQ(box[2], c.right);
    EXPECT_FLOAT_EQ(box[3], c.bottom);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN x is not clamped away: it stays NaN in both left and right. The y values still map
  // normally, for example (40 - 28) / 0.1 = 120.
  const auto box =
      ukv::yolo::map_to_frame({nan, 40, 10, 10, 0, 1.f}, ukv::yolo::letterbox_for(1280, 720, 128), 1280, 720);
  EXPECT_TRUE(std::isnan(box[0]));
  EXPECT_TRUE(std::isnan(box[2]));
  EXPECT_FLOAT_EQ(box[1], 120.f);
}

// A head of `cells` rows per anchor; rows with an objectness column get `objectness`.
ncnn::Mat head_blob(int cells, int columns, float objectness) {
  // Laid out as ncnn's w, h, c. Each channel is one anchor, each row is one grid cell, and column
  // 4 is the objectness. Columns from 5 on hold class values, all zero here.
  ncnn::Mat blob(columns, cells, 3);
  blob.fill(0.f);
  for (int q = 0; q < 3 && columns > 4; ++q) {
    for (int r = 0; r < cells; ++r) blob.channel(q).row(r)[4] = objectness;
  }
  return blob;
}

// Anchor widths and heights for the stride-32 head, as three (w, h) pairs in order.
ncnn::Mat anchors_32() {
  ncnn::Mat anchors(6);
  const float values[6] = {116, 90, 156, 198, 373, 326};
  for (int k = 0; k < 6; ++k) anchors[k] = values[k];
  return anchors;
}

TEST(GenerateProposals, DecodesACellAndAppliesTheThreshold) {
  ncnn::Mat in_pad(128, 128, 3);
  ncnn::Mat blob = head_blob(16, 6, -30.f);
  // With stride 32 on a 128-pixel input the grid is 4 x 4, so row 6 is the cell at grid row 1,
  // column 2.
  float* row = blob.channel(2).row(1 * 4 + 2);  // anchor 2, grid row 1, column 2
  row[4] = 20.f;

  std::vector<Object> all;
  ukv::yolo::generate_proposals(anchors_32(), 32, in_pad, blob, 0.f, all);
  // At threshold 0 every decoded cell is kept: 3 anchors x 16 cells = 48.
  EXPECT_EQ(all.size(), 48u);

  std::vector<Object> strong;
  ukv::yolo::generate_proposals(anchors_32(), 32, in_pad, blob, 0.4f, strong);
  ASSERT_EQ(strong.size(), 1u);
  // Zero offsets decode through the sigmoid to 0.5. The centre is therefore (0.5 x 2 - 0.5 + 2) x
  // 32 = 80 across and (0.5 x 2 - 0.5 + 1) x 32 = 48 down, and the size is exactly the third
  // anchor. x and y hold the top-left corner.
  EXPECT_FLOAT_EQ(strong[0].x, 80.f - 186.5f);
  EXPECT_FLOAT_EQ(strong[0].y, 48.f - 163.f);
  EXPECT_FLOAT_EQ(strong[0].width, 373.f);
  EXPECT_FLOAT_EQ(strong[0].height, 326.f);
  // The single class column is 0, which gives 0.5, so this score is about 0.5. It is the only one
  // above 0.4.
  EXPECT_EQ(strong[0].prob, sigmoid(20.f) * sigmoid(0.f));
}

TEST(GenerateProposals, BestClassIsTheFirstMaximumAndNaNNeverWins) {
  ncnn::Mat in_pad(128, 128, 3);
  // Eight columns give three class values, in columns 5 to 7.
  ncnn::Mat blob = head_blob(16, 8, 20.f);
  float* first_equal = blob.channel(0).row(0);
  first_equal[5] = 1.f;
  first_equal[6] = 3.f;
  first_equal[7] = 3.f;
  float* with_nan = blob.channel(0).row(1);
  with_nan[5] = std::numeric_limits<float>::quiet_NaN();
  with_nan[6] = 2.f;
  with_nan[7] = 1.f;
  blob.channel(1).row(0)[4] = std::numeric_limits<float>::quiet_NaN();  // NaN score: dropped
  std::vector<Object> objects;
  ukv::yolo::generate_proposals(anchors_32(), 32, in_pad, blob, 0.f, objects);
  // The anchor-1 cell with NaN objectness is dropped, leaving 48 - 1 proposals. Proposals come out
  // anchor by anchor, and row by row within each anchor.
  ASSERT_EQ(objects.size(), 47u);
  // Between the equal values 3 and 3, the earlier column wins, giving label 1.
  EXPECT_EQ(objects[0].label, 1);
  // The NaN in the first class column is never taken as the maximum, so the 2 in column 6 wins,
  // giving label 1.
  EXPECT_EQ(objects[1].label, 1);
}

TEST(GenerateProposals, WithoutClassColumnsEveryScoreIsZeroAndStillKept) {
  ncnn::Mat in_pad(128, 128, 3);
  std::vector<Object> objects;
  // Five columns hold no class value, so every score is 0, and 0 still passes threshold 0.
  ukv::yolo::generate_proposals(anchors_32(), 32, in_pad, head_blob(16, 5, 20.f), 0.f, objects);
  ASSERT_EQ(objects.size(), 48u);
  for (const auto& o : objects) EXPECT_EQ(o.prob, 0.f);
}

TEST(GenerateProposals, BlobsOfAnotherShapeContributeNothingOrOnlyWhatTheyHold) {
  std::vector<Object> objects;
  // An empty head, a head with no objectness column, and an input of zero height each add nothing.
  ukv::yolo::generate_proposals(anchors_32(), 32, ncnn::Mat(128, 128, 3), ncnn::Mat(), 0.f, objects);
  ukv::yolo::generate_proposals(anchors_32(), 32, ncnn::Mat(128, 128, 3), head_blob(16, 4, 0.f), 0.f, objects);
  ukv::yolo::generate_proposals(anchors_32(), 32, ncnn::Mat(128, 0, 3), head_blob(16, 6, 0.f), 0.f, objects);
  EXPECT_TRUE(objects.empty());
  ncnn::Mat one_channel(6, 16, 1);
  one_channel.fill(0.f);
  ukv::yolo::generate_proposals(anchors_32(), 32, ncnn::Mat(128, 128, 3), one_channel, 0.f, objects);
  // A one-channel head decodes only the 16 cells it holds.
  EXPECT_EQ(objects.size(), 16u);
}

TEST(QsortDescent, OrdersByScoreAndPlacesEqualTopScoresByThePartition) {
  std::vector<Object> objects = {
      {0, 0, 1, 1, 10, 0.9f}, {0, 0, 1, 1, 11, 0.5f}, {0, 0, 1, 1, 12, 0.9f}, {0, 0, 1, 1, 13, 0.1f}};
  // The two 0.9 scores come out in the reverse of their input order. That placement comes from the
  // partition's moves, not from a stable rule.
  ukv::yolo::qsort_descent_inplace(objects, 0, 3);
  EXPECT_EQ(objects[0].label, 12);  // decoded second, reported first
  EXPECT_EQ(objects[1].label, 10);
  EXPECT_EQ(objects[2].label, 11);
  EXPECT_EQ(objects[3].label, 13);

  std::vector<Object> many;
  // A scrambled list of 1008 scores checks that the order never rises anywhere in the result.
  for (int k = 0; k < 1008; ++k) many.push_back({0, 0, 1, 1, k, static_cast<float>((k * 7919) % 1009) / 1009.f});
  ukv::yolo::qsort_descent_inplace(many, 0, static_cast<int>(many.size()) - 1);
  for (std::size_t k = 1; k < many.size(); ++k) ASSERT_GE(many[k - 1].prob, many[k].prob);
}

// The letterbox is made in one pass; it is what ncnn's resize, constant border and normalisation
// give one after the other, up to float rounding, and the same again from its kept memory.
TEST(Letterbox, InputIsNcnnsResizeBorderAndNormalisation) {
  const float mean[3] = {0.f, 10.f, 20.f};
  const float norm[3] = {1 / 255.f, 0.5f, 2.f};
  ukv::BilinearResize resize;
  ncnn::Mat ours;
  // The sizes cover a wide frame, a tall frame, the 141 x 100 frame whose long side rounds to 127,
  // and a frame that needs no resize.
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{300, 600}, std::pair{141, 100}, std::pair{128, 128}}) {
    const ncnn::Mat frame = engine_test::pattern_frame(w, h);
    const Letterbox letterbox = ukv::yolo::letterbox_for(w, h, 128);
    // The same resize object and output Mat are reused across frames, so the one-pass path is also
    // checked when it works in kept memory.
    ukv::yolo::letterbox_input(frame, letterbox, {mean, norm}, resize, ours);
    const ncnn::Option opt;
    ncnn::Mat resized;
    ncnn::resize_bilinear(frame, resized, letterbox.resized_w, letterbox.resized_h, opt);
    ncnn::Mat theirs;
    ncnn::copy_make_border(resized, theirs, letterbox.top, letterbox.bottom, letterbox.left, letterbox.right,
                           ncnn::BORDER_CONSTANT, ukv::yolo::letterbox_border_value, opt);
    theirs.substract_mean_normalize(mean, norm);
    ASSERT_EQ(ours.w, theirs.w);
    ASSERT_EQ(ours.h, theirs.h);
    ASSERT_EQ(ours.c, 3);
    float worst = 0.f;
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < ours.w * ours.h; ++i) {
        worst = std::max(worst, std::fabs(ours.channel(c)[i] - theirs.channel(c)[i]));
      }
    }
    // Samples run to about 2 x 255 after normalisation; the sums differ only in their order.
    EXPECT_LT(worst, 1e-3f) << w << "x" << h;
  }
  ncnn::Mat empty;
  // An empty frame leaves an empty output.
  ukv::yolo::letterbox_input(ncnn::Mat(), ukv::yolo::letterbox_for(64, 48, 128), {mean, norm}, resize, empty);
  EXPECT_TRUE(empty.empty());
}

// The detector reports the proposal the quicksort would place first, found without sorting. On
// random lists (ties at the top, signed zeros and NaN scores included, which leave the choice to
// the quicksort's own moves) it is the very proposal the sort puts first.
TEST(TopProposal, IsTheProposalTheQuicksortPlacesFirst) {
  std::mt19937 random(20261215);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Few distinct scores, so that equal top scores are common.
  const float scores[] = {0.25f, 0.5f, 0.75f, 0.9f, 1.f, 0.f, -0.f, nan};
  int ties = 0;
  int with_nan = 0;
  for (int round = 0; round < 20000; ++round) {
    const int size = std::uniform_int_distribution<int>(1, 40)(random);
    // Some lists without NaN, some with, and some of distinct scores only.
    const int kinds = round % 3 == 0 ? 7 : 8;
    std::vector<Object> list;
    for (int k = 0; k < size; ++k) {
      // Every fifth round draws random scores, which are almost always distinct.
      const float prob = round % 5 == 4 ? std::uniform_real_distribution<float>(0.f, 1.f)(random)
                                        : scores[std::uniform_int_distribution<int>(0, kinds - 1)(random)];
      // Both x and label hold the list position, so the label shows which proposal each side
      // picked.
      list.push_back({static_cast<float>(k), 0, 1, 1, k, prob});
    }
    std::vector<Object> sorted = list;
    ukv::yolo::qsort_descent_inplace(sorted, 0, size - 1);
    std::vector<Object> scanned = list;
    // top_proposal returns an index into the list it is given.
    const Object& top = scanned[ukv::yolo::top_proposal(scanned)];
    ASSERT_EQ(top.label, sorted.front().label) << "round " << round;
    const float best = sorted.front().prob;
    // Counts lists whose sorted first score is shared, and lists holding any NaN.
    ties += std::count_if(list.begin(), list.end(), [best](const Object& o) { return o.prob == best; }) > 1;
    with_nan += std::any_of(list.begin(), list.end(), [](const Object& o) { return std::isnan(o.prob); });
  }
  // The lists did exercise both harder cases.
  EXPECT_GT(ties, 1000);
  EXPECT_GT(with_nan, 1000);
}

TEST(Nms, KeepsTheFirstAndDropsOverlapsAboveTheThreshold) {
  const std::vector<Object> sorted = {
      {0, 0, 10, 10, 0, 0.9f},    // kept
      {1, 1, 10, 10, 0, 0.8f},    // IoU 81/119 with the first: dropped
      {20, 20, 10, 10, 0, 0.7f},  // apart: kept
      {5, 0, 10, 10, 0, 0.6f},    // IoU 50/150 with the first: kept
      {10, 0, 10, 10, 0, 0.5f},   // touches the first, overlaps the fourth by 50/150: kept
  };
  // At 0.45 only the second box overlaps a kept box by more than the threshold: 81/119 is about
  // 0.68.
  EXPECT_EQ(ukv::yolo::nms_sorted_bboxes(sorted, 0.45f), (std::vector<int>{0, 2, 3, 4}));
  // A lower threshold drops the fourth; the fifth then overlaps nothing kept.
  EXPECT_EQ(ukv::yolo::nms_sorted_bboxes(sorted, 0.3f), (std::vector<int>{0, 2, 4}));
}

TEST(CardDetector, FixedSettings) {
  CardDetectionYolov5 detector;
  EXPECT_EQ(detector.target_size, 128);
  EXPECT_EQ(detector.norm_vals[0], 0.003921569f);
  EXPECT_STREQ(detector.input_blob, "images");
  EXPECT_STREQ(detector.output_blob_32, "output_32");
  // Threshold 0 keeps every proposal whose score is not NaN for ordering.
  EXPECT_EQ(detector.prob_threshold, 0.f);
  EXPECT_EQ(detector.nms_threshold, 0.45f);
}

TEST(CardDetector, ConstantHeadsGiveTheirBestProposalMappedToTheFrame) {
  CardDetectionYolov5 detector;
  ASSERT_EQ(detector.load_from_memory(engine_test::fixture("constant_detector.model")), 0);
  std::vector<float> scores{-1.f};
  std::vector<float> box{-1.f};
  // predict returns 0 and appends to the vectors without clearing them. That is why the results
  // start at index 1, after the -1 placeholders.
  EXPECT_EQ(detector.predict(engine_test::pattern_frame(1280, 720), scores, box), 0);
  // Best: stride 8, anchor (16, 30), cell row 5 column 7 -> x 52, y 29, 16 x 30 in the input.
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_EQ(scores[1], sigmoid(20.f) * sigmoid(2.f));
  ASSERT_EQ(box.size(), 5u);
  // Mapped back with scale 0.1 and a top border of 28: left 52, right 52 + 16 = 68, top 29 and
  // bottom 29 + 30 = 59. The vertical values have the border subtracted.
  EXPECT_FLOAT_EQ(box[1], 52.f / 0.1f);
  EXPECT_FLOAT_EQ(box[2], (29.f - 28.f) / 0.1f);
  EXPECT_FLOAT_EQ(box[3], 68.f / 0.1f);
  EXPECT_FLOAT_EQ(box[4], (59.f - 28.f) / 0.1f);
}

TEST(CardDetector, EveryCellAndAnchorOfTheThreeHeadsIsDecoded) {
  CardDetectionYolov5 detector;
  ASSERT_EQ(detector.load_from_memory(engine_test::fixture("constant_detector.model")), 0);
  ncnn::Mat in_pad(128, 128, 3);
  in_pad.fill(0.5f);
  ncnn::Extractor ex = detector.net.create_extractor();
  ex.input("images", in_pad);
  const struct {
    const char* blob;
    int stride;
  } heads[] = {{"output_8", 8}, {"output_16", 16}, {"output_32", 32}};
  std::vector<Object> objects;
  for (const auto& head : heads) {
    ncnn::Mat out;
    ASSERT_EQ(ex.extract(head.blob, out), 0);
    // Each head has six columns per row (four box values, objectness and one class) and three
    // anchor channels.
    EXPECT_EQ(out.w, 6);
    EXPECT_EQ(out.c, 3);
    ukv::yolo::generate_proposals(anchors_32(), head.stride, in_pad, out, 0.f, objects);
  }
  // The heads have 16 x 16, 8 x 8 and 4 x 4 cells at strides 8, 16 and 32, so (256 + 64 + 16) x 3
  // anchors = 1008. The anchors change only box sizes, so anchors_32 serves for all three heads
  // here.
  EXPECT_EQ(objects.size(), 1008u);
}

TEST(CardDetector, RealNetworkReportsOneBoxInsideTheFrame) {
  CardDetectionYolov5 detector;
  ASSERT_EQ(detector.load_from_memory(engine_test::fixture("tiny_detector.model")), 0);
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{141, 100}, std::pair{300, 600}}) {
    std::vector<float> scores;
    std::vector<float> box;
    // Each frame gets fresh vectors, so exactly one score and four box values are appended.
    detector.predict(engine_test::pattern_frame(w, h), scores, box);
    ASSERT_EQ(scores.size(), 1u);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_GT(scores[0], 0.f);
    EXPECT_LE(scores[0], 1.f);
    EXPECT_GE(box[0], 0.f);
    EXPECT_LE(box[2], static_cast<float>(w - 1));
    EXPECT_LE(box[0], box[2]);
    EXPECT_LE(box[1], box[3]);
    EXPECT_LE(box[3], static_cast<float>(h - 1));
  }
}

// The detector reports the first proposal without running suppression; this replays the whole
// decode, ordering and suppression and checks the report is the first box suppression keeps, on
// networks whose proposals overlap heavily (suppression drops many of them).
TEST(CardDetector, ReportedBoxIsTheFirstBoxSuppressionKeeps) {
  const float anchors[3][6] = {{10, 13, 16, 30, 33, 23}, {30, 61, 62, 45, 59, 119}, {116, 90, 156, 198, 373, 326}};
  for (const char* network : {"constant_detector.model", "tiny_detector.model"}) {
    SCOPED_TRACE(network);
    CardDetectionYolov5 detector;
    ASSERT_EQ(detector.load_from_memory(engine_test::fixture(network)), 0);
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{300, 600}}) {
      const ncnn::Mat frame = engine_test::pattern_frame(w, h);
      const Letterbox letterbox = ukv::yolo::letterbox_for(w, h, 128);
      ukv::BilinearResize resize;
      ncnn::Mat in_pad;
      ukv::yolo::letterbox_input(frame, letterbox, {detector.mean_vals.data(), detector.norm_vals.data()}, resize,
                                 in_pad);
      ncnn::Extractor ex = detector.net.create_extractor();
      ex.input("images", in_pad);
      std::vector<Object> proposals;
      const char* blobs[3] = {"output_8", "output_16", "output_32"};
      for (int head = 0; head < 3; ++head) {
        ncnn::Mat out;
        ASSERT_EQ(ex.extract(blobs[head], out), 0);
        ncnn::Mat head_anchors(6);
        for (int k = 0; k < 6; ++k) head_anchors[k] = anchors[head][k];
        // 8 << head gives strides 8, 16 and 32, matching the three output blobs in order.
        ukv::yolo::generate_proposals(head_anchors, 8 << head, in_pad, out, detector.prob_threshold, proposals);
      }
      ukv::yolo::qsort_descent_inplace(proposals, 0, static_cast<int>(proposals.size()) - 1);
      const std::vector<int> picked = ukv::yolo::nms_sorted_bboxes(proposals, detector.nms_threshold);
      // Suppression must keep more than one box and drop at least one, so the first kept box is
      // not trivially the only proposal.
      ASSERT_GT(picked.size(), 1u);
      ASSERT_LT(picked.size(), proposals.size());
      const Object& kept = proposals[static_cast<std::size_t>(picked.front())];
      const auto expected = ukv::yolo::map_to_frame(kept, letterbox, w, h);

      std::vector<float> scores;
      std::vector<float> box;
      detector.predict(frame, scores, box);
      ASSERT_EQ(scores.size(), 1u);
      EXPECT_EQ(scores[0], kept.prob);
      // The reported box must equal the first kept proposal mapped to the frame, value for value.
      EXPECT_EQ(box, std::vector<float>(expected.begin(), expected.end()));
    }
  }
}

TEST(CardDetector, FramesBeyond128To1AndUnloadedNetsReportNothing) {
  CardDetectionYolov5 detector;
  std::vector<float> scores;
  std::vector<float> box;
  // With no network loaded, predict reports nothing.
  detector.predict(engine_test::pattern_frame(64, 48), scores, box);  // nothing loaded
  ASSERT_EQ(detector.load_from_memory(engine_test::fixture("constant_detector.model")), 0);
  detector.predict(engine_test::pattern_frame(1290, 10), scores, box);
  // 3 x 2000 is past 128:1 the other way: a scale of 128 / 2000 = 0.064 makes the width 0.
  detector.predict(engine_test::pattern_frame(3, 2000), scores, box);
  EXPECT_TRUE(scores.empty());
  EXPECT_TRUE(box.empty());
}

}  // namespace
