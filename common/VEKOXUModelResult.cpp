/*
 * Holds one detection result both as a dictionary and as parsed Values. Built from a dictionary,
 * it parses the values and keeps that dictionary as it was given. Built from Values, it creates
 * the dictionary lazily, the first time modelResultInfo() is called, under a once flag. Copies
 * always end up with the dictionary present. warnCode() picks a single warning from the flags in a
 * fixed order of priority.
 */
#include "common/VEKOXUModelResult.h"

#include "common/VEKDictReads.h"

#include <array>
#include <string_view>

VEKOXUModelResult::VEKOXUModelResult(json11::Json resultInfo, double beginAbsTime, double detectionCostTime)
    : resultInfo_(std::move(resultInfo)),
      values_(valuesOfDictionary(resultInfo_)),
      beginAbsTime_(beginAbsTime),
      detectionCostTime_(detectionCostTime) {
  // Spending the once flag on an empty call keeps the dictionary that was given, so
  // modelResultInfo() never replaces it with one rebuilt from values_, which this constructor
  // leaves without code or bbox.
  std::call_once(resultInfoOnce_, [] {});
}

// For a result that was not analysed, only code and cardNotExists are kept; every other field
// takes its default.
VEKOXUModelResult::VEKOXUModelResult(const Values& values, double beginAbsTime, double detectionCostTime)
    : values_(values.analysed ? values : Values{.code = values.code, .cardNotExists = values.cardNotExists}),
      beginAbsTime_(beginAbsTime),
      detectionCostTime_(detectionCostTime) {}

// Calling modelResultInfo() on the source builds its dictionary first if it had none, so the copy
// always starts with a dictionary.
VEKOXUModelResult::VEKOXUModelResult(const VEKOXUModelResult& other)
    : resultInfo_(other.modelResultInfo()),
      values_(other.values_),
      beginAbsTime_(other.beginAbsTime_),
      detectionCostTime_(other.detectionCostTime_) {
  // As in the dictionary constructor, this keeps the copied dictionary from ever being rebuilt.
  std::call_once(resultInfoOnce_, [] {});
}

VEKOXUModelResult& VEKOXUModelResult::operator=(const VEKOXUModelResult& other) {
  if (this == &other) return *this;
  // The dictionary of this object may already be out; a new copy is written in its place.
  (void)modelResultInfo();
  resultInfo_ = other.modelResultInfo();
  values_ = other.values_;
  beginAbsTime_ = other.beginAbsTime_;
  detectionCostTime_ = other.detectionCostTime_;
  return *this;
}

VEKOXUModelResult::Values VEKOXUModelResult::valuesOfDictionary(const json11::Json& resultInfo) {
  Values values;
  // A missing member, or text such as "1", reads as NO. A number reads as YES when it is non-zero,
  // so {"card_not_exists": 1} gives YES.
  values.cardNotExists = vekBoolValue(resultInfo["card_not_exists"]);
  values.qualityScore = vekFloatValue(resultInfo["quality_score"]);
  values.isBlur = vekBoolValue(resultInfo["is_blur"]);
  values.cardEdgeCross = vekBoolValue(resultInfo["is_edge_cross"]);
  values.cardAreaTooSmall = vekBoolValue(resultInfo["is_area_too_small"]);
  values.isPoorQuality = vekBoolValue(resultInfo["is_poor_quality"]);

  // A failed analysis carries no model values; json11 answers a missing member with null, and
  // every read of null is 0.
  const auto& modelValues = resultInfo["model_values"];
  values.minGapRatio = vekFloatValue(modelValues["min_gap_ratio"]);
  values.dimScore = vekFloatValue(modelValues["dim_score"]);
  values.exposureScore = vekFloatValue(modelValues["exposure_score"]);
  values.blurScore = vekFloatValue(modelValues["blur_score"]);
  values.area = vekFloatValue(modelValues["area"]);
  return values;
}

const json11::Json& VEKOXUModelResult::modelResultInfo() const {
  // For a result built from Values, the first call builds the dictionary and later calls return
  // the same one.
  std::call_once(resultInfoOnce_, [this] { resultInfo_ = dictionaryOfValues(values_); });
  return resultInfo_;
}

json11::Json VEKOXUModelResult::dictionaryOfValues(const Values& values) {
  // A null code is written as empty text, so the "code" member is always present.
  const char* code = values.code ? values.code : "";
  if (!values.analysed) {
    // A result that was not analysed is written with these two members only.
    return json11::Json::object{{"card_not_exists", values.cardNotExists}, {"code", code}};
  }
  return json11::Json::object{
      {"card_not_exists", values.cardNotExists},
      {"is_blur", values.isBlur},
      {"is_poor_quality", values.isPoorQuality},
      {"quality_score", static_cast<double>(values.qualityScore)},
      {"is_edge_cross", values.cardEdgeCross},
      {"is_area_too_small", values.cardAreaTooSmall},
      {"model_values", json11::Json::object{{"blur_score", static_cast<double>(values.blurScore)},
                                            {"dim_score", static_cast<double>(values.dimScore)},
                                            {"exposure_score", static_cast<double>(values.exposureScore)},
                                            {"area", static_cast<double>(values.area)},
                                            {"min_gap_ratio", static_cast<double>(values.minGapRatio)}}},
      {"bbox", json11::Json::object{{"left", static_cast<double>(values.bboxLeft)},
                                    {"top", static_cast<double>(values.bboxTop)},
                                    {"right", static_cast<double>(values.bboxRight)},
                                    {"bottom", static_cast<double>(values.bboxBottom)}}},
      {"code", code},
  };
}

// The first true flag wins in this order: no card, area too small, edge crossed, then poor
// quality. isBlur and the scores never change the code.
long VEKOXUModelResult::warnCode() const {
  if (values_.cardNotExists) {
    return VEKOXUWarnCodeNoCard;
  }
  if (values_.cardAreaTooSmall) {
    return VEKOXUWarnCodeTooSmallCard;
  }
  if (values_.cardEdgeCross) {
    return VEKOXUWarnCodeEdgeCross;
  }
  if (values_.isPoorQuality) {
    return VEKOXUWarnCodeCardPoorQuality;
  }
  return VEKOXUWarnCodeGood;
}

std::string VEKOXUModelResult::stringValueOfWarnCode(long warnCode) {
  static constexpr std::array<std::string_view, 5> kTexts = {"no_card", "too_small_card", "edge_cross",
                                                             "card_poor_quality", "good"};
  // The code is used directly as an index into the table: 2 gives "edge_cross", while a negative
  // code or one of 5 or more gives empty text.
  if (warnCode < 0 || static_cast<unsigned long>(warnCode) >= kTexts.size()) {
    return {};
  }
  return std::string(kTexts[static_cast<std::size_t>(warnCode)]);
}
