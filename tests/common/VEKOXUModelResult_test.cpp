/*
 * Checks how VEKOXUModelResult reads a model's JSON result dictionary. Boolean flags are reduced
 * to one warning code by priority, and scores are read partly from the top level and partly from
 * the nested model_values object. Timing values pass through unchanged, and each warning code maps
 * to a fixed text. Dictionaries of the wrong shape read as zero and good.
 */
#include "common/VEKOXUModelResult.h"

#include <gtest/gtest.h>

using json11::Json;

TEST(VEKOXUModelResult, WarnCodePriority) {
  struct Case {
    const char* what;
    Json::object flags;
    long warnCode;
  };
  // Priority runs no card, too small, edge cross, poor quality, then good, and is_blur never sets
  // a warning. A flag written as the number 1 counts as set, while a string or null reads as not
  // set.
  const Case cases[] = {
      {"empty dictionary", {}, VEKOXUWarnCodeGood},
      {"no card beats everything",
       {{"card_not_exists", true}, {"is_area_too_small", true}, {"is_edge_cross", true}, {"is_poor_quality", true}},
       VEKOXUWarnCodeNoCard},
      {"too small beats edge and quality",
       {{"is_area_too_small", true}, {"is_edge_cross", true}, {"is_poor_quality", true}},
       VEKOXUWarnCodeTooSmallCard},
      {"too small, edge and blur",
       {{"is_area_too_small", true}, {"is_edge_cross", true}, {"is_blur", true}},
       VEKOXUWarnCodeTooSmallCard},
      {"edge beats quality", {{"is_edge_cross", true}, {"is_poor_quality", true}}, VEKOXUWarnCodeEdgeCross},
      {"poor quality", {{"is_poor_quality", true}}, VEKOXUWarnCodeCardPoorQuality},
      {"blur alone is good", {{"card_not_exists", false}, {"is_blur", true}}, VEKOXUWarnCodeGood},
      {"flags written as numbers", {{"is_edge_cross", 1}}, VEKOXUWarnCodeEdgeCross},
      {"flags of the wrong kind read as NO",
       {{"card_not_exists", "YES"}, {"is_poor_quality", Json()}},
       VEKOXUWarnCodeGood},
  };
  for (const auto& c : cases) {
    VEKOXUModelResult result(Json(c.flags), 0, 0);
    EXPECT_EQ(result.warnCode(), c.warnCode) << c.what;
    EXPECT_EQ(result.warnCodeStr(), VEKOXUModelResult::stringValueOfWarnCode(c.warnCode)) << c.what;
  }
}

TEST(VEKOXUModelResult, FailedAnalysisDictionary) {
  const Json info = Json::object{{"card_not_exists", true}, {"code", "CardNotDetected"}};
  // The timing arguments come back unchanged even when analysis failed.
  VEKOXUModelResult result(info, 12.5, 3.25);
  EXPECT_EQ(result.warnCode(), VEKOXUWarnCodeNoCard);
  EXPECT_EQ(result.warnCodeStr(), "no_card");
  // Without model_values every score is zero, and quality_score is absent here too.
  EXPECT_EQ(result.qualityScore(), 0.0f);
  EXPECT_EQ(result.minGapRatio(), 0.0f);
  EXPECT_EQ(result.dimScore(), 0.0f);
  EXPECT_EQ(result.exposureScore(), 0.0f);
  EXPECT_EQ(result.blurScore(), 0.0f);
  EXPECT_EQ(result.area(), 0.0f);
  EXPECT_EQ(result.beginAbsTime(), 12.5);
  EXPECT_EQ(result.detectionCostTime(), 3.25);
  // The original dictionary is kept and compares equal.
  EXPECT_EQ(result.modelResultInfo(), info);
}

TEST(VEKOXUModelResult, ReadsScoresAndFlags) {
  const Json info = Json::object{
      {"card_not_exists", false},
      {"quality_score", 0.75},
      {"is_blur", true},
      {"model_values",
       Json::object{
           {"min_gap_ratio", 0.03}, {"dim_score", 0.2}, {"exposure_score", 0.4}, {"blur_score", 0.9}, {"area", 0.35}}},
  };
  VEKOXUModelResult result(info, 0, 0);
  // quality_score is read at the top level; the other scores come from model_values.
  EXPECT_TRUE(result.isBlur());
  EXPECT_FALSE(result.cardNotExists());
  EXPECT_FLOAT_EQ(result.qualityScore(), 0.75f);
  EXPECT_FLOAT_EQ(result.minGapRatio(), 0.03f);
  EXPECT_FLOAT_EQ(result.dimScore(), 0.2f);
  EXPECT_FLOAT_EQ(result.exposureScore(), 0.4f);
  EXPECT_FLOAT_EQ(result.blurScore(), 0.9f);
  EXPECT_FLOAT_EQ(result.area(), 0.35f);
}

TEST(VEKOXUModelResult, OddDictionariesReadAsZero) {
  for (const Json& info :
       {Json(), Json(Json::array{1, 2}), Json("text"), Json(Json::object{{"model_values", Json::array{0.5}}})}) {
    VEKOXUModelResult result(info, 0, 0);
    EXPECT_EQ(result.warnCode(), VEKOXUWarnCodeGood) << info.dump();
    EXPECT_EQ(result.area(), 0.0f) << info.dump();
  }
}

TEST(VEKOXUModelResult, WarnCodeTexts) {
  // Codes 0 to 4 have texts, and anything outside that range gives the empty string.
  const std::pair<long, const char*> cases[] = {
      {0, "no_card"}, {1, "too_small_card"}, {2, "edge_cross"}, {3, "card_poor_quality"}, {4, "good"}, {-1, ""},
      {5, ""},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(VEKOXUModelResult::stringValueOfWarnCode(code), text) << code;
  }
}
