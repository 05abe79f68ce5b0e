#pragma once

#include <json11.hpp>

#include <string>

// Verdict on one analysed frame, the number by which the rest of the component follows the card.
// Values are listed in their order of priority.
enum VEKOXUWarnCode : long {
    VEKOXUWarnCodeNoCard = 0,
    VEKOXUWarnCodeTooSmallCard = 1,
    VEKOXUWarnCodeEdgeCross = 2,
    VEKOXUWarnCodeCardPoorQuality = 3,
    VEKOXUWarnCodeGood = 4,
};

// The frame-result dictionary of one analysed frame, read once into typed fields.
class VEKOXUModelResult {
public:
    // Never fails on the dictionary's content: missing or odd members read as NO / 0.
    VEKOXUModelResult(json11::Json resultInfo, double beginAbsTime, double detectionCostTime);

    static std::string stringValueOfWarnCode(long warnCode);

    long warnCode() const;
    std::string warnCodeStr() const { return stringValueOfWarnCode(warnCode()); }

    const json11::Json& modelResultInfo() const { return resultInfo_; }
    bool cardNotExists() const { return cardNotExists_; }
    bool isBlur() const { return isBlur_; }
    bool cardEdgeCross() const { return cardEdgeCross_; }
    bool cardAreaTooSmall() const { return cardAreaTooSmall_; }
    bool isPoorQuality() const { return isPoorQuality_; }
    float qualityScore() const { return qualityScore_; }
    float minGapRatio() const { return minGapRatio_; }
    float dimScore() const { return dimScore_; }
    float exposureScore() const { return exposureScore_; }
    float blurScore() const { return blurScore_; }
    float area() const { return area_; }
    double beginAbsTime() const { return beginAbsTime_; }
    double detectionCostTime() const { return detectionCostTime_; }

private:
    json11::Json resultInfo_;
    bool cardNotExists_ = false;
    bool isBlur_ = false;
    bool cardEdgeCross_ = false;
    bool cardAreaTooSmall_ = false;
    bool isPoorQuality_ = false;
    float qualityScore_ = 0;
    float minGapRatio_ = 0;
    float dimScore_ = 0;
    float exposureScore_ = 0;
    float blurScore_ = 0;
    float area_ = 0;
    double beginAbsTime_ = 0;
    double detectionCostTime_ = 0;
};
