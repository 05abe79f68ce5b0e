// The frame processor: frame-result dictionary, warn-code reports, the hold-still
// and best-frame rule, model loading, with a scripted engine for exact scores and with the
// fixture networks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "camera/VEKOXUFrameProcessor.h"
#include "platform/media/synthetic_scene.h"
#include "tests/camera/camera_test_support.h"

namespace {

using camera_test::Outcome;

// Keeps every warn code and capture pair in the order they arrive, so tests can compare whole
// sequences instead of only the last call.
struct RecordingDelegate : VEKOXUInternalDetectionDelegate {
  std::vector<long> warns;
  std::vector<std::pair<gfx::ImagePtr, gfx::ImagePtr>> captures;
  void onDetectionWarn(long warnCode, const VEKOXUModelResultPtr&) override { warns.push_back(warnCode); }
  void onCaptureComplete(const gfx::ImagePtr& raw, const gfx::ImagePtr& scaled) override {
    captures.emplace_back(raw, scaled);
  }
};

// All pictures share one colour, so tests that must tell frames apart compare the returned
// pointers, not pixel content.
gfx::ImagePtr picture(int w, int h, std::uint32_t colour = gfx::argb32(255, 10, 20, 30)) {
  gfx::PixelBuffer pixels(w, h);
  pixels.fill(colour);
  return gfx::Image::create(std::move(pixels));
}

// Members are built in declaration order, so env installs the tuning values, manual clock and
// engine factory before the processor exists, and is torn down only after the processor is gone.
class FrameProcessorTest : public ::testing::Test {
 protected:
  // The delegate has to be set before any frame runs, or the first warn codes would have nowhere
  // to go; initModel builds the processor's engine through the factory env installed.
  void SetUp() override {
    processor.setDelegate(delegate);
    processor.initModel();
    processor.resetState();
  }
  // One scan-mode frame with the outcome, at the current clock time; returns the verdict.
  VEKOXUModelResultPtr frame(Outcome outcome, gfx::ImagePtr raw = picture(40, 30)) {
    // The outcome is queued before the frame so that predict consumes exactly this one; once the
    // queue is empty, the scripted engine keeps repeating its last outcome.
    env.engine->push({outcome});
    return processor.processRawImg(raw, picture(40, 30), true);
  }
  camera_test::CameraEnvironment env;
  VEKOXUFrameProcessor processor;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(FrameProcessorTest, SuccessDictionaryAppliesTheThresholds) {
  // Against standardTuning this frame passes blur (0.75 > 0.5) but fails both the gap check (0.01
  // < 0.05) and the area check (0.1 < 0.2), so both flags are set.
  env.engine->push({{0, true, 0.75f, 0.01f, 0.1f}});
  const auto verdict = processor.detectImage(picture(50, 40));
  const auto& info = verdict->modelResultInfo();
  EXPECT_EQ(info.object_items().size(), 9u);
  EXPECT_FALSE(info["card_not_exists"].bool_value());
  EXPECT_FALSE(info["is_blur"].bool_value());
  EXPECT_FALSE(info["is_poor_quality"].bool_value());
  EXPECT_FLOAT_EQ(static_cast<float>(info["quality_score"].number_value()), 0.75f);
  EXPECT_TRUE(info["is_edge_cross"].bool_value());
  EXPECT_TRUE(info["is_area_too_small"].bool_value());
  EXPECT_FLOAT_EQ(static_cast<float>(info["model_values"]["area"].number_value()), 0.1f);
  EXPECT_FLOAT_EQ(static_cast<float>(info["model_values"]["min_gap_ratio"].number_value()), 0.01f);
  // The box values are the fixed ones the scripted engine writes on every prediction.
  EXPECT_EQ(info["bbox"]["right"].number_value(), 30);
  EXPECT_EQ(info["code"].string_value(), "Success");
  // With edge cross and too small both set, the single warn code is the too-small one.
  EXPECT_EQ(verdict->warnCode(), VEKOXUWarnCodeTooSmallCard);
  // Margins: 50 x 0.1 and 40 x 0.1, truncated.
  EXPECT_EQ(env.engine->lastPads, (std::vector<int>{5, 4, 5, 4}));
  EXPECT_EQ(env.engine->lastWidth, 50);
  // The clock never moves in this test, so the verdict's start time must equal the clock's current
  // time.
  EXPECT_EQ(verdict->beginAbsTime(), env.clock->absoluteTime());
}

TEST_F(FrameProcessorTest, FailureStatusesGiveTheTwoKeyDictionary) {
  struct Case {
    int status;
    const char* code;
  };
  // Any non-zero status gives only two keys; statuses 1, 4 and 6 have names, while 9 and -2 leave
  // the code empty, and every case is reported as no card.
  for (const Case& c :
       {Case{1, "UnknownError"}, Case{4, "CardNotDetected"}, Case{6, "CardTooLarge"}, Case{9, ""}, Case{-2, ""}}) {
    env.engine->push({{c.status, false, 0.9f, 0.2f, 0.5f}});
    const auto verdict = processor.detectImage(picture(20, 20));
    EXPECT_EQ(verdict->modelResultInfo().object_items().size(), 2u);
    EXPECT_EQ(verdict->modelResultInfo()["code"].string_value(), c.code);
    EXPECT_EQ(verdict->warnCode(), VEKOXUWarnCodeNoCard);
  }
  const auto none = processor.detectImage(nullptr);
  EXPECT_EQ(none->modelResultInfo()["code"].string_value(), "RefuseInput");
  EXPECT_TRUE(none->cardNotExists());
}

// Verdicts keep typed values and write their dictionary on demand: the fields must be exactly what
// reading that dictionary gives, and every reader, on any thread, sees one and the same dictionary.
TEST_F(FrameProcessorTest, VerdictFieldsAreWhatTheirDictionaryReadsAs) {
  // The cases cover too small with edge cross, blurred, good, no card, and a failing status that
  // still claims a card.
  for (const Outcome& o :
       {Outcome{0, true, 0.75f, 0.01f, 0.1f}, Outcome{0, true, 0.2f, 0.3f, 0.6f}, Outcome{0, true, 0.9f, 0.3f, 0.6f},
        Outcome{4, false, 0.9f, 0.2f, 0.5f}, Outcome{1, true, 0.9f, 0.2f, 0.5f}}) {
    env.engine->push({o});
    const auto verdict = processor.detectImage(picture(50, 40));
    // Two threads read the dictionary at the same moment; getting the same address shows it is
    // built only once and then shared.
    const json11::Json* seen[2] = {nullptr, nullptr};
    std::thread other([&] { seen[0] = &verdict->modelResultInfo(); });
    seen[1] = &verdict->modelResultInfo();
    other.join();
    EXPECT_EQ(seen[0], seen[1]);

    // Rebuilding a verdict from its own dictionary must give back every typed field unchanged.
    const VEKOXUModelResult reread(verdict->modelResultInfo(), 0, 0);
    EXPECT_EQ(verdict->warnCode(), reread.warnCode());
    EXPECT_EQ(verdict->cardNotExists(), reread.cardNotExists());
    EXPECT_EQ(verdict->isBlur(), reread.isBlur());
    EXPECT_EQ(verdict->isPoorQuality(), reread.isPoorQuality());
    EXPECT_EQ(verdict->cardEdgeCross(), reread.cardEdgeCross());
    EXPECT_EQ(verdict->cardAreaTooSmall(), reread.cardAreaTooSmall());
    EXPECT_EQ(verdict->qualityScore(), reread.qualityScore());
    EXPECT_EQ(verdict->blurScore(), reread.blurScore());
    EXPECT_EQ(verdict->dimScore(), reread.dimScore());
    EXPECT_EQ(verdict->exposureScore(), reread.exposureScore());
    EXPECT_EQ(verdict->area(), reread.area());
    EXPECT_EQ(verdict->minGapRatio(), reread.minGapRatio());

    // A copy carries the same dictionary.
    const VEKOXUModelResult copy(*verdict);
    EXPECT_EQ(copy.modelResultInfo(), verdict->modelResultInfo());
    EXPECT_EQ(copy.warnCode(), verdict->warnCode());
  }
}

// A NaN is placed in the blur score, the gap and the area in turn; whichever field holds it, the
// frame must not be judged good.
TEST_F(FrameProcessorTest, UnreadableScoresNeverCountAsGood) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Outcome& o :
       {Outcome{0, true, nan, 0.2f, 0.5f}, Outcome{0, true, 0.9f, nan, 0.5f}, Outcome{0, true, 0.9f, 0.2f, nan}}) {
    env.engine->push({o});
    EXPECT_NE(processor.detectImage(picture(20, 20))->warnCode(), VEKOXUWarnCodeGood);
  }
  // No capture can follow from frames whose score cannot be read.
  for (int i = 0; i < 5; ++i) {
    frame({0, true, nan, 0.2f, 0.5f});
    env.clock->advance(0.5);
  }
  EXPECT_TRUE(delegate->captures.empty());
}

TEST_F(FrameProcessorTest, WarnCodesAreReportedOnlyOnChange) {
  for (const Outcome& o :
       {Outcome::noCard(), Outcome::noCard(), Outcome::small(), Outcome::small(), Outcome::noCard()}) {
    frame(o);
  }
  // No card gives 0 and too small gives 1; repeated frames with the same code are not reported
  // again.
  EXPECT_EQ(delegate->warns, (std::vector<long>{0, 1, 0}));
  // The reset clears the last reported code, so the same no-card code is reported once more.
  processor.resetState();
  frame(Outcome::noCard());
  EXPECT_EQ(delegate->warns, (std::vector<long>{0, 1, 0, 0}));
}

// Trace: the hold starts at t = 0 with score 0.6; 0.8 arrives at t = 0.75 and is kept over the
// equal 0.8 that follows; 0.7 at t = 0.875 loses. At t = 1.0 the elapsed time equals the hold,
// which is not enough; at t = 1.001 it is longer, so the 0.8 frame is captured.
TEST_F(FrameProcessorTest, BestGoodFrameIsCapturedOnceAfterTheHoldTime) {
  const auto first = picture(40, 30);
  const auto better = picture(40, 30);
  const auto equal = picture(40, 30);
  frame(Outcome::edge());
  frame(Outcome::good(0.6f), first);  // the hold starts here (times in binary fractions: exact)
  env.clock->advance(0.5);
  frame(Outcome::blurred());  // not good: nothing reported, hold goes on
  env.clock->advance(0.25);
  frame(Outcome::good(0.8f), better);
  frame(Outcome::good(0.8f), equal);  // equal score keeps the earlier frame
  env.clock->advance(0.125);
  frame(Outcome::good(0.7f));
  env.clock->advance(0.125);  // exactly 1000 ms: not yet
  frame(Outcome::noCard());
  EXPECT_TRUE(delegate->captures.empty());
  env.clock->advance(0.001);
  frame(Outcome::noCard());
  ASSERT_EQ(delegate->captures.size(), 1u);
  EXPECT_EQ(delegate->captures[0].first, better);
  // Only edge (2) and good (4) are reported; once the hold has begun, the blurred and no-card
  // frames add nothing.
  EXPECT_EQ(delegate->warns, (std::vector<long>{2, 4}));

  // Frames that still come (a focus end re-opened analysis, say) give no second capture.
  for (int i = 0; i < 3; ++i) {
    env.clock->advance(0.5);
    frame(Outcome::good(0.99f));
  }
  EXPECT_EQ(delegate->captures.size(), 1u);
  // A reset starts a new hold.
  processor.resetState();
  frame(Outcome::good());
  // 1.1 s is more than the 1000 ms hold, so the second good frame after the reset captures.
  env.clock->advance(1.1);
  frame(Outcome::good());
  EXPECT_EQ(delegate->captures.size(), 2u);
}

TEST_F(FrameProcessorTest, FailedModelLoadLeavesNoEngineAndFramesAreNoCard) {
  // This makes the scripted engine's initialize throw a C string, whose text the processor keeps
  // as its load error.
  env.engine->failLoad = true;
  processor.initModel();
  EXPECT_EQ(processor.trelis_service(), nullptr);
  ASSERT_TRUE(processor.modelLoadError().has_value());
  EXPECT_EQ(*processor.modelLoadError(), "load model error");
  const auto verdict = processor.detectImage(picture(40, 30));
  EXPECT_EQ(verdict->warnCode(), VEKOXUWarnCodeNoCard);
  // With no engine loaded, detection answers no card without ever calling predict.
  EXPECT_EQ(env.engine->predictCalls, 0);

  env.engine->failLoad = false;
  // A later successful load clears the stored error.
  processor.initModel();
  EXPECT_NE(processor.trelis_service(), nullptr);
  EXPECT_FALSE(processor.modelLoadError().has_value());
}

TEST_F(FrameProcessorTest, ErrorCodeOfEachWarnCode) {
  // Builds verdicts from hand-written dictionaries, each holding one flag, so every mapping is
  // checked on its own.
  auto verdict = [](json11::Json::object info) {
    return std::make_shared<const VEKOXUModelResult>(json11::Json(info), 0, 0);
  };
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(nullptr), "NO_CARD");
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(verdict({{"card_not_exists", true}})), "NO_CARD");
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(verdict({{"is_area_too_small", true}})), "TOO_SMALL_CARD");
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(verdict({{"is_edge_cross", true}})), "EDGE_CROSS");
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(verdict({{"is_poor_quality", true}})), "CARD_POOR_QUALITY");
  // An empty dictionary sets no flag, so there is no error code; a null verdict still counts as no
  // card.
  EXPECT_EQ(VEKOXUFrameProcessor::errorCodeWithResult(verdict({})), std::nullopt);
}

// The real engine on the fixture networks from the resource bundle.
TEST(FrameProcessorFixtureNetworks, LoadsTheBundledModelsAndJudgesAFrame) {
  // This test has no CameraEnvironment, so it resets the shared configuration itself and uses the
  // real engine and assets.
  VEKTrelisInternalConfig::resetShareConfigForTesting();
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(camera_test::standardTuning());
  VEKOXUFrameProcessor processor;
  processor.initModel();
  ASSERT_FALSE(processor.modelLoadError().has_value()) << *processor.modelLoadError();
  ASSERT_NE(processor.trelis_service(), nullptr);

  auto scene = media::SyntheticScene::create(256, 160, {media::SceneStep::cardAt(1, {0.2, 0.2, 0.6, 0.6})});
  const auto verdict = processor.detectImage(gfx::Image::create(scene->renderStep(0)));
  const auto code = verdict->modelResultInfo()["code"].string_value();
  EXPECT_FALSE(code.empty());
  // The real networks' verdict on a synthetic card is not fixed, so the test accepts either a full
  // success dictionary or a no-card failure.
  if (code == "Success") {
    EXPECT_EQ(verdict->modelResultInfo().object_items().size(), 9u);
  } else {
    EXPECT_EQ(verdict->warnCode(), VEKOXUWarnCodeNoCard);
  }
  EXPECT_GE(verdict->detectionCostTime(), 0.0);

  // Damaged assets: the load fails cleanly and frames are judged "no card".
  VEKOXUFrameProcessor::setModelAssetReader([](const std::string&) { return std::optional<std::string>("garbage"); });
  processor.initModel();
  VEKOXUFrameProcessor::setModelAssetReader(nullptr);
  EXPECT_TRUE(processor.modelLoadError().has_value());
  EXPECT_EQ(processor.detectImage(gfx::Image::create(scene->renderStep(0)))->warnCode(), VEKOXUWarnCodeNoCard);
  VEKTrelisInternalConfig::resetShareConfigForTesting();
}

}  // namespace
