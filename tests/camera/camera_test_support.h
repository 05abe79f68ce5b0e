#pragma once

// Shared pieces of the camera tests: a scripted engine, tuning values and a manual clock.

#include "camera/VEKOXUFrameEngine.h"
#include "camera/VEKOXUFrameProcessor.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace camera_test {

// One scripted engine outcome.
struct Outcome {
  int status = 0;
  bool cardExists = true;
  float blur = 0.9f;
  float minGap = 0.2f;
  float area = 0.5f;

  static Outcome good(float blur = 0.9f) { return {0, true, blur, 0.2f, 0.5f}; }
  static Outcome noCard() { return {4, false, 0, 0, 0}; }
  static Outcome small() { return {0, true, 0.9f, 0.2f, 0.05f}; }
  static Outcome edge() { return {0, true, 0.9f, 0.0f, 0.5f}; }
  static Outcome blurred() { return {0, true, 0.1f, 0.2f, 0.5f}; }
};

// Answers each predict with the next scripted outcome (the last one repeats once the script is used up); counts calls
// and remembers the size of the last matrix it was given.
class ScriptedEngine final : public VEKOXUFrameEngine {
 public:
  void initialize(const std::vector<std::vector<char>>& modelBytes, const ukv::TrelisServiceConfiguration&) override {
    std::lock_guard lock(mutex);
    initializeCalls++;
    modelSizes = {modelBytes.at(0).size(), modelBytes.at(1).size()};
    if (failLoad) throw "load model error";
  }
  void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) override {
    std::lock_guard lock(mutex);
    predictCalls++;
    lastWidth = img.w;
    lastHeight = img.h;
    if (img.empty()) {
      result.status = 3;
      return;
    }
    if (!script.empty()) {
      current = script.front();
      script.pop_front();
    }
    result.status = current.status;
    result.card_exists = current.cardExists;
    result.blur_score = current.blur;
    result.min_gap_ratio = current.minGap;
    result.left = 1;
    result.top = 2;
    result.right = 30;
    result.bottom = 20;
  }
  float get_area_ratio(ukv::TrelisServiceResult, const std::vector<int>& pads, int, int) override {
    std::lock_guard lock(mutex);
    lastPads = pads;
    return current.area;
  }
  void push(std::initializer_list<Outcome> outcomes) {
    std::lock_guard lock(mutex);
    for (const auto& o : outcomes) script.push_back(o);
  }

  std::mutex mutex;
  std::deque<Outcome> script;
  Outcome current;
  bool failLoad = false;
  int initializeCalls = 0;
  int predictCalls = 0;
  int lastWidth = 0;
  int lastHeight = 0;
  std::vector<int> lastPads;
  std::vector<std::size_t> modelSizes;
};

// Reads the synthetic scene the way the networks would judge a real one: the card is the bright
// part of the picture (its box, gaps to the edges and area follow from it), and its sharpness is
// the share of pixels in the box that are clearly light or clearly dark (motion smears them into
// greys).
class SceneReadingEngine final : public VEKOXUFrameEngine {
 public:
  void initialize(const std::vector<std::vector<char>>&, const ukv::TrelisServiceConfiguration&) override {}
  void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) override {
    if (img.empty() || img.c != 3) {
      result.status = 3;
      return;
    }
    auto luminance = [&](int x, int y) {
      return 0.299f * img.channel(0).row(y)[x] + 0.587f * img.channel(1).row(y)[x] + 0.114f * img.channel(2).row(y)[x];
    };
    int left = img.w, top = img.h, right = -1, bottom = -1;
    for (int y = 0; y < img.h; ++y) {
      for (int x = 0; x < img.w; ++x) {
        if (luminance(x, y) > 150) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
          top = std::min(top, y);
          bottom = std::max(bottom, y + 1);
        }
      }
    }
    if (right < 0 || (right - left) * (bottom - top) < 4) {
      result.status = 4;
      return;
    }
    int decisive = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const float l = luminance(x, y);
        decisive += (l < 100 || l > 200) ? 1 : 0;
      }
    }
    result.status = 0;
    result.card_exists = true;
    result.left = static_cast<float>(left);
    result.top = static_cast<float>(top);
    result.right = static_cast<float>(right);
    result.bottom = static_cast<float>(bottom);
    result.blur_score = static_cast<float>(decisive) / static_cast<float>((right - left) * (bottom - top));
    const int gap = std::min(std::min(left, top), std::min(img.w - right, img.h - bottom));
    result.min_gap_ratio = static_cast<float>(gap) / static_cast<float>(std::min(img.w, img.h));
  }
  float get_area_ratio(ukv::TrelisServiceResult result, const std::vector<int>& pads, int w, int h) override {
    return area_.get_area_ratio(result, pads, w, h);
  }

 private:
  // The engine's own measure (it reads nothing of the service); made once, as a service is.
  ukv::TrelisService area_;
};

inline VEKTrelisInternalConfig::TuningValues standardTuning() {
  VEKTrelisInternalConfig::TuningValues values;
  values.modelMinSize = 64;
  values.outputMinSize = 256;
  values.edgeLRPaddingRatio = 0.1f;
  values.edgeTBPaddingRatio = 0.1f;
  values.blurScoreThreshold = 0.5f;
  values.edgeMinGapRatioThreshold = 0.05f;
  values.cardMinAreaThreshold = 0.2f;
  values.compressQuality = 0.8f;
  values.holdStillTimeMills = 1000;
  values.autoFocusInterval = 2000;
  return values;
}

// Fresh shared configuration, manual clock and engine for each test.
struct CameraEnvironment {
  CameraEnvironment() {
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    VEKTrelisInternalConfig::shareConfig()->setTuningValues(standardTuning());
    fnd::setCurrentClock(clock);
    VEKOXUFrameProcessor::setEngineFactory([engine = engine] { return engine; });
  }
  ~CameraEnvironment() {
    VEKOXUFrameProcessor::setEngineFactory(nullptr);
    VEKOXUFrameProcessor::setModelAssetReader(nullptr);
    fnd::setCurrentClock(nullptr);
    VEKTrelisInternalConfig::resetShareConfigForTesting();
  }
  std::shared_ptr<fnd::ManualClock> clock = std::make_shared<fnd::ManualClock>();
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
};

}  // namespace camera_test
