// The entry class: what it stores for a session, the service configuration step with documents
// that do not parse, the orientation fallback, and starts that cannot run.
#include "trelis/VEKTrelisSDK.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/application.h"
#include "platform/ui/orientation.h"
#include "screens/VEKOXUBaseViewController.h"
#include "service/VEKOXUNetworkClient.h"
#include "tests/screens/screens_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

class VEKTrelisSDKTest : public screens_testing::ScreensTest {
 protected:
  // Resets the shared network client, so a service configuration made in one test does not carry
  // over into the next.
  void TearDown() override {
    VEKOXUNetworkClient::resetSharedForTesting();
    ScreensTest::TearDown();
  }
  // The process-wide internal configuration into which initWithConfig copies the session fields.
  static std::shared_ptr<VEKTrelisInternalConfig> shared() { return VEKTrelisInternalConfig::shareConfig(); }
};

TEST_F(VEKTrelisSDKTest, InitWithConfigStoresTheSessionFieldsAndForgetsTheBoundUser) {
  auto config = VEKTrelisConfig::initWithRegion("PH", 3, 1);
  config->setDetectionTimeoutInterval(12);
  config->setReturnEmptyOfOCR(true);
  // Bound before initialisation; the userId check below shows that initWithConfig clears it.
  VEKTrelisSDK::bindUser("lost-user");
  VEKTrelisSDK::initWithConfig(config);
  EXPECT_EQ(VEKTrelisSDK::sdkConfig(), config);
  EXPECT_EQ(shared()->region(), "PH");
  EXPECT_EQ(shared()->cardType(), 3);
  EXPECT_EQ(shared()->cardSide(), 1);
  EXPECT_EQ(shared()->detectionTimeoutInterval(), 12u);
  EXPECT_TRUE(shared()->returnEmptyOfOCR());
  EXPECT_EQ(shared()->userId(), std::nullopt);

  VEKTrelisSDK::bindUser("user-42");
  EXPECT_EQ(shared()->userId(), "user-42");
  // Without a configuration the stored one and its copies stay; the user is forgotten all the same.
  VEKTrelisSDK::initWithConfig(nullptr);
  EXPECT_EQ(VEKTrelisSDK::sdkConfig(), config);
  EXPECT_EQ(shared()->region(), "PH");
  EXPECT_EQ(shared()->userId(), std::nullopt);
  EXPECT_EQ(VEKTrelisSDK::sdkVersion(), "1.2.2");
}

TEST_F(VEKTrelisSDKTest, ServiceConfigurationTakesTheTuningValuesAndRefusesDocumentsThatAreNotJSONObjects) {
  const std::string config =
      R"({"accessKey":"k","sdkType":"t","detectionUrl":"https://service.invalid/detect",
          "eventTrackingUrl":"https://service.invalid/log","eventTrackingImageUrl":"https://service.invalid/images"})";
  // The params value is itself a JSON document inside a JSON string. Its holdStillTimeMills is
  // read into the tuning values.
  const std::string params = R"({"paramVersion":"v2","params":"{\"holdStillTimeMills\":1500}"})";
  const auto ok = VEKTrelisSDK::configService(config, params, true);
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(shared()->holdStillTimeMills(), 1500);

  struct Bad {
    std::string config;
    std::string params;
    const char* error;
  };
  const Bad cases[] = {
      {"{not json", params, "the configuration document is not JSON"},
      {"[1, 2]", params, "the configuration document is not a JSON object"},
      {config, "", "the item-parameter document is not JSON"},
      {config, R"("text")", "the item-parameter document is not a JSON object"},
  };
  for (const auto& bad : cases) {
    const auto status = VEKTrelisSDK::configService(bad.config, bad.params, false);
    EXPECT_FALSE(status) << bad.error;
    // rfind with position 0 returns 0 only when the error begins with the expected text. Extra
    // detail after that prefix is allowed.
    EXPECT_EQ(status.error.rfind(bad.error, 0), 0u) << status.error;
    // The earlier configuration stays in force.
    EXPECT_EQ(shared()->holdStillTimeMills(), 1500);
  }
}

TEST_F(VEKTrelisSDKTest, AnOrientationTheHostWindowCannotShowFallsBackToFollowingTheDevice) {
  struct Case {
    long setting;
    unsigned long windowMask;
    long expected;
  };
  const Case cases[] = {
      {VEKTrelisOrientationLandscape, ui::kOrientationMaskPortrait, VEKTrelisOrientationAuto},
      {VEKTrelisOrientationPortrait, ui::kOrientationMaskLandscape, VEKTrelisOrientationAuto},
      {VEKTrelisOrientationLandscape, ui::kOrientationMaskLandscapeHomeLeft, VEKTrelisOrientationLandscape},
      {VEKTrelisOrientationPortrait, ui::kOrientationMaskAll, VEKTrelisOrientationPortrait},
      {VEKTrelisOrientationAuto, ui::kOrientationMaskPortrait, VEKTrelisOrientationAuto},
  };
  for (const auto& c : cases) {
    auto config = VEKTrelisConfig::defaultConfig();
    config->uiConfig()->setOrientation(c.setting);
    VEKTrelisSDK::initWithConfig(config);
    auto window = makeWindow(true);
    window->setSupportedInterfaceOrientations(c.windowMask);
    auto host = ui::ViewController::create();
    window->setRootViewController(host);
    // Rewrites the orientation inside the config object itself, which is why the check reads
    // config rather than the internal copy.
    VEKTrelisSDK::checkSupportOriention(host);
    EXPECT_EQ(config->uiConfig()->orientation(), c.expected) << c.setting << " in window mask " << c.windowMask;
  }
}

class CountingDelegate : public VEKTrelisDelegate {
 public:
  void oxuOnDetectionComplete(const std::shared_ptr<VEKTrelisResult>& result) override { results.push_back(result); }
  std::vector<std::shared_ptr<VEKTrelisResult>> results;
};

// An unpresentable start reports its failure through the delegate on a later main-queue turn,
// never during the call.
TEST_F(VEKTrelisSDKTest, AStartThatCannotBePresentedIsAnsweredWithAResultAfterTheCall) {
  auto delegate = std::make_shared<CountingDelegate>();
  auto config = VEKTrelisConfig::defaultConfig();
  config->setDelegate(delegate);
  VEKTrelisSDK::initWithConfig(config);

  // Not in a window: nothing to present over.
  VEKTrelisSDK::startWithRootVC(ui::ViewController::create());
  EXPECT_TRUE(delegate->results.empty());
  // Runs the pending main-queue work, which delivers the result.
  pump();
  ASSERT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(delegate->results[0]->errorCodeEnumValue(), VEKTrelisErrorCodeDeviceNotSupport);
  EXPECT_EQ(delegate->results[0]->errorMsg(), "the host view controller is not in a window");

  // Already presenting something else.
  auto window = makeWindow(true);
  auto host = ui::ViewController::create();
  window->setRootViewController(host);
  host->presentViewController(ui::ViewController::create(), false);
  // Lets the other presentation complete before the start is tried.
  pump();
  VEKTrelisSDK::startWithRootVC(host);
  pump();
  ASSERT_EQ(delegate->results.size(), 2u);
  EXPECT_EQ(delegate->results[1]->errorMsg(), "the host view controller already presents another one");
}

// A bundle the capture page could not judge a single frame with, or that lacks the image of a
// control the user needs to act (so that the page would have no way out), is a set-up error: the
// start is refused with the model-error code and a message naming what is missing, and nothing
// shows. An image the host's image override supplies is not missing.
TEST_F(VEKTrelisSDKTest, AStartWithoutAUsableResourceBundleIsRefusedAsAModelError) {
  test_support::ScratchFolder scratch("sdk-resources");
  const std::filesystem::path shipped = std::filesystem::path(std::getenv("TRELIS_RESOURCE_DIR")) / "Assets.bundle";
  // Copies the shipped Assets.bundle into a named scratch folder, lets spoil damage that copy, and
  // returns the parent folder. setResourceDirectory expects the parent folder.
  const auto bundleWith = [&](const std::string& name, const std::function<void(const std::filesystem::path&)>& spoil) {
    const auto folder = scratch.path() / name;
    std::filesystem::create_directories(folder);
    std::filesystem::copy(shipped, folder / "Assets.bundle", std::filesystem::copy_options::recursive);
    spoil(folder / "Assets.bundle");
    return folder;
  };
  const std::string detector = "trelis-card_detection-v0.2.data";
  const std::string quality = "trelis-quality-v1.2.data";
  // This folder has no Assets.bundle at all.
  std::filesystem::create_directories(scratch.path() / "empty");
  const auto withoutDetector =
      bundleWith("without", [&](const auto& bundle) { std::filesystem::remove(bundle / detector); });
  // A folder is put where the quality model file should be, so the path exists but is not a file.
  const auto folderAsModel = bundleWith("folder", [&](const auto& bundle) {
    std::filesystem::remove(bundle / quality);
    std::filesystem::create_directory(bundle / quality);
  });
  // Halving the size keeps the file present but makes it fail to load.
  const auto halve = [](const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  };
  const auto damaged = bundleWith("damaged", [&](const auto& bundle) { halve(bundle / quality); });
  const auto damagedDetector = bundleWith("damaged-detector", [&](const auto& bundle) { halve(bundle / detector); });
  const auto bothDamaged = bundleWith("both-damaged", [&](const auto& bundle) {
    halve(bundle / detector);
    halve(bundle / quality);
  });
  const auto withoutImage = [&](const std::string& name, bool keepDamagedFiles) {
    return bundleWith(name + (keepDamagedFiles ? "-damaged" : "-missing"), [&](const auto& bundle) {
      // Every scale form is spoiled, since any one left intact could still supply the image.
      for (const char* suffix : {"", "@2x", "@3x"}) {
        const auto file = bundle / (name + suffix + ".png");
        if (keepDamagedFiles) {
          // A 40-byte file exists but cannot be read as an image.
          std::filesystem::resize_file(file, 40);
        } else {
          std::filesystem::remove(file);
        }
      }
    });
  };
  const auto withoutBack = withoutImage("oxu_back", false);
  const auto damagedShutter = withoutImage("oxu_take_photo", true);
  const std::string backButton = ": the back button (the only way to give up) would not show";
  const std::string shutter = ": the shutter (the only way to take the picture by hand) would not show";
  const struct {
    std::filesystem::path resources;
    std::string message;
  } cases[] = {
      {scratch.path() / "empty",
       "the resource bundle " + (scratch.path() / "empty/Assets.bundle").string() + " does not exist"},
      {withoutDetector,
       "the model asset " + (withoutDetector / "Assets.bundle" / detector).string() + " does not exist"},
      {folderAsModel, "the model asset " + (folderAsModel / "Assets.bundle" / quality).string() + " is a folder"},
      // The engine says "load model error" for either network: the message names the one that failed.
      {damaged, "the model asset " + (damaged / "Assets.bundle" / quality).string() +
                    " does not load (load model error): it is damaged"},
      {damagedDetector, "the model asset " + (damagedDetector / "Assets.bundle" / detector).string() +
                            " does not load (load model error): it is damaged"},
      {bothDamaged, "the model assets " + detector + " and " + quality + " in " +
                        (bothDamaged / "Assets.bundle").string() + " do not load (load model error): both are damaged"},
      {withoutBack, "the image " + (withoutBack / "Assets.bundle/oxu_back.png").string() +
                        " does not exist (nor its @2x and @3x forms)" + backButton},
      {damagedShutter,
       "the image " + (damagedShutter / "Assets.bundle/oxu_take_photo.png").string() + " is damaged" + shutter},
  };

  auto delegate = std::make_shared<CountingDelegate>();
  auto config = VEKTrelisConfig::defaultConfig();
  config->setDelegate(delegate);
  VEKTrelisSDK::initWithConfig(config);
  auto window = makeWindow(true);
  auto host = ui::ViewController::create();
  window->setRootViewController(host);
  for (const auto& c : cases) {
    // Points bundle lookups at this case's spoiled copy.
    fnd::Bundle::setResourceDirectory(c.resources);
    delegate->results.clear();
    VEKTrelisSDK::startWithRootVC(host);
    // A refused start presents nothing, and its result arrives only after pump.
    EXPECT_EQ(host->presentedViewController(), nullptr) << c.message;
    EXPECT_TRUE(delegate->results.empty());  // from the main queue, as every result
    pump();
    ASSERT_EQ(delegate->results.size(), 1u) << c.message;
    EXPECT_EQ(delegate->results[0]->errorCodeEnumValue(), VEKTrelisErrorCodeModelError);
    EXPECT_EQ(delegate->results[0]->errorCode(), "MODEL_ERROR");
    EXPECT_EQ(delegate->results[0]->errorMsg(), c.message);
  }
  // The host draws the missing controls itself.
  const auto drawn = screens_testing::cardPhoto();
  // Returns the bundle's image when there is one and the drawn picture otherwise, so missing or
  // damaged images are supplied by the host.
  config->uiConfig()->setLoadImage([drawn](const std::string&, gfx::ImagePtr image) { return image ? image : drawn; });
  for (const auto& resources : {withoutBack, damagedShutter}) {
    fnd::Bundle::setResourceDirectory(resources);
    VEKTrelisSDK::startWithRootVC(host);
    EXPECT_NE(host->presentedViewController(), nullptr) << resources << " with the host's images starts";
    pump();
    // Dismissed before the next start, because a host that already presents something is refused.
    host->dismissViewControllerAnimated(false);
    pump();
  }
  config->uiConfig()->setLoadImage(nullptr);
  fnd::Bundle::setResourceDirectory({});
  VEKTrelisSDK::startWithRootVC(host);
  EXPECT_NE(host->presentedViewController(), nullptr) << "the shipped bundle starts";
  host->dismissViewControllerAnimated(false);
  pump();
}

TEST_F(VEKTrelisSDKTest, TheFlowIsAFullScreenStackWithoutBarAroundTheCapturePage) {
  std::string refusal;
  // If the stack cannot be built, refusal receives the reason, which the assertion prints.
  auto nav = VEKTrelisSDK::createSDKNavigationController(&refusal);
  ASSERT_NE(nav, nullptr) << refusal;
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(nav->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_NE(dynamic_cast<VEKOXUBaseViewController*>(nav->viewControllers()[0].get()), nullptr);
  // The capture page is created without loading its view, so nothing is built before presentation.
  EXPECT_FALSE(nav->viewControllers()[0]->isViewLoaded());
}

}  // namespace
