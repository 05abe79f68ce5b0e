// The main job's phone at rest: the capture flow's scan screen in portrait, the camera filming an
// empty table (the "no-card" scene), the shipped networks judging every frame "no card", nothing
// on screen changing but the countdown once a second (its scan is made an hour long). Each
// iteration is one turn of the main job's loop: its harness reads the screen (the progress
// printer's poll, the scripted user's look for something to tap), then the phone's clock moves one
// step and everything it set off runs (the camera's frame and its analysis, timers, what is posted
// back to the main queue, layout).
//
// Steps outnumber frames (see the iteration count below): frames_per_step says by how much.
// Counted in steady state, on every thread, per camera frame: allocs_every_frame, the heap
// allocations of our code over all steps; and over the still steps (those without a countdown
// tick), per frame in them:
// - allocs_ours: the heap allocations of our code, and allocs_ncnn, those inside ncnn (the
//   networks' passes and helpers, wrapped at link time as bench/engine/network_passes.h says);
// - layout: those inside layout passes (LayoutEngine::layoutTree, wrapped at link time), and
//   layout_passes, how many passes ran;
// - harness: those of the main job's own reading of the screen (once per step);
// - loop: the rest of ours: the run loop, timers, the camera's frame delivery, the frame road,
//   the engine and the event log.
// And per countdown tick (a new text in the countdown label, which lays the screen out again only
// when the text takes another width): tick_allocs and tick_layout; and settled_pass, what a layout
// pass asked for by hand over the settled window allocates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/common/built_in_service.h"
#include "bench/engine/network_passes.h"
#include "apps/common/phone_clock.h"
#include "apps/host/host_scenarios.h"
#include "apps/host/progress_printer.h"
#include "apps/host/screen_probe.h"
#include "apps/host/simulated_user.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/sandbox.h"
#include "platform/media/camera_permission.h"
#include "platform/media/capture_device.h"
#include "platform/media/frame_source.h"
#include "platform/ui/label.h"
#include "platform/ui/layout_engine.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "screens/VEKOXUScanMainView.h"
#include "tests/support/allocation_counter.h"
#include "trelis/VEKTrelisSDK.h"

namespace {

long long layoutPasses = 0;
long long layoutAllocations = 0;
int layoutDepth = 0;

}  // namespace

// The linker sends every call of ui::LayoutEngine::layoutTree here (--wrap); a pass started inside
// another counts in the outer one.
extern "C" void __real__ZN2ui12LayoutEngine10layoutTreeERNS_4ViewE(ui::View& root);
extern "C" void __wrap__ZN2ui12LayoutEngine10layoutTreeERNS_4ViewE(ui::View& root) {
  const bool outermost = layoutDepth++ == 0;
  const long long before = test_support::threadAllocationCount();
  __real__ZN2ui12LayoutEngine10layoutTreeERNS_4ViewE(root);
  --layoutDepth;
  if (!outermost) return;
  ++layoutPasses;
  layoutAllocations += test_support::threadAllocationCount() - before;
}

namespace {

// The progress printer tells every countdown tick on standard output; a benchmark's report
// stays readable with those lines sent nowhere while it runs.
class QuietOutput {
 public:
  QuietOutput() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_;
};

// The camera's scene, counting the frames the camera films.
class CountedFrames final : public media::FrameSource {
 public:
  explicit CountedFrames(std::shared_ptr<media::FrameSource> scene) : scene_(std::move(scene)) {}
  std::shared_ptr<media::BiPlanarPixelBuffer> frameAtTime(double secondsSinceStart) override {
    auto frame = scene_->frameAtTime(secondsSinceStart);
    if (frame) frames_.fetch_add(1, std::memory_order_relaxed);
    return frame;
  }
  long long frames() const { return frames_.load(std::memory_order_relaxed); }

 private:
  const std::shared_ptr<media::FrameSource> scene_;
  std::atomic<long long> frames_ = 0;
};

struct StepCount {
  long long all = 0;
  long long ncnn = 0;
  long long layout = 0;
  long long passes = 0;
  long long harness = 0;
  long long frames = 0;
  long long steps = 0;

  void add(const StepCount& other) {
    all += other.all;
    ncnn += other.ncnn;
    layout += other.layout;
    passes += other.passes;
    harness += other.harness;
    frames += other.frames;
    ++steps;
  }
  double perStep(long long value) const { return steps == 0 ? 0.0 : static_cast<double>(value) / steps; }
  double perFrame(long long value) const { return frames == 0 ? 0.0 : static_cast<double>(value) / frames; }
};

void BM_MainJobStillNoCard(benchmark::State& state) {
  if (!std::getenv("TRELIS_RESOURCE_DIR")) fnd::Bundle::setResourceDirectory(TRELIS_DEFAULT_RESOURCE_DIR);
  const auto folder = std::filesystem::temp_directory_path() / ("trelis-bench-host-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "screenshots");
  QuietOutput quiet;

  // The main job's phone, camera and host page (apps/host/host_run.cpp).
  apps::PhoneClock phone;
  fnd::setSandboxRoot(folder / "sandbox");
  ui::Screen::setMainScreen(ui::Screen::create({360, 640}, 2));
  const auto scene = std::make_shared<CountedFrames>(host::scenarioSource("no-card"));
  media::CaptureDevice::setSystemDevices({media::CaptureDevice::create(
      media::CaptureDevice::fullFeaturedDescription(media::kCaptureDevicePositionBack), scene)});
  media::CameraPermission::setAuthorizationStatus(media::kAuthorizationStatusAuthorized);
  auto window = ui::Window::create();
  auto hostPage = ui::ViewController::create();
  window->setRootViewController(hostPage);
  window->makeKeyAndVisible();
  if (!VEKTrelisSDK::configService(apps::builtInConfigDocument(), apps::builtInItemParam(), true)) {
    state.SkipWithError("the built-in service configuration was refused");
    return;
  }
  auto config = VEKTrelisConfig::defaultConfig();
  config->setDetectionTimeoutInterval(3600);
  host::ScreenProbe probe(window, hostPage);
  auto printer = std::make_shared<host::ProgressPrinter>(probe, folder / "screenshots", nullptr);
  config->setDelegate(printer);
  VEKTrelisSDK::initWithConfig(config);
  VEKTrelisSDK::startWithRootVC(hostPage);
  host::SimulatedUser user({{host::UserAction::shutter, {}}, {host::UserAction::confirm, {}}}, std::nullopt, probe,
                           *printer);
  printer->startClock();
  phone.settle();

  // One turn of the main job's loop.
  const auto turn = [&] {
    StepCount count;
    const long long all = test_support::allocationCount();
    const long long ncnn = bench_networks::allocations();
    const long long layout = layoutAllocations;
    const long long passes = layoutPasses;
    const long long harness = test_support::threadAllocationCount();
    const long long frames = scene->frames();
    printer->poll();
    user.act(printer->secondsSinceStart());
    count.harness = test_support::threadAllocationCount() - harness;
    phone.step();
    count.all = test_support::allocationCount() - all;
    count.ncnn = bench_networks::allocations() - ncnn;
    count.layout = layoutAllocations - layout;
    count.passes = layoutPasses - passes;
    count.frames = scene->frames() - frames;
    return count;
  };
  // Two seconds to settle: the camera running, the first verdict told, caches and rings filled.
  for (int i = 0; i < 60; ++i) turn();
  // As the main job ends: the user leaves the flow, which goes, and the phone is put away.
  const auto putAway = [&] {
    for (int step = 0; step < 300 && probe.flow(); ++step) {
      user.giveUp();
      phone.step();
    }
    window.reset();
    hostPage.reset();
    phone.settle();
    VEKTrelisSDK::shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  };
  std::shared_ptr<ui::Label> countdown;
  if (const auto screen = probe.scanScreen()) countdown = screen->timeLabel();
  if (!countdown || !printer->results().empty()) {
    state.SkipWithError("the scan screen is not on screen with its countdown");
    countdown.reset();
    putAway();
    return;
  }

  StepCount still;
  StepCount ticks;
  StepCount every;
  for (auto _ : state) {
    const std::string shown = countdown->text();
    const StepCount count = turn();
    (countdown->text() == shown ? still : ticks).add(count);
    every.add(count);
  }
  countdown.reset();
  // A pass over the settled window asked for by hand (as a tap asks for one) only reads the tree.
  const long long beforePass = test_support::threadAllocationCount();
  window->layoutIfNeeded();
  const long long settledPass = test_support::threadAllocationCount() - beforePass;
  state.counters["frames_per_step"] = every.perStep(every.frames);
  state.counters["allocs_ours"] = still.perFrame(still.all - still.ncnn);
  state.counters["allocs_every_frame"] = every.perFrame(every.all - every.ncnn);
  state.counters["allocs_ncnn"] = still.perFrame(still.ncnn);
  state.counters["layout"] = still.perFrame(still.layout);
  state.counters["layout_passes"] = still.perFrame(still.passes);
  state.counters["harness"] = still.perFrame(still.harness);
  state.counters["loop"] = still.perFrame(still.all - still.ncnn - still.layout - still.harness);
  state.counters["tick_allocs"] = ticks.perStep(ticks.all - ticks.ncnn);
  state.counters["tick_layout"] = ticks.perStep(ticks.layout);
  state.counters["settled_pass"] = static_cast<double>(settledPass);
  if (probe.read().pageState != 1) state.SkipWithError("the scan ended during the run");
  putAway();
}
// 620 steps of the phone's clock: about 490 camera frames and 16 countdown ticks in 16 simulated
// seconds (frames_per_step is about 0.79: a frame timer that falls a hair after a step's end
// fires in a step of its own).
BENCHMARK(BM_MainJobStillNoCard)->Unit(benchmark::kMillisecond)->Iterations(620);

}  // namespace
