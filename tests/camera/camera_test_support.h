#pragma once

// Shared pieces of the camera tests: a scripted engine, tuning values and a manual clock.

#include "camera/VEKOXUFrameEngine.h"
#include "camera/VEKOXUFrameProcessor.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"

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

// Answers each predict with the next scripted outcome (the last one repeats once the script is used up); counts calls and
// remembers the size of the last matrix it was given.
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
