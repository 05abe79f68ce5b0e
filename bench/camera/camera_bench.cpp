// The whole frame road of the capture camera view with the shipped networks (the bundle's model
// assets), as the main job runs it: a 1920 x 1080 4:2:0 full-range camera frame converted, turned
// upright, cropped to the viewfinder, scaled to the model input size, judged by the engine, put
// through the hold-still rule, and handed to the session's event log the way the capture screen
// does. /card: a card held in the viewfinder (detector pass, crop, quality pass); /no_card: an
// empty desk (detector pass only).
//
// Every round runs one frame, one pass of ncnn's MobileNetV2 and one copy of the frame's bytes
// (bench/engine/reference_work.h), interleaved, and takes the ratios round by round. The
// _back_to_back forms run frames only, one after the other as a camera loop runs them, so that each
// finds the caches as the frame before left them (the references between frames evict the frame
// road's buffers and tables); they report the times alone. Reported over the rounds as <name>_min,
// _med and _max:
// - frame_x_ref: the frame's time over MobileNetV2's;
// - outside_x_ref and outside_x_copy: the frame's time outside the two network passes (inside
//   ncnn's Extractor::extract), over MobileNetV2's and over the copy's;
// - frame_ms, outside_ms, ref_ms and copy_ms, the calling thread's processor time (the event
//   queue's work on a frame runs on another thread and is not in them).
// And per frame, in steady state: allocs_ours, the heap allocations of our code (frame road,
// engine, verdict, event-log hand-off and the event queue's work on it, on every thread), and
// allocs_ncnn, those inside ncnn (passes, helpers, the frame matrix).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "bench/engine/network_passes.h"
#include "bench/engine/reference_work.h"
#include "camera/VEKOXUCameraView.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/sandbox.h"
#include "platform/graphics/image_file.h"
#include "platform/media/synthetic_scene.h"
#include "service/VEKOXUEventLogManager.h"

namespace {

void configureTuning() {
  VEKTrelisInternalConfig::resetShareConfigForTesting();
  VEKTrelisInternalConfig::TuningValues tuning;
  tuning.modelMinSize = 256;
  tuning.outputMinSize = 1024;
  tuning.edgeLRPaddingRatio = 0.05f;
  tuning.edgeTBPaddingRatio = 0.1f;
  tuning.blurScoreThreshold = 0.35f;
  tuning.edgeMinGapRatioThreshold = 0.05f;
  tuning.cardMinAreaThreshold = 0.2f;
  tuning.holdStillTimeMills = 1e12;  // never captures, so every frame takes the whole road
  tuning.autoFocusInterval = 1000000000;
  VEKTrelisInternalConfig::shareConfig()->setTuningValues(tuning);
}

enum class Rounds { withReferences, backToBack };

void BM_Frame1080p(benchmark::State& state, bool withCard, Rounds rounds) {
  constexpr int kWidth = 1920;
  constexpr int kHeight = 1080;
  if (!std::getenv("TRELIS_RESOURCE_DIR")) fnd::Bundle::setResourceDirectory(TRELIS_DEFAULT_RESOURCE_DIR);
  const auto sandbox = std::filesystem::temp_directory_path() / "trelis-bench-camera";
  fnd::setSandboxRoot(sandbox);
  VEKOXUFrameProcessor::setModelAssetReader(nullptr);
  VEKOXUFrameProcessor::setEngineFactory(nullptr);
  configureTuning();
  bench_reference::MobileNetV2 reference;
  if (!reference.load()) {
    state.SkipWithError("cannot read mobilenet_v2.param");
    return;
  }
  bench_reference::FrameCopy frameCopy;

  // The scene as an upright phone shows it, a generated identity card (1.58 : 1, the kind the
  // networks learned) across 70 % of its width; the sensor films it turned, 1920 x 1080.
  std::vector<media::SceneStep> script;
  if (withCard) {
    constexpr double kCardWidth = 0.7;
    constexpr double kCardHeight = kCardWidth * kHeight / 1.58 / kWidth;
    media::SceneStep card =
        media::SceneStep::cardAt(1, {(1 - kCardWidth) / 2, (1 - kCardHeight) / 2, kCardWidth, kCardHeight});
    const auto picture = gfx::loadImage(std::string(TRELIS_DEFAULT_RESOURCE_DIR) + "/scene_cards/id_card_1.png");
    if (!picture.ok()) {
      state.SkipWithError("cannot read resources/scene_cards/id_card_1.png");
      return;
    }
    card.cardPicture = picture.value();
    script.push_back(card);
  } else {
    script.push_back(media::SceneStep::absent(1));
  }
  auto scene = media::SyntheticScene::create(kHeight, kWidth, script);
  auto device = media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), scene);
  media::CaptureDevice::setSystemDevices({device});

  // A portrait phone view of the frame's aspect, the viewfinder covering it.
  auto view = VEKCameraView::create<VEKOXUCameraView>({0, 0, 360, 360.0 * kWidth / kHeight});
  view->setNeedsLayout();
  view->layoutIfNeeded();
  view->setViewfinderArea(view->bounds());
  view->setCurrCameraPosition(media::kCaptureDevicePositionBack);
  view->opQueue()->sync([] {});
  view->frameProcessor()->initModel();
  if (view->modelLoadError()) {
    state.SkipWithError(view->modelLoadError()->c_str());
    return;
  }
  view->videoPreviewLayer()->connection()->setVideoOrientation(1);
  auto sample = std::make_shared<const media::SampleBuffer>(device->sensorFrameAtTime(0), 0.0);
  if (!sample->imageBuffer() || sample->imageBuffer()->widthOfPlane(0) != kWidth) {
    state.SkipWithError("the sensor frame is not 1920 x 1080");
    return;
  }
  auto output = media::CaptureVideoDataOutput::create();
  auto connection = output->connection();

  // The session's event log hears of every verdict, as the capture screen makes it.
  const std::optional<std::string> logId = VEKOXUEventLogManager::randomStr();
  VEKOXUEventLogManager::generateEventLogWithLogId(logId);
  auto verdicts = std::make_shared<long long>(0);
  auto good = std::make_shared<long long>(0);
  view->setOnFrameDetectedBlk(
      [logId, verdicts, good](const VEKOXUModelResultPtr& verdict, const gfx::ImagePtr& scaled) {
        if (verdict) ++*verdicts;
        if (verdict && verdict->warnCode() == VEKOXUWarnCodeGood) ++*good;
        VEKOXUEventLogManager::shared()->addFrame(scaled, verdict, logId);
      });
  const auto eventQueue = VEKOXUEventLogManager::shared()->queue();

  // Warm up: buffers sized (the event log's records too: more frames than its ring has slots),
  // caches filled, the event queue's worker running.
  for (int i = 0; i < 20; ++i) {
    view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
    eventQueue->sync([] {});
  }
  // What waiting for the event queue costs by itself, taken off the count below.
  const long long beforeSync = test_support::allocationCount();
  eventQueue->sync([] {});
  const long long syncAllocations = test_support::allocationCount() - beforeSync;
  *verdicts = 0;
  *good = 0;
  bench_reference::FrameFigures figures(state);
  bench_networks::resetWindows();
  long long frameNcnnAllocations = 0;
  const long long allocationsBefore = test_support::allocationCount();
  for (auto _ : state) {
    const double passesBefore = bench_networks::passes.seconds;
    const long long ncnnBefore = bench_networks::allocations();
    const double start = bench_clock::threadSeconds();
    view->captureOutputDidOutputSampleBuffer(*output, sample, connection);
    const double frame = bench_clock::millisecondsSince(start);
    frameNcnnAllocations += bench_networks::allocations() - ncnnBefore;
    const double outside = frame - (bench_networks::passes.seconds - passesBefore) * 1000;
    if (rounds == Rounds::backToBack) {
      figures.add(frame, outside);
      continue;
    }
    const double ref = reference.pass();
    const double copy = frameCopy.copy();
    figures.add(frame, outside, ref, copy);
  }
  // The event queue's work on the last frames counts too.
  eventQueue->sync([] {});
  const long long allocations = test_support::allocationCount() - allocationsBefore - syncAllocations;
  const double frames = static_cast<double>(state.iterations());
  // Everything outside ncnn is ours: the reference's pass allocates inside ncnn only, the copy and
  // the figures' room (reserved) not at all.
  state.counters["allocs_ours"] = static_cast<double>(allocations - bench_networks::allocations()) / frames;
  state.counters["allocs_ncnn"] = static_cast<double>(frameNcnnAllocations) / frames;
  figures.report(state);
  // The share of frames judged a good card: 1 with the card, 0 without.
  state.counters["good"] = static_cast<double>(*good) / frames;
  if (*verdicts < state.iterations()) state.SkipWithError("a frame gave no verdict");

  view->stopRunning();
  view->opQueue()->sync([] {});
  view.reset();
  VEKOXUEventLogManager::resetSharedForTesting();
  media::CaptureDevice::setSystemDevices({});
  std::error_code ignored;
  std::filesystem::remove_all(sandbox, ignored);
}

BENCHMARK_CAPTURE(BM_Frame1080p, card, true, Rounds::withReferences)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_Frame1080p, no_card, false, Rounds::withReferences)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_Frame1080p, card_back_to_back, true, Rounds::backToBack)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(BM_Frame1080p, no_card_back_to_back, false, Rounds::backToBack)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
