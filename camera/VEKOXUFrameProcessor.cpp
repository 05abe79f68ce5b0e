/*
 * Turns camera pictures into verdicts and, in scan mode, runs the hold-still rule over a stream of
 * them. detectImage holds analysisMutex_ for the whole analysis, fills the kept matrix, takes a
 * snapshot of the engine under engineMutex_, then derives the card area from margin pads and turns
 * thresholds into a verdict allocated through the recycler. processRawImg judges the scaled
 * picture first, then updates the held frame under holdMutex_ and calls the delegate only after
 * that lock is released. initModel publishes an engine, or none, under engineMutex_. resetState
 * clears the hold so the next good frame starts a new one.
 */
#include "camera/VEKOXUFrameProcessor.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"

#include <cmath>

namespace {

// A comparison "threshold > value" that also counts an unreadable score as failing the test: a
// frame whose score is not a number must never pass as good.
bool failsThreshold(float threshold, float value) { return std::isnan(value) || threshold > value; }

}  // namespace

VEKOXUFrameProcessor::VEKOXUFrameProcessor()
    : config_(VEKTrelisInternalConfig::shareConfig()), recycler_(std::make_shared<VEKOXUBlockRecycler>()) {}

// An engine already loaded from these same assets is reused as is, and its success clears any
// earlier failure.
void VEKOXUFrameProcessor::initModel() {
  const auto assets = VEKOXUModelAssets::read();
  // The start's check may have just loaded these very assets into a new engine.
  if (auto checked = VEKOXUModelAssets::takeCheckedEngine(assets)) {
    fnd::MutexLock lock(engineMutex_);
    engine_ = std::move(checked);
    modelLoadError_.reset();
    return;
  }
  std::shared_ptr<VEKOXUFrameEngine> engine = VEKOXUModelAssets::makeEngine();
  std::optional<std::string> failure;
  if (!engine) {
    failure = "no engine";
  } else {
    // A half-loaded engine must never see a frame, so it is published only once both models
    // loaded.
    failure = VEKOXUModelAssets::load(*engine, assets.buffers);
  }
  if (failure) {
    // The assets' own problem, when there is one, is logged in place of the load failure.
    fnd::log("the card models could not be loaded: %s", assets.problem.value_or(*failure).c_str());
    engine.reset();
  }
  // A failed load still publishes its null engine, so it replaces any engine from an earlier run.
  fnd::MutexLock lock(engineMutex_);
  engine_ = std::move(engine);
  modelLoadError_ = std::move(failure);
}

std::shared_ptr<VEKOXUFrameEngine> VEKOXUFrameProcessor::trelis_service() const {
  fnd::MutexLock lock(engineMutex_);
  return engine_;
}

std::optional<std::string> VEKOXUFrameProcessor::modelLoadError() const {
  fnd::MutexLock lock(engineMutex_);
  return modelLoadError_;
}

// The hold-still time is read from the config again on each reset. Clearing captureSent_ and the
// held pictures lets the next good frame start a new hold, and preWarnCode_ = -1 makes the next
// frame's code count as a change.
void VEKOXUFrameProcessor::resetState() {
  fnd::MutexLock lock(holdMutex_);
  holdStillTimeMills_ = config_->holdStillTimeMills();
  (void)config_->continuousWarnCodeCount();
  goodImg_.reset();
  goodScaledImg_.reset();
  captureSent_ = false;
  preWarnCode_ = -1;
}

std::weak_ptr<VEKOXUInternalDetectionDelegate> VEKOXUFrameProcessor::delegate() const {
  fnd::MutexLock lock(delegateMutex_);
  return delegate_;
}

void VEKOXUFrameProcessor::setDelegate(std::weak_ptr<VEKOXUInternalDetectionDelegate> delegate) {
  fnd::MutexLock lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

namespace {

// Statuses 0 to 6 index the table, so status 5 gives "CardTooSmall"; anything outside that range
// gives "".
const char* statusTextOf(int status) {
  static const char* const kTexts[] = {"Success",         "UnknownError", "ConfigError", "RefuseInput",
                                       "CardNotDetected", "CardTooSmall", "CardTooLarge"};
  return status >= 0 && status <= 6 ? kTexts[status] : "";
}

}  // namespace

std::string VEKOXUFrameProcessor::statusText(int status) { return statusTextOf(status); }

// For a status other than Success, only cardNotExists and code are set. Each flag is true when the
// score is NaN or below its threshold: with a blur threshold of 0.5, a score of 0.3 sets isBlur.
VEKOXUModelResult::Values VEKOXUFrameProcessor::resultValues(const ukv::TrelisServiceResult& result, float area) const {
  VEKOXUModelResult::Values values;
  values.cardNotExists = !result.card_exists;
  values.code = statusTextOf(result.status);
  if (result.status != static_cast<int>(TrelisServiceStatus::Success)) return values;
  values.analysed = true;
  values.isBlur = failsThreshold(config_->blurScoreThreshold(), result.blur_score);
  values.isPoorQuality = failsThreshold(config_->blurScoreThreshold(), result.blur_score);
  values.qualityScore = result.blur_score;
  values.cardEdgeCross = failsThreshold(config_->edgeMinGapRatioThreshold(), result.min_gap_ratio);
  values.cardAreaTooSmall = failsThreshold(config_->cardMinAreaThreshold(), area);
  values.blurScore = result.blur_score;
  values.dimScore = result.dim_score;
  values.exposureScore = result.exposure_score;
  values.area = area;
  values.minGapRatio = result.min_gap_ratio;
  values.bboxLeft = result.left;
  values.bboxTop = result.top;
  values.bboxRight = result.right;
  values.bboxBottom = result.bottom;
  return values;
}

// Holding analysisMutex_ for the whole call keeps matrix_ and pads_ to one caller at a time.
// trelis_service then takes engineMutex_ after it, in the documented order. A null picture gives a
// 0 by 0 size.
VEKOXUModelResultPtr VEKOXUFrameProcessor::detectImage(const gfx::ImagePtr& img) {
  fnd::MutexLock analysis(analysisMutex_);
  const gfx::Size size = img ? img->size() : gfx::Size{};
  const double w = size.width;
  const double h = size.height;
  const double t0 = fnd::absoluteTime();

  const int width = static_cast<int>(w);
  const int height = static_cast<int>(h);
  ukv::TrelisServiceResult result{};
  result.status = static_cast<int>(TrelisServiceStatus::UnknownError);
  const auto engine = trelis_service();
  // With no engine, the status stays UnknownError, so the verdict carries no analysis.
  if (engine) engine->predict(matrix_.of(img), result);
  // Only predict is timed, since t1 is read before the area step.
  const double t1 = fnd::absoluteTime();

  // Margins in pixels, truncated, with the same margin on opposite sides: width 640 and ratio 0.05
  // give lr = 32.
  const int lr = static_cast<int>(static_cast<float>(w * static_cast<double>(config_->edgeLRPaddingRatio())));
  const int tb = static_cast<int>(static_cast<float>(h * static_cast<double>(config_->edgeTBPaddingRatio())));
  pads_.assign({lr, tb, lr, tb});
  // With no engine, the area is 0.
  const float area = engine ? engine->get_area_ratio(result, pads_, width, height) : 0.f;
  // Verdicts come back to the recycler when their last holder lets go, so a steady stream of
  // frames makes no heap allocation for them.
  return std::allocate_shared<VEKOXUModelResult>(VEKOXURecyclingAllocator<VEKOXUModelResult>(recycler_),
                                                 resultValues(result, area), t0,
                                                 fnd::Milliseconds(fnd::Seconds(t1 - t0)).count());
}

VEKOXUModelResultPtr VEKOXUFrameProcessor::processRawImg(const gfx::ImagePtr& rawImg, const gfx::ImagePtr& scaledRawImg,
                                                         bool scanMode) {
  // Wraps the ready picture in a maker that simply returns it.
  return processRawImg(RawImgMaker([&rawImg] { return rawImg; }), scaledRawImg, scanMode);
}

VEKOXUModelResultPtr VEKOXUFrameProcessor::processRawImg(const RawImgMaker& makeRawImg,
                                                         const gfx::ImagePtr& scaledRawImg, bool scanMode) {
  auto verdict = detectImage(scaledRawImg);
  // Outside scan mode, the hold state is never touched.
  if (!scanMode) return verdict;
  const long code = verdict->warnCode();
  const double score = static_cast<double>(verdict->qualityScore());
  const double now = fnd::absoluteTime();

  std::optional<long> report;
  gfx::ImagePtr capturedRaw;
  gfx::ImagePtr capturedScaled;
  {
    fnd::MutexLock lock(holdMutex_);
    // With no hold yet, a good frame whose maker yields a picture starts one, and its time is the
    // hold's start. Warn codes are reported only when they change, and never while a hold runs.
    if (!goodImg_) {
      // A frame whose viewfinder picture cannot be made cannot be held.
      gfx::ImagePtr raw = code == VEKOXUWarnCodeGood && makeRawImg ? makeRawImg() : nullptr;
      if (raw) {
        goodImg_ = std::move(raw);
        goodScaledImg_ = scaledRawImg;
        maxQualityScore_ = score;
        holdStillStartAbsTime_ = now;
      }
      if (code != preWarnCode_) {
        preWarnCode_ = code;
        report = code;
      }
    } else {
      // Only a strictly better good frame replaces the held one. The start time stays put, and
      // frames that are not good leave the hold running.
      if (code == VEKOXUWarnCodeGood && score > maxQualityScore_ && makeRawImg) {
        if (auto raw = makeRawImg()) {
          goodImg_ = std::move(raw);
          goodScaledImg_ = scaledRawImg;
          maxQualityScore_ = score;
        }
      }
      // One hold gives one capture: later frames of the same hold send nothing more.
      const fnd::Milliseconds held = fnd::Seconds(now - holdStillStartAbsTime_);
      // With a hold-still time of 1500 ms, a frame 1.6 s after the start sends the capture.
      if (!captureSent_ && held.count() > holdStillTimeMills_) {
        captureSent_ = true;
        capturedRaw = goodImg_;
        capturedScaled = goodScaledImg_;
      }
    }
  }
  // The delegate is called only after holdMutex_ is released, so a delegate that calls resetState
  // does not wait on a lock this thread holds.
  if (report) onDetectionFrame(*report, verdict);
  if (capturedRaw) {
    if (auto target = delegate().lock()) target->onCaptureComplete(capturedRaw, capturedScaled);
  }
  return verdict;
}

void VEKOXUFrameProcessor::onDetectionFrame(long warnCode, const VEKOXUModelResultPtr& result) {
  if (auto target = delegate().lock()) target->onDetectionWarn(warnCode, result);
}

std::optional<std::string> VEKOXUFrameProcessor::errorCodeWithResult(const VEKOXUModelResultPtr& result) {
  // A null result counts as no card.
  const long code = result ? result->warnCode() : VEKOXUWarnCodeNoCard;
  switch (code) {
    case VEKOXUWarnCodeNoCard:
      return "NO_CARD";
    case VEKOXUWarnCodeTooSmallCard:
      return "TOO_SMALL_CARD";
    case VEKOXUWarnCodeEdgeCross:
      return "EDGE_CROSS";
    case VEKOXUWarnCodeCardPoorQuality:
      return "CARD_POOR_QUALITY";
    case VEKOXUWarnCodeGood:
      return std::nullopt;
    default:
      // Codes above VEKOXUWarnCodeGood that are not listed give "UNKOWN"; codes below it give
      // nothing.
      return code > VEKOXUWarnCodeGood ? std::optional<std::string>("UNKOWN") : std::nullopt;
  }
}
