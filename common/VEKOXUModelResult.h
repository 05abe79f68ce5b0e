#pragma once

#include <json11.hpp>

#include <mutex>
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
    // What the frame processor measured for one frame, the content of its frame-result
    // dictionary: "code" and "card_not_exists" always; with `analysed` (the engine succeeded) also
    // the flags, "quality_score", "model_values" and "bbox".
    struct Values {
        bool analysed = false;
        const char* code = "";  // text with static storage (the engine status text)
        bool cardNotExists = false;
        bool isBlur = false;
        bool isPoorQuality = false;
        bool cardEdgeCross = false;
        bool cardAreaTooSmall = false;
        float qualityScore = 0;
        float blurScore = 0;
        float dimScore = 0;
        float exposureScore = 0;
        float area = 0;
        float minGapRatio = 0;
        float bboxLeft = 0;
        float bboxTop = 0;
        float bboxRight = 0;
        float bboxBottom = 0;
    };

    // Never fails on the dictionary's content: missing or odd members read as NO / 0.
    VEKOXUModelResult(json11::Json resultInfo, double beginAbsTime, double detectionCostTime);
    // The same verdict straight from the measured values. Most verdicts are read only through
    // their typed fields, so the dictionary is written out only when somebody asks for it.
    VEKOXUModelResult(const Values& values, double beginAbsTime, double detectionCostTime);
    VEKOXUModelResult(const VEKOXUModelResult& other);
    VEKOXUModelResult& operator=(const VEKOXUModelResult& other);

    static std::string stringValueOfWarnCode(long warnCode);

    long warnCode() const;
    std::string warnCodeStr() const { return stringValueOfWarnCode(warnCode()); }

    // Safe from any thread; the same object on every call.
    const json11::Json& modelResultInfo() const;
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
    static json11::Json dictionaryOfValues(const Values& values);
    void readDictionary();

    // Written once: either handed in, or made from values_ on the first modelResultInfo().
    mutable std::once_flag resultInfoOnce_;
    mutable json11::Json resultInfo_;
    Values values_;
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
