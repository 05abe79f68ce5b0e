#include "common/VEKOXUModelResult.h"

#include "common/VEKDictReads.h"

#include <array>
#include <string_view>

VEKOXUModelResult::VEKOXUModelResult(json11::Json resultInfo, double beginAbsTime,
                                     double detectionCostTime)
    : resultInfo_(std::move(resultInfo)),
      beginAbsTime_(beginAbsTime),
      detectionCostTime_(detectionCostTime) {
    std::call_once(resultInfoOnce_, [] {});
    readDictionary();
}

VEKOXUModelResult::VEKOXUModelResult(const Values& values, double beginAbsTime, double detectionCostTime)
    : values_(values),
      cardNotExists_(values.cardNotExists),
      isBlur_(values.analysed && values.isBlur),
      cardEdgeCross_(values.analysed && values.cardEdgeCross),
      cardAreaTooSmall_(values.analysed && values.cardAreaTooSmall),
      isPoorQuality_(values.analysed && values.isPoorQuality),
      beginAbsTime_(beginAbsTime),
      detectionCostTime_(detectionCostTime) {
    // A failed analysis carries no scores: they read as 0, as from its two-key dictionary. The
    // floats go through the dictionary's double and back, as a read of the dictionary would.
    if (!values.analysed) return;
    auto asRead = [](float value) { return static_cast<float>(static_cast<double>(value)); };
    qualityScore_ = asRead(values.qualityScore);
    minGapRatio_ = asRead(values.minGapRatio);
    dimScore_ = asRead(values.dimScore);
    exposureScore_ = asRead(values.exposureScore);
    blurScore_ = asRead(values.blurScore);
    area_ = asRead(values.area);
}

VEKOXUModelResult::VEKOXUModelResult(const VEKOXUModelResult& other)
    : resultInfo_(other.modelResultInfo()),
      values_(other.values_),
      cardNotExists_(other.cardNotExists_),
      isBlur_(other.isBlur_),
      cardEdgeCross_(other.cardEdgeCross_),
      cardAreaTooSmall_(other.cardAreaTooSmall_),
      isPoorQuality_(other.isPoorQuality_),
      qualityScore_(other.qualityScore_),
      minGapRatio_(other.minGapRatio_),
      dimScore_(other.dimScore_),
      exposureScore_(other.exposureScore_),
      blurScore_(other.blurScore_),
      area_(other.area_),
      beginAbsTime_(other.beginAbsTime_),
      detectionCostTime_(other.detectionCostTime_) {
    std::call_once(resultInfoOnce_, [] {});
}

VEKOXUModelResult& VEKOXUModelResult::operator=(const VEKOXUModelResult& other) {
    if (this == &other) return *this;
    // The dictionary of this object may already be out; a new copy is written in its place.
    (void)modelResultInfo();
    resultInfo_ = other.modelResultInfo();
    values_ = other.values_;
    cardNotExists_ = other.cardNotExists_;
    isBlur_ = other.isBlur_;
    cardEdgeCross_ = other.cardEdgeCross_;
    cardAreaTooSmall_ = other.cardAreaTooSmall_;
    isPoorQuality_ = other.isPoorQuality_;
    qualityScore_ = other.qualityScore_;
    minGapRatio_ = other.minGapRatio_;
    dimScore_ = other.dimScore_;
    exposureScore_ = other.exposureScore_;
    blurScore_ = other.blurScore_;
    area_ = other.area_;
    beginAbsTime_ = other.beginAbsTime_;
    detectionCostTime_ = other.detectionCostTime_;
    return *this;
}

void VEKOXUModelResult::readDictionary() {
    cardNotExists_ = vekBoolValue(resultInfo_["card_not_exists"]);
    qualityScore_ = vekFloatValue(resultInfo_["quality_score"]);
    isBlur_ = vekBoolValue(resultInfo_["is_blur"]);
    cardEdgeCross_ = vekBoolValue(resultInfo_["is_edge_cross"]);
    cardAreaTooSmall_ = vekBoolValue(resultInfo_["is_area_too_small"]);
    isPoorQuality_ = vekBoolValue(resultInfo_["is_poor_quality"]);

    // A failed analysis carries no model values; json11 answers a missing member with null, and
    // every read of null is 0.
    const auto& modelValues = resultInfo_["model_values"];
    minGapRatio_ = vekFloatValue(modelValues["min_gap_ratio"]);
    dimScore_ = vekFloatValue(modelValues["dim_score"]);
    exposureScore_ = vekFloatValue(modelValues["exposure_score"]);
    blurScore_ = vekFloatValue(modelValues["blur_score"]);
    area_ = vekFloatValue(modelValues["area"]);
}

const json11::Json& VEKOXUModelResult::modelResultInfo() const {
    std::call_once(resultInfoOnce_, [this] { resultInfo_ = dictionaryOfValues(values_); });
    return resultInfo_;
}

json11::Json VEKOXUModelResult::dictionaryOfValues(const Values& values) {
    const char* code = values.code ? values.code : "";
    if (!values.analysed) {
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

long VEKOXUModelResult::warnCode() const {
    if (cardNotExists_) {
        return VEKOXUWarnCodeNoCard;
    }
    if (cardAreaTooSmall_) {
        return VEKOXUWarnCodeTooSmallCard;
    }
    if (cardEdgeCross_) {
        return VEKOXUWarnCodeEdgeCross;
    }
    if (isPoorQuality_) {
        return VEKOXUWarnCodeCardPoorQuality;
    }
    return VEKOXUWarnCodeGood;
}

std::string VEKOXUModelResult::stringValueOfWarnCode(long warnCode) {
    static constexpr std::array<std::string_view, 5> kTexts = {
        "no_card", "too_small_card", "edge_cross", "card_poor_quality", "good"};
    if (warnCode < 0 || static_cast<unsigned long>(warnCode) >= kTexts.size()) {
        return {};
    }
    return std::string(kTexts[static_cast<std::size_t>(warnCode)]);
}
