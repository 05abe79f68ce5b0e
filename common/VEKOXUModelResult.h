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
  bool cardNotExists() const { return values_.cardNotExists; }
  bool isBlur() const { return values_.isBlur; }
  bool cardEdgeCross() const { return values_.cardEdgeCross; }
  bool cardAreaTooSmall() const { return values_.cardAreaTooSmall; }
  bool isPoorQuality() const { return values_.isPoorQuality; }
  float qualityScore() const { return values_.qualityScore; }
  float minGapRatio() const { return values_.minGapRatio; }
  float dimScore() const { return values_.dimScore; }
  float exposureScore() const { return values_.exposureScore; }
  float blurScore() const { return values_.blurScore; }
  float area() const { return values_.area; }
  double beginAbsTime() const { return beginAbsTime_; }
  double detectionCostTime() const { return detectionCostTime_; }

 private:
  static json11::Json dictionaryOfValues(const Values& values);
  static Values valuesOfDictionary(const json11::Json& resultInfo);

  // Written once: either handed in, or made from values_ on the first modelResultInfo().
  mutable std::once_flag resultInfoOnce_;
  mutable json11::Json resultInfo_;
  // What the dictionary says: a failed analysis carries no flags or scores beyond
  // "card_not_exists", so they read as NO / 0 however they were measured.
  Values values_;
  double beginAbsTime_ = 0;
  double detectionCostTime_ = 0;
};
