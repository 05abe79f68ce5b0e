// Camera devices, capture session, late-frame dropping, permission and frame sources, on the
// injectable clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/png_codec.h"
#include "platform/graphics/yuv.h"
#include "platform/media/camera_permission.h"
#include "platform/media/capture_device.h"
#include "platform/media/capture_preview_layer.h"
#include "platform/media/capture_session.h"
#include "platform/media/image_folder_source.h"
#include "platform/media/synthetic_scene.h"
#include "platform/ui/device.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace media;

// Each test gets a fresh ManualClock installed as the current clock and a reset camera permission.
// TearDown clears the system devices and the device orientation, then drains the main run loop
// before removing the clock, so queued work still runs with the clock in place.
class CameraCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock_);
    CameraPermission::resetForTesting();
  }
  void TearDown() override {
    CaptureDevice::setSystemDevices({});
    ui::Device::current().reset();
    fnd::RunLoop::main().runUntilIdle();
    fnd::setCurrentClock(nullptr);
  }
  std::shared_ptr<fnd::ManualClock> clock_;
};

// Counts the frames and drops that an output reports. The counters are atomic because the
// callbacks can arrive on the delegate queue while the test thread reads them.
struct RecordingDelegate : CaptureVideoDataOutputSampleBufferDelegate {
  std::atomic<int> frames{0};
  std::atomic<int> drops{0};
  void captureOutputDidOutputSampleBuffer(CaptureVideoDataOutput&, const SampleBufferPtr& sample,
                                          const std::shared_ptr<CaptureConnection>&) override {
    // Only frames in full-range bi-planar 4:2:0 format are counted, so a frame in the wrong format
    // shows up as a missing frame.
    if (sample->imageBuffer()->pixelFormat() == kPixelFormat420YpCbCr8BiPlanarFullRange) ++frames;
  }
  void captureOutputDidDropSampleBuffer(CaptureVideoDataOutput&, const SampleBufferPtr&,
                                        const std::shared_ptr<CaptureConnection>&) override {
    ++drops;
  }
};

// A 64 x 48 scene with one second without a card, then one second with a card at {0.2, 0.2, 0.6,
// 0.6} of the frame.
std::shared_ptr<SyntheticScene> smallScene() {
  return SyntheticScene::create(64, 48, {SceneStep::absent(1), SceneStep::cardAt(1, {0.2, 0.2, 0.6, 0.6})});
}

TEST_F(CameraCaptureTest, DiscoveryByPositionAndAvailability) {
  auto back = CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack), smallScene());
  // Until setSystemDevices installs one, no camera counts as available. With one device, index 0
  // exists and index 1 does not.
  EXPECT_FALSE(CaptureDevice::isCameraSourceAvailable());
  CaptureDevice::setSystemDevices({back});
  EXPECT_TRUE(CaptureDevice::isCameraSourceAvailable());
  EXPECT_TRUE(CaptureDevice::isCameraDeviceAvailable(0));
  EXPECT_FALSE(CaptureDevice::isCameraDeviceAvailable(1));
  EXPECT_EQ(CaptureDevice::discoverBuiltInWideAngleCameras(kCaptureDevicePositionBack).size(), 1u);
  EXPECT_TRUE(CaptureDevice::discoverBuiltInWideAngleCameras(kCaptureDevicePositionFront).empty());
}

TEST_F(CameraCaptureTest, SettingsChangeOnlyUnderTheLockAndTheLockCanFail) {
  CaptureDevice::Description description = CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack);
  // Only locked and autofocus are offered, so the request for continuous autofocus below must
  // fail.
  description.focusModes = {kFocusModeLocked, kFocusModeAutoFocus};
  auto device = CaptureDevice::create(description, nullptr);
  std::vector<long> seen;
  // The observer records each focus mode the device moves to, in order.
  const auto token = device->addFocusModeObserver([&](long mode) { seen.push_back(mode); });

  // Without lockForConfiguration, setters return false, and a second lock while the first is held
  // also fails.
  EXPECT_FALSE(device->setTorchMode(kTorchModeOn));  // not locked
  ASSERT_TRUE(device->lockForConfiguration());
  EXPECT_FALSE(device->lockForConfiguration());  // held already
  EXPECT_TRUE(device->setTorchMode(kTorchModeOn));
  EXPECT_FALSE(device->setFocusMode(kFocusModeContinuousAutoFocus));  // unsupported
  EXPECT_TRUE(device->setFocusMode(kFocusModeAutoFocus));
  EXPECT_TRUE(device->setFocusPointOfInterest({0.25, 0.75}));
  EXPECT_TRUE(device->setActiveVideoMinFrameDuration(makeMediaTime(1, 20)));
  device->unlockForConfiguration();
  // finishFocusing after autofocus moves the mode back to locked, which the observer records as
  // the second change.
  device->finishFocusing();
  EXPECT_EQ(seen, (std::vector<long>{kFocusModeAutoFocus, kFocusModeLocked}));
  EXPECT_EQ(device->torchMode(), kTorchModeOn);
  EXPECT_EQ(device->focusPointOfInterest(), (gfx::Point{0.25, 0.75}));

  device->removeFocusModeObserver(token);
  // The observer is removed first. With forced lock failure, the lock returns false and explains
  // itself in the error string.
  device->setLockFailsForTesting(true);
  std::string error;
  EXPECT_FALSE(device->lockForConfiguration(&error));
  EXPECT_FALSE(error.empty());
  // 1/20 and 2/40 compare equal, and 1/30 compares before 1/20, which gives -1.
  EXPECT_EQ(compareMediaTime(makeMediaTime(1, 20), makeMediaTime(2, 40)), 0);
  EXPECT_EQ(compareMediaTime(makeMediaTime(1, 30), makeMediaTime(1, 20)), -1);
}

TEST_F(CameraCaptureTest, InputsAreRefusedForMissingOrBusyDevices) {
  std::string error;
  // A null device and a device whose description refuses input both return a null input.
  EXPECT_EQ(CaptureDeviceInput::create(nullptr, &error), nullptr);
  EXPECT_FALSE(error.empty());
  auto description = CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack);
  description.refusesInput = true;
  EXPECT_EQ(CaptureDeviceInput::create(CaptureDevice::create(description, nullptr), &error), nullptr);

  auto session = CaptureSession::create();
  auto input = CaptureDeviceInput::create(
      CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack), nullptr));
  EXPECT_TRUE(session->addInput(input));
  // An input already in the session cannot be added again, and removing it leaves the session with
  // no inputs.
  EXPECT_FALSE(session->canAddInput(input));
  session->removeInput(input);
  EXPECT_TRUE(session->inputs().empty());
}

TEST_F(CameraCaptureTest, DeviceLetGoBySessionPutsItsTorchOut) {
  auto device = CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack), nullptr);
  auto input = CaptureDeviceInput::create(device);
  auto session = CaptureSession::create();
  ASSERT_TRUE(session->addInput(input));
  ASSERT_TRUE(device->lockForConfiguration());
  ASSERT_TRUE(device->setTorchMode(kTorchModeOn));
  device->unlockForConfiguration();
  // A new input wrapping the same device is not the session's input. Removal matches the input,
  // not its device, so the torch stays on.
  session->removeInput(CaptureDeviceInput::create(device));  // not in the session: nothing
  EXPECT_EQ(device->torchMode(), kTorchModeOn);
  // Removing the real input lets the device go, and that turns its torch off.
  session->removeInput(input);
  EXPECT_EQ(device->torchMode(), kTorchModeOff);
}

TEST_F(CameraCaptureTest, RunningSessionDeliversFramesOnTheClockAndDropsLateOnes) {
  auto device = CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack), smallScene());
  auto session = CaptureSession::create();
  auto output = CaptureVideoDataOutput::create();
  auto delegate = std::make_shared<RecordingDelegate>();
  auto queue = fnd::DispatchQueue::createSerial("test.frames");
  // Delegate calls run on this serial queue, which lets the test stall delivery by blocking the
  // queue.
  output->setSampleBufferDelegate(delegate, queue);
  session->beginConfiguration();
  ASSERT_TRUE(session->addOutput(output));
  ASSERT_TRUE(session->addInput(CaptureDeviceInput::create(device)));
  session->commitConfiguration();
  session->startRunning();

  // One tick: the clock moves exactly to the next frame time.
  auto tick = [&] {
    // Each tick jumps the media clock exactly to the session's next frame time and then runs the
    // main loop, so exactly one frame is due per tick.
    const auto next = session->nextFrameTime();
    ASSERT_TRUE(next.has_value());
    clock_->advanceMediaTimeTo(*next);
    fnd::RunLoop::main().runUntilIdle();
  };
  // The default frame interval is 1/30 s.
  EXPECT_DOUBLE_EQ(session->frameInterval(), 1.0 / 30.0);
  for (int i = 0; i < 3; ++i) {
    tick();
    // An empty sync waits until the delegate calls queued before it have run, so the counts read
    // afterwards are final.
    queue->sync([] {});
  }
  EXPECT_EQ(delegate->frames.load(), 3);
  EXPECT_EQ(delegate->drops.load(), 0);

  // The frame queue is held up: the next frame waits in it, the two after it are late.
  std::promise<void> release;
  auto released = release.get_future().share();
  // This block parks the serial queue. In the three ticks that follow, the first frame waits in
  // the queue behind it and the next two find a frame already waiting, so they are dropped. After
  // the release, the totals are 3 + 1 = 4 frames and 2 drops.
  queue->async([released] { released.wait(); });
  for (int i = 0; i < 3; ++i) tick();
  release.set_value();
  queue->sync([] {});
  EXPECT_EQ(delegate->frames.load(), 4);
  EXPECT_EQ(delegate->drops.load(), 2);
  EXPECT_EQ(output->deliveredFrameCount(), 4u);
  EXPECT_EQ(output->droppedFrameCount(), 2u);

  session->stopRunning();
  // Once stopped, the session has no next frame time, and running the loop for a full second
  // delivers nothing more.
  EXPECT_FALSE(session->nextFrameTime().has_value());
  fnd::RunLoop::main().runFor(1.0);
  queue->sync([] {});
  EXPECT_EQ(output->deliveredFrameCount(), 4u);
}

TEST_F(CameraCaptureTest, PreviewConnectionKeepsItsOrientation) {
  auto layer = CaptureVideoPreviewLayer::create(CaptureSession::create());
  // A layer made on a session has a connection, and one made on a null session has none.
  ASSERT_NE(layer->connection(), nullptr);
  layer->connection()->setVideoOrientation(3);
  // 7 is not accepted, so the orientation set before it, 3, remains.
  layer->connection()->setVideoOrientation(7);
  EXPECT_EQ(layer->connection()->videoOrientation(), 3);
  EXPECT_EQ(CaptureVideoPreviewLayer::create(nullptr)->connection(), nullptr);
}

TEST_F(CameraCaptureTest, PermissionOutcomes) {
  struct Case {
    long status;
    bool scripted;
    bool expected;
    int prompts;
    long after;
  };
  // A settled status answers without a prompt and ignores the scripted answer. Not determined
  // prompts once, gives the scripted answer after the 2.0 s delay, and records that answer as the
  // new status.
  for (const Case& c : {Case{kAuthorizationStatusAuthorized, false, true, 0, kAuthorizationStatusAuthorized},
                        Case{kAuthorizationStatusDenied, true, false, 0, kAuthorizationStatusDenied},
                        Case{kAuthorizationStatusRestricted, true, false, 0, kAuthorizationStatusRestricted},
                        Case{kAuthorizationStatusNotDetermined, false, false, 1, kAuthorizationStatusDenied},
                        Case{kAuthorizationStatusNotDetermined, true, true, 1, kAuthorizationStatusAuthorized}}) {
    CameraPermission::resetForTesting();
    CameraPermission::setAuthorizationStatus(c.status);
    CameraPermission::setScriptedAnswer(c.scripted, 2.0);
    std::promise<bool> answer;
    auto future = answer.get_future();
    CameraPermission::requestAccess([&answer](bool granted) { answer.set_value(granted); });
    if (c.prompts > 0) {
      // A zero-length wait shows that the callback has not yet run. At 1.0 s of the 2.0 s delay
      // the status is still undetermined, and the further 1.5 s passes the delay.
      EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
      clock_->advance(1.0);
      EXPECT_EQ(CameraPermission::authorizationStatus(), kAuthorizationStatusNotDetermined);
      clock_->advance(1.5);
    }
    // In the settled cases the clock never moves, so get returns the answer without needing any
    // clock time.
    EXPECT_EQ(future.get(), c.expected) << c.status;
    EXPECT_EQ(CameraPermission::promptCount(), c.prompts);
    EXPECT_EQ(CameraPermission::authorizationStatus(), c.after);
  }
}

TEST_F(CameraCaptureTest, SyntheticSceneFollowsItsScriptDeterministically) {
  // Four steps of 0.5 s each: no card, a centred card, the same card with a 12 added, and a card
  // that reaches past the right edge.
  auto scene = SyntheticScene::create(
      160, 120,
      {SceneStep::absent(0.5), SceneStep::cardAt(0.5, {0.25, 0.25, 0.5, 0.5}),
       SceneStep::cardAt(0.5, {0.25, 0.25, 0.5, 0.5}, 12), SceneStep::cardAt(0.5, {0.7, 0.2, 0.5, 0.5})});
  ASSERT_NE(scene, nullptr);
  // A width of 161 makes create return null.
  EXPECT_EQ(SyntheticScene::create(161, 120, {SceneStep::absent(1)}), nullptr);
  // 0.2 falls in step 0 and 0.7 in step 1, and times past the script stay on the last step, 3.
  EXPECT_EQ(scene->stepIndexAtTime(0.2), 0u);
  EXPECT_EQ(scene->stepIndexAtTime(0.7), 1u);
  EXPECT_EQ(scene->stepIndexAtTime(99), 3u);

  const auto absent = scene->renderStep(0);
  const auto sharp = scene->renderStep(1);
  const auto blurred = scene->renderStep(2);
  const auto crossing = scene->renderStep(3);
  // Rendering the same step twice gives identical pixels, and the extra 12 on step 2 changes the
  // picture from that of step 1.
  EXPECT_EQ(sharp.toRGBA(), scene->renderStep(1).toRGBA());
  EXPECT_NE(absent.pixel(80, 60), sharp.pixel(80, 60));
  EXPECT_NE(sharp.toRGBA(), blurred.toRGBA());
  // The crossing card reaches the right edge; the centred one does not.
  EXPECT_EQ(sharp.pixel(159, 60), absent.pixel(159, 60));
  EXPECT_NE(crossing.pixel(159, 60), absent.pixel(159, 60));

  // The 4:2:0 frame converts back to (about) the drawn colours.
  auto frame = scene->frameAtTime(0.7);
  ASSERT_NE(frame, nullptr);
  // 0.7 and 0.8 both fall in step 1 and return the same frame pointer, so a step's frame is reused
  // and not rebuilt.
  EXPECT_EQ(frame, scene->frameAtTime(0.8));
  auto back = gfx::convertFullRangeNV12(frame->frame());
  ASSERT_TRUE(back.ok());
  const auto drawn = sharp.pixel(80, 40);
  const auto converted = back.value().pixel(80, 40);
  // A tolerance of 6 per channel allows for the 4:2:0 round trip.
  EXPECT_NEAR(gfx::redOf(drawn), gfx::redOf(converted), 6);
  EXPECT_NEAR(gfx::greenOf(drawn), gfx::greenOf(converted), 6);
  EXPECT_NEAR(gfx::blueOf(drawn), gfx::blueOf(converted), 6);
}

TEST_F(CameraCaptureTest, ImageFolderSourceCyclesAndSkipsBrokenFiles) {
  const test_support::ScratchFolder scratch("camera_folder");
  const auto& folder = scratch.path();
  gfx::PixelBuffer odd(33, 21);
  odd.fill(gfx::argb32(255, 200, 10, 10));
  gfx::PixelBuffer even(40, 30);
  even.fill(gfx::argb32(255, 10, 200, 10));
  auto writeImage = [&](const char* name, const gfx::PixelBuffer& pixels) {
    auto png = gfx::encodePNG(*gfx::Image::create(pixels));
    ASSERT_TRUE(png.ok());
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.value().data()), static_cast<std::streamsize>(png.value().size()));
  };
  writeImage("a.png", odd);
  writeImage("b.png", even);
  // Entries named as pictures that are none: each skipped with its reason, none waited for.
  std::ofstream(folder / "c.jpg") << "not a picture";
  std::filesystem::create_directory(folder / "d.png");
  // mkfifo makes a named pipe, and opening one for reading with no writer blocks.
  ASSERT_EQ(::mkfifo((folder / "e.jpg").c_str(), 0600), 0);
  // A .txt name is not a picture name, so the file is neither loaded nor listed among the skipped.
  std::ofstream(folder / "notes.txt") << "ignored";
  // The reasons are expected in the order c, d, e.
  const std::vector<std::string> reasons = {"c.jpg: neither a PNG nor a JPEG", "d.png is a folder",
                                            "e.jpg is not a regular file"};

  std::string error;
  // Each picture lasts 0.5 s.
  auto source = ImageFolderSource::create(folder, 0.5, &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_EQ(source->frameCount(), 2u);
  EXPECT_EQ(source->skippedFiles(), reasons);
  // 0.1 falls in a, 0.6 in b, and 1.1 wraps around to a.
  EXPECT_EQ(source->frameAtTime(0.1)->width(), 32);
  EXPECT_EQ(source->frameAtTime(0.6)->width(), 40);
  EXPECT_EQ(source->frameAtTime(1.1)->width(), 32);

  // Without a usable picture the one error line says why.
  std::filesystem::remove(folder / "a.png");
  std::filesystem::remove(folder / "b.png");
  EXPECT_EQ(ImageFolderSource::create(folder, 1, &error), nullptr);
  // With no usable picture, the error names the folder and joins every skip reason with "; ".
  EXPECT_EQ(error,
            "no usable picture in " + folder.string() + ": " + reasons[0] + "; " + reasons[1] + "; " + reasons[2]);
  const test_support::ScratchFolder empty("camera_folder_empty");
  std::ofstream(empty.path() / "notes.txt") << "ignored";
  EXPECT_EQ(ImageFolderSource::create(empty.path(), 1, &error), nullptr);
  // A folder with no picture-named files gets its own reason.
  EXPECT_EQ(error, "no usable picture in " + empty.path().string() + ": it holds no .png, .jpg or .jpeg file");
  // A folder that does not exist is refused as well.
  EXPECT_EQ(ImageFolderSource::create(folder / "missing", 1, &error), nullptr);
}

}  // namespace

namespace {

// Red (high byte of red) of a pixel, and blue.
int redOf(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
// The two channels give a red/blue test for QuarterSource.
int blueOf(std::uint32_t argb) { return static_cast<int>(argb & 0xFF); }
// Red means the red channel is stronger than blue, which is enough to separate QuarterSource's two
// colours.
bool isRed(std::uint32_t argb) { return redOf(argb) > blueOf(argb); }

// A scene whose top left quarter is red and the rest blue, so that every turn shows.
class QuarterSource final : public FrameSource {
 public:
  // Builds a new 64 x 48 frame on every call, red where x < 32 and y < 24 and blue elsewhere,
  // whatever the time.
  std::shared_ptr<BiPlanarPixelBuffer> frameAtTime(double) override {
    gfx::PixelBuffer pixels(64, 48);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        pixels.setPixel(x, y, x < 32 && y < 24 ? gfx::argb32(255, 230, 20, 20) : gfx::argb32(255, 20, 20, 230));
      }
    }
    return BiPlanarPixelBuffer::fromPixels(pixels);
  }
};

}  // namespace

TEST_F(CameraCaptureTest, TheCameraIsFixedToThePhoneSoThePreviewShowsTheSceneAsItLies) {
  auto device = CaptureDevice::create(CaptureDevice::fullFeaturedDescription(kCaptureDevicePositionBack),
                                      std::make_shared<QuarterSource>());
  auto session = CaptureSession::create();
  auto output = CaptureVideoDataOutput::create();
  ASSERT_TRUE(session->addInput(CaptureDeviceInput::create(device)));
  ASSERT_TRUE(session->addOutput(output));
  // The frames carry the sensor's own orientation: landscape, home side on the right.
  EXPECT_EQ(output->connection()->videoOrientation(), 3);
  auto layer = CaptureVideoPreviewLayer::create(session);
  layer->setFrame({0, 0, 64, 48});
  layer->setVideoGravity(kLayerVideoGravityResize);

  // Each way the phone is held (the interface following it), the sensor's frame is the scene
  // turned with the phone, and the preview turned for that orientation shows the scene upright.
  // Face up keeps the way the phone was held last.
  struct Case {
    long held;
    int sensorWidth;
    long preview;
  };
  // Held at 1 or 2 the sensor frame is 48 wide, and at 3 or 4 it is 64 wide. The last case, 5,
  // yields the same width and preview as case 2.
  const Case cases[] = {{1, 48, 1}, {3, 64, 3}, {4, 64, 4}, {2, 48, 2}, {5, 48, 2}};
  session->startRunning();
  for (const auto& c : cases) {
    ui::Device::current().setOrientation(c.held);
    ASSERT_TRUE(session->deliverNextFrame()) << c.held;
    EXPECT_EQ(session->latestPicture()->width(), c.sensorWidth) << c.held;
    layer->connection()->setVideoOrientation(c.preview);
    auto context = gfx::BitmapContext::create({64, 48}, 1.0, true);
    layer->draw(*context);
    const gfx::PixelBuffer shown = context->pixels();
    // The red quarter must show at (8, 6) and at neither (56, 6) nor (8, 42), which pins the
    // picture both upright and unmirrored.
    EXPECT_TRUE(isRed(shown.pixel(8, 6))) << c.held;
    EXPECT_FALSE(isRed(shown.pixel(56, 6))) << c.held;
    EXPECT_FALSE(isRed(shown.pixel(8, 42))) << c.held;
  }
  session->stopRunning();
}

TEST_F(CameraCaptureTest, TurningAFrameKeepsItsPixelsAndRefusesOtherAngles) {
  auto frame = QuarterSource().frameAtTime(0);
  for (const auto& [degrees, width, redX, redY] :
       {std::tuple{0, 64, 8, 6}, std::tuple{90, 48, 42, 8}, std::tuple{180, 64, 56, 42}, std::tuple{270, 48, 6, 56}}) {
    auto turned = frame->turned(degrees);
    ASSERT_NE(turned, nullptr) << degrees;
    EXPECT_EQ(turned->width(), width) << degrees;
    auto pixels = gfx::convertFullRangeNV12(turned->frame());
    ASSERT_TRUE(pixels.ok());
    EXPECT_TRUE(isRed(pixels.value().pixel(redX, redY))) << degrees;
    // The mirrored column in the same row must not be red, which rules out a left-right flip.
    EXPECT_FALSE(isRed(pixels.value().pixel(turned->width() - 1 - redX, redY))) << degrees;
  }
  // An angle that is not a quarter turn yields null.
  EXPECT_EQ(frame->turned(45), nullptr);
}
