// A host that shuts the component down while the flow is still on screen (its run failed, or it is
// quitting) and keeps its own window and page a while longer, as a host's screen reader or a test
// harness does: the flow is taken down the way a host removes it itself (no result, its log saved
// as forced closed), and once shutdown has returned nothing of ours starts again, whatever the host
// lets go of afterwards and in which order.
#include <gtest/gtest.h>

#include <filesystem>

#include "camera/VEKOXUMainViewModel.h"
#include "platform/foundation/background_threads.h"
#include "screens/VEKOXUHUD.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "tests/screens/capture_flow_fixture.h"

namespace capture_flow_testing {
namespace {

std::size_t processThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

enum class OnScreen { justStarted, scanning, takingThePhoto, previewPage, uploading };

struct ShutdownCase {
  const char* name;
  OnScreen onScreen;
};

void PrintTo(const ShutdownCase& c, std::ostream* os) { *os << c.name; }

class CaptureFlowShutdown : public CaptureFlowFixture, public testing::WithParamInterface<ShutdownCase> {
 protected:
  void TearDown() override {
    // The test lets go of the host's window and page itself.
    if (!root) root = std::make_shared<HostViewController>(events);
    CaptureFlowFixture::TearDown();
  }

  long pageState() const {
    auto page = capturePage();
    return page && page->mainViewModel() ? page->mainViewModel()->state() : -1;
  }

  // Brings the flow to the state of the case, and answers the page it left on screen.
  std::weak_ptr<VEKOXUScanController> bringOnScreen(OnScreen onScreen) {
    config->setOperatingMode(onScreen == OnScreen::scanning || onScreen == OnScreen::uploading
                                 ? VEKTrelisOperatingModeScan
                                 : VEKTrelisOperatingModeTakePhoto);
    if (onScreen == OnScreen::scanning) {
      std::lock_guard lock(engine->mutex);
      engine->current = camera_test::Outcome::noCard();
    }
    if (onScreen == OnScreen::uploading) {
      answerDetection(service_test::ScriptedAnswer::held(R"({"code":"SUCCESS","transactionId":"T-9"})"));
    }
    if (onScreen == OnScreen::justStarted) {
      // Not even the presentation has finished.
      VEKTrelisSDK::initWithConfig(config);
      VEKTrelisSDK::startWithRootVC(root);
      return capturePage();
    }
    start();
    switch (onScreen) {
      case OnScreen::scanning:
        pump(0.5);
        break;
      case OnScreen::takingThePhoto:
      case OnScreen::previewPage: {
        EXPECT_TRUE(runUntil([this] { return pageState() == VEKOXUSDKStateTakePhoto; }, 10));
        if (onScreen == OnScreen::takingThePhoto) break;
        pump(0.2);
        auto view = std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(capturePage()->view());
        EXPECT_TRUE(view && tap(view->takePhotoBtnView()->button()));
        EXPECT_TRUE(runUntil([this] { return previewPage() != nullptr; }, 5));
        break;
      }
      case OnScreen::uploading:
        EXPECT_TRUE(runUntil([this] { return topPage() && VEKOXUHUD::hudForView(topPage()->view()); }, 10));
        EXPECT_TRUE(service.waitForInFlight(1));
        break;
      case OnScreen::justStarted:
        break;
    }
    return capturePage();
  }
};

TEST_P(CaptureFlowShutdown, TakesTheFlowDownFirstAndNothingStartsAfterIt) {
  const auto page = bringOnScreen(GetParam().onScreen);
  ASSERT_FALSE(page.expired()) << "the flow is not on screen";
  const std::string logId = page.lock()->eLogId();

  VEKTrelisSDK::shutdown();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_TRUE(page.expired()) << "the capture page outlived the shutdown";
  EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
  EXPECT_TRUE(host->results.empty()) << "a flow the host takes down delivers nothing";
  const json11::Json log = savedLog(logId);
  ASSERT_TRUE(log.is_object()) << "the session's log was not saved";
  EXPECT_TRUE(log["detail"]["force_closed"].bool_value());

  // The host lets go of its page, then of its window (and the other way round would do the same).
  const std::size_t threads = processThreadCount();
  root.reset();
  window.reset();
  config.reset();
  EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
  EXPECT_EQ(processThreadCount(), threads);
}

INSTANTIATE_TEST_SUITE_P(WhileOnScreen, CaptureFlowShutdown,
                         testing::Values(ShutdownCase{"JustStarted", OnScreen::justStarted},
                                         ShutdownCase{"Scanning", OnScreen::scanning},
                                         ShutdownCase{"TakingThePhoto", OnScreen::takingThePhoto},
                                         ShutdownCase{"OnThePreviewPage", OnScreen::previewPage},
                                         ShutdownCase{"WhileThePictureIsChecked", OnScreen::uploading}),
                         [](const testing::TestParamInfo<ShutdownCase>& param) { return param.param.name; });

}  // namespace
}  // namespace capture_flow_testing
