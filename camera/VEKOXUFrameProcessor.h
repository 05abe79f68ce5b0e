#pragma once

#include "camera/VEKOXUBlockRecycler.h"
#include "camera/VEKOXUFrameEngine.h"
#include "camera/VEKOXUFrameMatrix.h"
#include "camera/VEKOXUModelAssets.h"
#include "common/VEKOXUModelResult.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/graphics/image.h"

#include <json11.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using VEKOXUModelResultPtr = std::shared_ptr<const VEKOXUModelResult>;

// The camera view that owns a frame processor hears of warn-code changes and of the captured
// picture through this. Both are sent synchronously on the thread that handed in the frame.
class VEKOXUInternalDetectionDelegate {
 public:
  virtual ~VEKOXUInternalDetectionDelegate() = default;
  virtual void onDetectionWarn(long warnCode, const VEKOXUModelResultPtr& rawResult) = 0;
  virtual void onCaptureComplete(const gfx::ImagePtr& rawImg, const gfx::ImagePtr& scaledRawImg) = 0;
};

// Judges camera frames with the on-device engine: RGB matrix, engine, area inside
// the viewfinder margins, thresholds into the frame-result dictionary and a verdict. In scan mode
// it then applies the hold-still rule: from the first good frame on it keeps the best good frame,
// and once the hold-still time has passed since that first good frame it hands the best one to its
// delegate, once per hold.
//
// Threads: initModel, resetState and frame analysis run on the camera view's frame queue (the
// take-photo analysis on the main thread while the frame queue leaves the processor alone). The
// engine is swapped under a lock so that a model load never races an analysis.
class VEKOXUFrameProcessor {
 public:
  using EngineFactory = VEKOXUModelAssets::EngineFactory;

  VEKOXUFrameProcessor();

  // Builds and loads a new engine from the two model assets. A load that fails leaves no engine
  // (every frame is then judged "no card") and keeps the failure for modelLoadError().
  void initModel() EXCLUDES(engineMutex_);
  void resetState() EXCLUDES(holdMutex_);
  VEKOXUModelResultPtr detectImage(const gfx::ImagePtr& img) EXCLUDES(analysisMutex_);
  VEKOXUModelResultPtr processRawImg(const gfx::ImagePtr& rawImg, const gfx::ImagePtr& scaledRawImg, bool scanMode);
  // The same, with the viewfinder picture made only when the frame is to be held: most frames
  // are never held, and the full-resolution picture is the dearest part of a frame.
  using RawImgMaker = std::function<gfx::ImagePtr()>;
  VEKOXUModelResultPtr processRawImg(const RawImgMaker& makeRawImg, const gfx::ImagePtr& scaledRawImg, bool scanMode);
  void releaseResource() {}

  // The failure reason for a verdict's warn code ("NO_CARD" ... ), nothing for a good frame.
  static std::optional<std::string> errorCodeWithResult(const VEKOXUModelResultPtr& result);
  // The text of an engine status ("Success" ... "CardTooLarge"; "" for unknown values).
  static std::string statusText(int status);

  std::weak_ptr<VEKOXUInternalDetectionDelegate> delegate() const EXCLUDES(delegateMutex_);
  void setDelegate(std::weak_ptr<VEKOXUInternalDetectionDelegate> delegate) EXCLUDES(delegateMutex_);

  // The engine of the current camera run, nullptr until a load succeeded.
  std::shared_ptr<VEKOXUFrameEngine> trelis_service() const EXCLUDES(engineMutex_);
  // Why the last initModel left no engine; nothing after a successful load.
  std::optional<std::string> modelLoadError() const EXCLUDES(engineMutex_);

  // Tests and benchmarks choose the engine; the default makes a VEKOXUTrelisEngine.
  static void setEngineFactory(EngineFactory factory) { VEKOXUModelAssets::setEngineFactory(std::move(factory)); }
  // Model assets by name (default: the component's resource bundle).
  using ModelAssetReader = VEKOXUModelAssets::AssetReader;
  static void setModelAssetReader(ModelAssetReader reader) { VEKOXUModelAssets::setAssetReader(std::move(reader)); }

  static constexpr const char* kDetectorAssetName = VEKOXUModelAssets::kDetectorAssetName;
  static constexpr const char* kQualityAssetName = VEKOXUModelAssets::kQualityAssetName;

 private:
  VEKOXUModelResult::Values resultValues(const ukv::TrelisServiceResult& result, float area) const;
  void onDetectionFrame(long warnCode, const VEKOXUModelResultPtr& result) EXCLUDES(delegateMutex_);

  // Constant after construction.
  const std::shared_ptr<VEKTrelisInternalConfig> config_;
  const std::shared_ptr<VEKOXUBlockRecycler> recycler_;

  // Hold-still state, guarded by holdMutex_: frames come on the frame queue, resets on the op queue.
  mutable fnd::Mutex holdMutex_;
  double maxQualityScore_ GUARDED_BY(holdMutex_) = 0;
  double holdStillStartAbsTime_ GUARDED_BY(holdMutex_) = 0;
  double holdStillTimeMills_ GUARDED_BY(holdMutex_) = 0;
  gfx::ImagePtr goodImg_ GUARDED_BY(holdMutex_);
  gfx::ImagePtr goodScaledImg_ GUARDED_BY(holdMutex_);
  bool captureSent_ GUARDED_BY(holdMutex_) = false;
  long preWarnCode_ GUARDED_BY(holdMutex_) = -1;

  // The engine's input and engine calls, guarded by analysisMutex_: one analysis at a time,
  // whichever thread asks. Taken before engineMutex_, never after it.
  fnd::Mutex analysisMutex_;
  VEKOXUFrameMatrix matrix_ GUARDED_BY(analysisMutex_);
  std::vector<int> pads_ GUARDED_BY(analysisMutex_);

  // Guarded by engineMutex_: a model load swaps the engine while frames are judged.
  mutable fnd::Mutex engineMutex_;
  std::shared_ptr<VEKOXUFrameEngine> engine_ GUARDED_BY(engineMutex_);
  std::optional<std::string> modelLoadError_ GUARDED_BY(engineMutex_);

  // Guarded by delegateMutex_.
  mutable fnd::Mutex delegateMutex_;
  std::weak_ptr<VEKOXUInternalDetectionDelegate> delegate_ GUARDED_BY(delegateMutex_);
};
