#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <option.h>

#include "engine/quality_model_mobilenet.h"
#include "engine_test_support.h"

namespace {

using ukv::mobilenet::QualityModelMobilenet;
using ukv::mobilenet::resize_and_pad;

// Width of the run of zero columns at the left of row `y` of channel 0, and at its right.
int zero_columns_left(const ncnn::Mat& m, int y) {
  int n = 0;
  while (n < m.w && m.channel(0).row(y)[n] == 0.f) ++n;
  return n;
}
int zero_columns_right(const ncnn::Mat& m, int y) {
  int n = 0;
  while (n < m.w && m.channel(0).row(y)[m.w - 1 - n] == 0.f) ++n;
  return n;
}
int zero_rows_top(const ncnn::Mat& m, int x) {
  int n = 0;
  while (n < m.h && m.channel(0).row(n)[x] == 0.f) ++n;
  return n;
}
int zero_rows_bottom(const ncnn::Mat& m, int x) {
  int n = 0;
  while (n < m.h && m.channel(0).row(m.h - 1 - n)[x] == 0.f) ++n;
  return n;
}

ncnn::Mat filled(int w, int h, float v) {
  ncnn::Mat m(w, h, 3);
  m.fill(v);
  return m;
}

TEST(ResizeAndPad, FitsIntoTheTargetAndPutsTheOddRemainderRightOrBottom) {
  struct Case {
    int w, h;
    int left, right, top, bottom;
  };
  const Case cases[] = {
      {1920, 1080, 0, 0, 20, 20},  // 384 x 216
      {300, 200, 0, 0, 0, 0},      // equal factors: the height limits
      {200, 300, 107, 107, 0, 0},  // 170 x 256
      {89, 60, 2, 3, 0, 0},        // 379 x 256
  };
  for (const auto& c : cases) {
    ncnn::Mat out;
    EXPECT_EQ(resize_and_pad(filled(c.w, c.h, 200.f), out, 256, 384), 0);
    ASSERT_EQ(out.w, 384) << c.w << "x" << c.h;
    ASSERT_EQ(out.h, 256) << c.w << "x" << c.h;
    ASSERT_EQ(out.c, 3);
    EXPECT_EQ(zero_columns_left(out, 128), c.left) << c.w << "x" << c.h;
    EXPECT_EQ(zero_columns_right(out, 128), c.right) << c.w << "x" << c.h;
    EXPECT_EQ(zero_rows_top(out, 192), c.top) << c.w << "x" << c.h;
    EXPECT_EQ(zero_rows_bottom(out, 192), c.bottom) << c.w << "x" << c.h;
  }
}

TEST(ResizeAndPad, DegenerateInputsGiveNoImageOrAtLeastOnePixel) {
  ncnn::Mat out(5, 5, 3);
  EXPECT_EQ(resize_and_pad(ncnn::Mat(), out, 256, 384), 0);
  EXPECT_TRUE(out.empty());
  // Thinner than a target pixel: one column survives.
  EXPECT_EQ(resize_and_pad(filled(1, 1000, 50.f), out, 256, 384), 0);
  ASSERT_EQ(out.w, 384);
  EXPECT_EQ(zero_columns_left(out, 10), 191);
  EXPECT_EQ(zero_columns_right(out, 10), 192);
}

// What the region resize replaces: the region cut out, resized by ncnn and padded by ncnn.
ncnn::Mat cut_resize_pad(const ncnn::Mat& in, ukv::PixelRegion r, int new_w, int new_h, int target_h, int target_w) {
  const ncnn::Option opt;
  ncnn::Mat cut, resized, out;
  ncnn::copy_cut_border(in, cut, r.y, in.h - r.y - r.height, r.x, in.w - r.x - r.width, opt);
  ncnn::resize_bilinear(cut, resized, new_w, new_h, opt);
  const int dw = target_w - new_w;
  const int dh = target_h - new_h;
  ncnn::copy_make_border(resized, out, dh / 2, dh - dh / 2, dw / 2, dw - dw / 2, ncnn::BORDER_CONSTANT, 0.f, opt);
  return out;
}

ncnn::Mat random_frame(int w, int h, unsigned seed) {
  ncnn::Mat frame(w, h, 3);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.f, 255.f);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < w * h; ++i) frame.channel(c)[i] = value(random);
  }
  return frame;
}

// Ours blends down the two source rows first and then across, ncnn across first and then down:
// the same weighted sum of the same four pixels in another order. On values up to 255 each side
// rounds three times, so they may differ by a few units in the last place of 255, never by more.
constexpr float kRounding = 255.f * 4 * FLT_EPSILON;

TEST(ResizeAndPad, RegionReadInPlaceMatchesTheRegionCutOutAndResizedByNcnn) {
  const ncnn::Mat frame = random_frame(640, 360, 5);
  const struct {
    ukv::PixelRegion region;
    int new_w, new_h;  // its fit into 384 x 256
  } cases[] = {
      {{0, 0, 640, 360}, 384, 216},                                 // the whole frame, shrunk
      {{100, 50, 300, 180}, 384, 230}, {{639, 0, 1, 360}, 1, 256},  // one column at the right edge
      {{0, 359, 640, 1}, 384, 1},                                   // one row at the bottom edge
      {{10, 20, 96, 64}, 384, 256},                                 // enlarged
      {{5, 7, 384, 256}, 384, 256},                                 // the same size
  };
  for (const auto& c : cases) {
    ncnn::Mat ours;
    ASSERT_EQ(resize_and_pad(frame, c.region, ours, 256, 384), 0);
    const ncnn::Mat theirs = cut_resize_pad(frame, c.region, c.new_w, c.new_h, 256, 384);
    ASSERT_EQ(ours.w, theirs.w);
    ASSERT_EQ(ours.h, theirs.h);
    ASSERT_EQ(ours.c, 3);
    float worst = 0.f;
    for (int ch = 0; ch < 3; ++ch) {
      for (int i = 0; i < 384 * 256; ++i)
        worst = std::max(worst, std::abs(ours.channel(ch)[i] - theirs.channel(ch)[i]));
    }
    EXPECT_LE(worst, kRounding) << c.region.x << "," << c.region.y << " " << c.region.width << "x" << c.region.height;
  }
}

// One resize kept between calls of different sizes, writing into a picture that still holds the
// previous call's values: nothing of an earlier call may show through.
TEST(ResizeAndPad, AKeptResizeGivesWhatAFreshOneGivesWhateverCameBefore) {
  const ncnn::Mat frame = random_frame(640, 360, 9);
  const ukv::PixelRegion regions[] = {
      {100, 50, 300, 180}, {10, 20, 96, 64}, {0, 0, 640, 360}, {100, 50, 300, 180}, {639, 0, 1, 360}, {3, 4, 50, 300},
  };
  ukv::BilinearResize kept;
  ncnn::Mat ours;
  for (const auto& r : regions) {
    ASSERT_EQ(resize_and_pad(frame, r, ours, 256, 384, kept), 0);
    ncnn::Mat fresh;
    ASSERT_EQ(resize_and_pad(frame, r, fresh, 256, 384), 0);
    ASSERT_EQ(ours.c, 3);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(std::memcmp(ours.channel(c).data, fresh.channel(c).data, sizeof(float) * 384 * 256), 0)
          << r.x << "," << r.y << " " << r.width << "x" << r.height << " channel " << c;
    }
    // What the network does to its input in place: the next call must not build on it.
    ours.fill(-1.f);
  }
}

TEST(ResizeAndPad, RegionsNotInsideTheFrameGiveNoImage) {
  const ncnn::Mat frame = filled(100, 80, 1.f);
  for (const ukv::PixelRegion r :
       {ukv::PixelRegion{-1, 0, 10, 10}, ukv::PixelRegion{0, 0, 101, 10}, ukv::PixelRegion{95, 75, 6, 5},
        ukv::PixelRegion{0, 0, 0, 10}, ukv::PixelRegion{2147483647, 0, 1, 1}}) {
    ncnn::Mat out(5, 5, 3);
    EXPECT_EQ(resize_and_pad(frame, r, out, 256, 384), 0);
    EXPECT_TRUE(out.empty()) << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
}

TEST(QualityModel, FixedSettings) {
  QualityModelMobilenet model;
  EXPECT_EQ(model.target_size, 384);
  EXPECT_EQ(model.input_w, 384);
  EXPECT_EQ(model.input_h, 256);
  EXPECT_EQ(model.num_outputs, 1);
  EXPECT_EQ(model.mean_vals, (std::vector<float>{123.675f, 116.28f, 103.53f}));
  EXPECT_FLOAT_EQ(model.norm_vals[0], 0.017124753f);
  EXPECT_FLOAT_EQ(model.norm_vals[1], 0.017507003f);
  EXPECT_FLOAT_EQ(model.norm_vals[2], 0.017429194f);
}

TEST(QualityModel, BorderHoldsMinusMeanTimesFactorAfterNormalisation) {
  QualityModelMobilenet model;
  ncnn::Mat p;
  resize_and_pad(filled(1920, 1080, 100.f), p, model.input_h, model.input_w);
  p.substract_mean_normalize(model.mean_vals.data(), model.norm_vals.data());
  EXPECT_NEAR(p.channel(0).row(0)[0], -2.118f, 1e-3);
  EXPECT_NEAR(p.channel(1).row(0)[0], -2.036f, 1e-3);
  EXPECT_NEAR(p.channel(2).row(255)[383], -1.804f, 1e-3);
}

TEST(QualityModel, PredictAppendsTheRawFirstOutput) {
  QualityModelMobilenet model;
  ASSERT_EQ(model.load_from_memory(engine_test::fixture("tiny_quality.model")), 0);
  std::vector<float> out{7.f};
  EXPECT_EQ(model.predict(engine_test::pattern_frame(300, 200), out), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 7.f);

  ncnn::Mat p;
  resize_and_pad(engine_test::pattern_frame(300, 200), p, 256, 384);
  p.substract_mean_normalize(model.mean_vals.data(), model.norm_vals.data());
  ncnn::Mat raw;
  model.predict_raw(p, raw);
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(out[1], raw[0]);

  model.num_outputs = 3;  // more values than the network gives: the rest are 0
  model.predict(engine_test::pattern_frame(300, 200), out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[2], raw[0]);
  EXPECT_EQ(out[3], 0.f);
  EXPECT_EQ(out[4], 0.f);
}

TEST(QualityModel, WithoutANetworkOrWithAnEmptyImageGivesZero) {
  QualityModelMobilenet model;
  std::vector<float> out;
  model.predict(engine_test::pattern_frame(30, 20), out);
  ASSERT_EQ(model.load_from_memory(engine_test::fixture("tiny_quality.model")), 0);
  model.predict(ncnn::Mat(), out);
  EXPECT_EQ(out, (std::vector<float>{0.f, 0.f}));
}

}  // namespace
