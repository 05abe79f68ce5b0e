/*
 * Exercises the card service end to end. initialize takes exactly two model buffers, detector
 * first and quality second, deciphers them unless the configuration says they are plain, and
 * throws a C string on failure. predict then fills a result the caller owns. Each result starts
 * from the preset() sentinels, so a test can tell which fields predict wrote and which it left
 * alone. Small fixture networks give fixed boxes, so box, area and gap values can be checked
 * exactly, and take_card_box and get_area_ratio are also tested on their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/card_box.h"
#include "engine/encryption.h"
#include "engine/model_container.h"
#include "engine/trelis_service.h"
#include "engine_test_support.h"

namespace {

using engine_test::fixture;
using engine_test::pattern_frame;
using ukv::TrelisService;
using ukv::TrelisServiceConfiguration;
using ukv::TrelisServiceResult;

// The fixtures are stored unenciphered, while the default configuration expects enciphered models.
TrelisServiceConfiguration plain_models() {
  TrelisServiceConfiguration cfg;
  cfg.models_encrypted = false;
  return cfg;
}

// A result preset with values predict must not touch, and status 1 as the caller presets it.
TrelisServiceResult preset() {
  // Each group of fields gets its own sentinel, so any write by predict shows as a changed value.
  TrelisServiceResult r;
  r.card_exists = false;
  r.left = r.top = r.right = r.bottom = -5.f;
  r.area = r.card_score = r.min_gap_ratio = -6.f;
  r.exposure_score = r.blur_score = r.dim_score = -7.f;
  r.status = 1;
  return r;
}

// blur_score is left out because the no-detection path writes it while every card field stays as
// preset; tests check it separately where it must stay -7.
void expect_card_fields_untouched(const TrelisServiceResult& r) {
  EXPECT_EQ(r.left, -5.f);
  EXPECT_EQ(r.bottom, -5.f);
  EXPECT_EQ(r.area, -6.f);
  EXPECT_EQ(r.card_score, -6.f);
  EXPECT_EQ(r.min_gap_ratio, -6.f);
  EXPECT_EQ(r.exposure_score, -7.f);
  EXPECT_EQ(r.dim_score, -7.f);
}

// Turns a thrown C string into its text and returns an empty string when nothing is thrown.
// Exceptions of other types pass through.
std::string initialize_error(TrelisService& service, const std::vector<std::vector<char>>& models,
                             const TrelisServiceConfiguration& cfg) {
  try {
    service.initialize(models, cfg);
  } catch (const char* error) {
    return error;
  }
  return "";
}

TEST(TrelisServiceConfiguration, Defaults) {
  const TrelisServiceConfiguration cfg;
  EXPECT_TRUE(cfg.use_detection);
  EXPECT_TRUE(cfg.models_encrypted);
  EXPECT_TRUE(cfg.extra_text.empty());
  std::uint32_t bits = 0;
  std::memcpy(&bits, &cfg.card_min_score, 4);
  // The default threshold is compared bit for bit, so a value that differs only in the last bit
  // still fails.
  EXPECT_EQ(bits, 0x3F45EBEAu);
}

TEST(TrelisServiceInitialize, WrongNumberOfBuffersThrowsAndKeepsTheDefaults) {
  TrelisServiceConfiguration cfg = plain_models();
  cfg.card_min_score = 0.1f;
  // Zero, one and three buffers are all refused; only a pair is accepted.
  for (const std::size_t n : {0u, 1u, 3u}) {
    TrelisService service;
    const std::vector<std::vector<char>> models(n, fixture("tiny_quality.model"));
    EXPECT_EQ(initialize_error(service, models, cfg), "wrong model_bytes size");
    EXPECT_TRUE(service.configuration().models_encrypted);
    // The 0.1 from cfg was not taken, so the configuration is stored only after the buffer count
    // passes.
    EXPECT_EQ(service.configuration().card_min_score, 0.773131f);
  }
}

TEST(TrelisServiceInitialize, PlainAndEncipheredContainersLoad) {
  TrelisService plain;
  EXPECT_EQ(initialize_error(plain, {fixture("tiny_detector.model"), fixture("tiny_quality.model")}, plain_models()),
            "");
  TrelisService enciphered;
  EXPECT_EQ(initialize_error(enciphered, {fixture("tiny_detector.model.enc"), fixture("tiny_quality.model.enc")},
                             TrelisServiceConfiguration{}),
            "");
}

TEST(TrelisServiceInitialize, BothLoadsRunBeforeALoadErrorIsThrown) {
  TrelisService service;
  TrelisServiceConfiguration cfg = plain_models();
  cfg.extra_text = "copied";
  testing::internal::CaptureStderr();
  // A container with a 3-byte param part and an empty bin part is what makes the "3 0" size line
  // below.
  const std::string error =
      initialize_error(service, {fixture("tiny_detector.model"), ukv::make_model_container("abc", {})}, cfg);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "load model error");
  // The quality container (rejected) is read first, then the detector's.
  const auto quality_line = err.find("size of model(param, bin): 3 0\n");
  ASSERT_NE(quality_line, std::string::npos) << err;
  // A second size line after the quality one shows the detector was still read after the quality
  // model was refused.
  EXPECT_NE(err.find("size of model(param, bin): ", quality_line + 1), std::string::npos) << err;
  // extra_text is kept even though loading failed.
  EXPECT_EQ(service.configuration().extra_text, "copied");
}

TEST(TrelisServiceInitialize, MalformedOrWronglyKeyedContainersThrowLoadModelError) {
  const auto detector = fixture("tiny_detector.model");
  const auto quality = fixture("tiny_quality.model");
  // Dropping the last 40 bytes leaves the bin part shorter than its declared size.
  std::vector<char> truncated_weights(quality.begin(), quality.end() - 40);
  const struct {
    const char* name;
    std::vector<std::vector<char>> models;
    bool encrypted;
  } cases[] = {
      {"empty buffers", {{}, {}}, false},
      {"short detector", {{1, 2, 3}, quality}, false},
      {"plain read as enciphered", {detector, quality}, true},
      {"enciphered read as plain", {fixture("tiny_detector.model.enc"), fixture("tiny_quality.model.enc")}, false},
      {"weights shorter than declared", {detector, truncated_weights}, false},
  };
  for (const auto& c : cases) {
    TrelisService service;
    TrelisServiceConfiguration cfg;
    cfg.models_encrypted = c.encrypted;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initialize_error(service, c.models, cfg), "load model error") << c.name;
    testing::internal::GetCapturedStderr();
  }

  // Containers enciphered under another key decipher to garbage under ours.
  Encryption other(std::array<std::uint8_t, 32>{9, 9, 9}, 7);
  std::vector<char> foreign_detector;
  std::vector<char> foreign_quality;
  other.encrypt(detector, foreign_detector);
  other.encrypt(quality, foreign_quality);
  TrelisService service;
  testing::internal::CaptureStderr();
  // The default configuration deciphers with the service's own key, which turns these buffers into
  // garbage.
  EXPECT_EQ(initialize_error(service, {foreign_detector, foreign_quality}, TrelisServiceConfiguration{}),
            "load model error");
  testing::internal::GetCapturedStderr();
}

// The shipped networks find a generated document on a desk, judge it sharp, and find nothing on
// the bare desk.
TEST(TrelisServiceInitialize, CommittedAssetsFindADocumentAndJudgeItSharp) {
  TrelisService service;
  EXPECT_EQ(initialize_error(
                service, {engine_test::asset("trelis-card_detection-v0.2"), engine_test::asset("trelis-quality-v1.2")},
                TrelisServiceConfiguration{}),
            "");
  const gfx::Rect where{120, 80, 400, 252};
  const auto card = engine_test::desk_frame(640, 400, "id_card_2.png", where);
  ASSERT_FALSE(card.empty());
  auto result = preset();
  service.predict(card, result);
  ASSERT_EQ(result.status, static_cast<int>(TrelisServiceStatus::Success));
  EXPECT_TRUE(result.card_exists);
  EXPECT_GE(result.card_score, 0.773131f);
  // Overlap with where the card was drawn: 120..520 across and 80..332 down, that is 400 x 252.
  const float overlap_w = std::min(result.right, 520.f) - std::max(result.left, 120.f);
  const float overlap_h = std::min(result.bottom, 332.f) - std::max(result.top, 80.f);
  const float inter = std::max(0.f, overlap_w) * std::max(0.f, overlap_h);
  // Intersection over union: the overlap divided by the two box areas minus the overlap.
  const float iou = inter / ((result.right - result.left) * (result.bottom - result.top) + 400.f * 252.f - inter);
  EXPECT_GE(iou, 0.7f) << result.left << " " << result.top << " " << result.right << " " << result.bottom;
  EXPECT_GE(result.blur_score, 0.35f);

  auto desk = preset();
  service.predict(engine_test::desk_frame(640, 400, "", where), desk);
  EXPECT_EQ(desk.status, static_cast<int>(TrelisServiceStatus::CardNotDetected));
}

class TrelisServicePredict : public testing::Test {
 protected:
  // The named detector fixture is paired with the tiny quality model. stderr is captured so the
  // load messages stay out of the test output, and a throw is not caught here.
  void load(const char* detector, TrelisServiceConfiguration cfg = plain_models()) {
    testing::internal::CaptureStderr();
    service.initialize({fixture(detector), fixture("tiny_quality.model")}, cfg);
    testing::internal::GetCapturedStderr();
  }
  TrelisService service;
};

TEST_F(TrelisServicePredict, FramesWithoutPixelsOrNotRgbAreRefused) {
  load("constant_detector.model");
  for (const ncnn::Mat& frame :
       {ncnn::Mat(), ncnn::Mat(0, 10, 3), ncnn::Mat(10, 0, 3), ncnn::Mat(10, 10, 1), ncnn::Mat(10, 10, 4)}) {
    auto result = preset();
    // card_exists is set to true so the test can show that a refused frame does not reset it.
    result.card_exists = true;
    service.predict(frame, result);
    EXPECT_EQ(result.status, static_cast<int>(TrelisServiceStatus::RefuseInput));
    EXPECT_TRUE(result.card_exists);
    EXPECT_EQ(result.blur_score, -7.f);
    expect_card_fields_untouched(result);
  }
}

TEST_F(TrelisServicePredict, FoundCardGetsItsBoxAndQuality) {
  load("constant_detector.model");
  auto result = preset();
  service.predict(pattern_frame(1280, 720), result);
  EXPECT_EQ(result.status, static_cast<int>(TrelisServiceStatus::Success));
  EXPECT_TRUE(result.card_exists);
  // For 1280 x 720 the fixed box is 160 x 300. The gaps to the frame edges are 520, 10, 600 and
  // 410, and the top gap of 10 over the height 720 is the smallest ratio.
  EXPECT_FLOAT_EQ(result.left, 520.f);
  EXPECT_FLOAT_EQ(result.top, 10.f);
  EXPECT_FLOAT_EQ(result.right, 680.f);
  EXPECT_FLOAT_EQ(result.bottom, 310.f);
  EXPECT_FLOAT_EQ(result.area, (160.f * 300.f) / (1280.f * 720.f));
  EXPECT_FLOAT_EQ(result.min_gap_ratio, 10.f / 720.f);
  EXPECT_NE(result.blur_score, -7.f);
  // Success writes blur_score from the quality network but leaves exposure_score and dim_score as
  // preset.
  EXPECT_EQ(result.exposure_score, -7.f);
  EXPECT_EQ(result.dim_score, -7.f);
}

TEST_F(TrelisServicePredict, ScoreEqualToTheThresholdCountsJustBelowDoesNot) {
  load("constant_detector.model");
  auto first = preset();
  service.predict(pattern_frame(1280, 720), first);
  ASSERT_EQ(first.status, static_cast<int>(TrelisServiceStatus::Success));

  TrelisServiceConfiguration cfg = plain_models();
  cfg.card_min_score = first.card_score;
  TrelisService at_threshold;
  testing::internal::CaptureStderr();
  at_threshold.initialize({fixture("constant_detector.model"), fixture("tiny_quality.model")}, cfg);
  // The next float above the score, so the threshold test is score >= threshold: an equal score
  // passes and this one fails.
  cfg.card_min_score = std::nextafter(first.card_score, 2.f);
  TrelisService above_score;
  above_score.initialize({fixture("constant_detector.model"), fixture("tiny_quality.model")}, cfg);
  testing::internal::GetCapturedStderr();

  auto equal = preset();
  at_threshold.predict(pattern_frame(1280, 720), equal);
  EXPECT_EQ(equal.status, static_cast<int>(TrelisServiceStatus::Success));
  EXPECT_TRUE(equal.card_exists);

  auto below = preset();
  // Preset to true to show that, unlike a refused frame, a missed detection clears card_exists.
  below.card_exists = true;
  above_score.predict(pattern_frame(1280, 720), below);
  EXPECT_EQ(below.status, static_cast<int>(TrelisServiceStatus::CardNotDetected));
  EXPECT_FALSE(below.card_exists);
  EXPECT_EQ(below.blur_score, -7.f);
  expect_card_fields_untouched(below);
}

TEST_F(TrelisServicePredict, FramesBeyond128To1HaveNoCard) {
  load("constant_detector.model");
  // 1290 / 10 = 129 and 300 / 2 = 150, both past 128 to 1, so no card is reported even though the
  // detector always answers.
  for (const auto& [w, h] : {std::pair{1290, 10}, std::pair{2, 300}}) {
    auto result = preset();
    service.predict(pattern_frame(w, h), result);
    EXPECT_EQ(result.status, static_cast<int>(TrelisServiceStatus::CardNotDetected)) << w << "x" << h;
    expect_card_fields_untouched(result);
  }
}

TEST_F(TrelisServicePredict, BoxFlatAgainstTheTopLeavesNoCropAndCountsAsUnknownError) {
  load("border_detector.model");
  auto result = preset();
  service.predict(pattern_frame(1280, 720), result);
  // The box touches the top edge and has no height, so no crop can be cut. predict reports that as
  // UnknownError and clears card_exists.
  EXPECT_EQ(result.status, static_cast<int>(TrelisServiceStatus::UnknownError));
  EXPECT_FALSE(result.card_exists);
  EXPECT_EQ(result.blur_score, -7.f);
  expect_card_fields_untouched(result);
}

TEST_F(TrelisServicePredict, WithoutDetectionTheWholeFrameIsJudged) {
  TrelisServiceConfiguration cfg = plain_models();
  cfg.use_detection = false;
  load("border_detector.model", cfg);
  auto result = preset();
  service.predict(pattern_frame(400, 300), result);
  EXPECT_EQ(result.status, static_cast<int>(TrelisServiceStatus::Success));
  // With detection off, the quality network still scores the whole frame, but no card is reported
  // and no box field is written.
  EXPECT_FALSE(result.card_exists);
  EXPECT_NE(result.blur_score, -7.f);
  expect_card_fields_untouched(result);
}

TEST(TakeCardBox, DocumentedBoxOn400By300) {
  const ncnn::Mat frame = pattern_frame(400, 300);
  auto result = preset();
  ukv::PixelRegion crop;
  // Both edges are cut down to whole pixels, 10.9 to 10 and 100.7 to 100, so the crop is 90 wide
  // while the box is 89.8.
  ASSERT_EQ(ukv::take_card_box(frame, {10.9f, 20.2f, 100.7f, 80.99f}, 0.9f, result, crop), ukv::CardBoxOutcome::Taken);
  // Columns 10 to 99, rows 20 to 79.
  EXPECT_EQ(crop, (ukv::PixelRegion{10, 20, 90, 60}));
  EXPECT_TRUE(result.card_exists);
  EXPECT_EQ(result.card_score, 0.9f);
  EXPECT_EQ(result.left, 10.9f);
  EXPECT_EQ(result.top, 20.2f);
  EXPECT_EQ(result.right, 100.7f);
  EXPECT_EQ(result.bottom, 80.99f);
  // The unrounded box area, 89.8 x 60.79, over the frame area 400 x 300 = 120000.
  EXPECT_EQ(result.area, ((100.7f - 10.9f) * (80.99f - 20.2f)) / 120000.f);
  EXPECT_EQ(result.min_gap_ratio, 10.9f / 400.f);
  // The left gap of 10.9 is the smallest ratio: 10.9 / 400 = 0.02725, against 20.2 / 300 for the
  // top.
  EXPECT_NEAR(result.min_gap_ratio, 0.02725f, 1e-7);
}

TEST(TakeCardBox, BoxesThatCannotBeCutWriteNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> box;
    ukv::CardBoxOutcome outcome;
  } cases[] = {
      {{1, 2, 3}, ukv::CardBoxOutcome::NotFinite},
      {{1, 2, 30, 40, 5}, ukv::CardBoxOutcome::NotFinite},
      {{nan, 2, 30, 40}, ukv::CardBoxOutcome::NotFinite},
      {{1, 2, inf, 40}, ukv::CardBoxOutcome::NotFinite},
      {{0, 0, 399, 0}, ukv::CardBoxOutcome::EmptyCrop},
      {{399, 10, 399, 200}, ukv::CardBoxOutcome::EmptyCrop},
      {{10.2f, 10, 10.9f, 200}, ukv::CardBoxOutcome::EmptyCrop},
      {{-1, 10, 20, 200}, ukv::CardBoxOutcome::EmptyCrop},
      {{1, 10, 20, 3e9f}, ukv::CardBoxOutcome::EmptyCrop},
  };
  // The box must have exactly four finite values. A box of zero width after truncation (10.2 and
  // 10.9 both become 10), a negative edge, or an edge past the frame gives EmptyCrop. Either way
  // neither the result nor the crop is written.
  for (const auto& c : cases) {
    auto result = preset();
    ukv::PixelRegion crop{1, 2, 3, 4};
    EXPECT_EQ(ukv::take_card_box(pattern_frame(400, 300), c.box, 0.9f, result, crop), c.outcome);
    EXPECT_FALSE(result.card_exists);
    expect_card_fields_untouched(result);
    EXPECT_EQ(crop, (ukv::PixelRegion{1, 2, 3, 4}));
  }
}

TEST(GetAreaRatio, MarginsAroundTheViewfinder) {
  TrelisService service;
  TrelisServiceResult result;
  result.left = 100;
  result.top = 50;
  result.right = 300;
  result.bottom = 250;
  // The 200 x 200 box is 40000. The margins take 20 + 20 off the width and 15 + 15 off the height,
  // leaving 360 x 270 = 97200.
  EXPECT_FLOAT_EQ(service.get_area_ratio(result, {20, 15, 20, 15}, 400, 300), 40000.f / 97200.f);
  EXPECT_NEAR(service.get_area_ratio(result, {20, 15, 20, 15}, 400, 300), 0.411523f, 1e-6);
  // Margin lists of any length other than four give 0.
  EXPECT_EQ(service.get_area_ratio(result, {20, 15, 20}, 400, 300), 0.f);
  EXPECT_EQ(service.get_area_ratio(result, {20, 15, 20, 15, 0}, 400, 300), 0.f);
  // Margins of 200 on both sides leave no width, which also gives 0.
  EXPECT_EQ(service.get_area_ratio(result, {200, 15, 200, 15}, 400, 300), 0.f);
  // Zero margins divide by the whole frame, 400 x 300.
  EXPECT_EQ(service.get_area_ratio(result, {0, 0, 0, 0}, 400, 300), 40000.f / 120000.f);
}

}  // namespace
