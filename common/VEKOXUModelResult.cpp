#include "common/VEKOXUModelResult.h"

#include "common/VEKDictReads.h"

#include <array>
#include <string_view>

VEKOXUModelResult::VEKOXUModelResult(json11::Json resultInfo, double beginAbsTime,
                                     double detectionCostTime)
    : resultInfo_(std::move(resultInfo)),
      beginAbsTime_(beginAbsTime),
      detectionCostTime_(detectionCostTime) {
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
