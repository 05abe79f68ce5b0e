/*
 * Exercises the host-facing configuration: the defaults made by defaultConfig and initWithRegion,
 * the clamped and type-checked property setters, the weak delegate, the operating-mode text table
 * and the UI configuration defaults. The largest part covers the module-class registry. There,
 * registerClass stores a class for a module type when it descends from that type's default screen
 * class; for a known type, a class outside the chain restores the default instead. Screen classes
 * come from VEKClassObject::registerClass, keyed by name with a parent name, and the tests compare
 * them by identity through VEKClassObject::named. A configuration built with the plain constructor
 * has empty values and no registry.
 */
#include "trelis/VEKTrelisConfig.h"
#include "trelis/VEKTrelisDelegate.h"

#include <gtest/gtest.h>

namespace {

// Minimal polymorphic type, so that registered test classes have something to construct.
struct Page {
  virtual ~Page() = default;
};

// Registers a test screen class under the given name and parent name. An empty parent gives a
// class outside every default chain.
std::shared_ptr<VEKClassObject> pageClass(const std::string& name, const std::string& parent) {
  return VEKClassObject::registerClass<Page>(name, parent, [] { return std::make_shared<Page>(); });
}

}  // namespace

TEST(VEKTrelisConfig, DefaultConfigDefaults) {
  auto config = VEKTrelisConfig::defaultConfig();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->region(), "ID");
  EXPECT_EQ(config->cardType(), 0);
  EXPECT_EQ(config->cardSide(), 0);
  EXPECT_EQ(config->detectionTimeoutInterval(), 20u);
  EXPECT_EQ(config->takePhotoAlertViewTimeoutInterval(), 0u);
  EXPECT_EQ(config->maxRetryTimes(), 0);
  EXPECT_TRUE(config->soundPlayEnable());
  EXPECT_FALSE(config->returnEmptyOfOCR());
  EXPECT_FALSE(config->callbackAfterPageDismissed());
  EXPECT_EQ(config->operatingMode(), VEKTrelisOperatingModeDefault);
  EXPECT_EQ(config->languageLprojName(), std::nullopt);
  EXPECT_EQ(config->delegate(), nullptr);
  ASSERT_TRUE(config->uiConfig());
  EXPECT_EQ(config->uiConfig()->cameraViewMarginLRInPortraitMode(), std::nullopt);

  // Module types 1 to 4 map to the default screen classes, with 3 and 4 sharing the overlay class.
  // Type 5 is outside the table.
  EXPECT_EQ(config->classOfModuleType(1), VEKClassObject::named("VEKOXUScanController"));
  EXPECT_EQ(config->classOfModuleType(2), VEKClassObject::named("VEKOXUPreviewImgController"));
  EXPECT_EQ(config->classOfModuleType(3), VEKClassObject::named("VEKOXUOverlayView"));
  EXPECT_EQ(config->classOfModuleType(4), VEKClassObject::named("VEKOXUOverlayView"));
  EXPECT_EQ(config->classOfModuleType(5), nullptr);

  auto custom = VEKTrelisConfig::initWithRegion("PH", 9, 1);
  EXPECT_EQ(custom->region(), "PH");
  EXPECT_EQ(custom->cardType(), 9);
  EXPECT_EQ(custom->cardSide(), 1);
}

TEST(VEKTrelisConfig, MaxRetryTimesNeverNegative) {
  auto config = VEKTrelisConfig::defaultConfig();
  // A negative count is stored as 0 instead of being rejected.
  config->setMaxRetryTimes(-3);
  EXPECT_EQ(config->maxRetryTimes(), 0);
  config->setMaxRetryTimes(2);
  EXPECT_EQ(config->maxRetryTimes(), 2);
}

TEST(VEKTrelisConfig, RegisterClassKeepsSubclassesAndResetsUnrelatedClasses) {
  auto scanController = VEKClassObject::named("VEKOXUScanController");
  auto myScan = pageClass("TestHostScanController", "VEKOXUScanController");
  auto unrelated = pageClass("TestUnrelatedPage", "");
  auto myOverlay = pageClass("TestHostOverlay", "VEKOXUOverlayView");

  auto config = VEKTrelisConfig::defaultConfig();
  // A subclass of the default scan controller replaces it for type 1.
  config->registerClass(myScan, VEKTrelisModuleTypeScanPage);
  EXPECT_EQ(config->classOfModuleType(1), myScan);
  // A class outside the chain is not simply ignored: it resets type 1 back to the default class.
  config->registerClass(unrelated, VEKTrelisModuleTypeScanPage);
  EXPECT_EQ(config->classOfModuleType(1), scanController);

  // Registering for type 4 changes only that slot, even though type 3 has the same default class.
  config->registerClass(myOverlay, VEKTrelisModuleTypePreviewOverlay);
  EXPECT_EQ(config->classOfModuleType(4), myOverlay);
  EXPECT_EQ(config->classOfModuleType(3), VEKClassObject::named("VEKOXUOverlayView"));
  // The scan subclass does not descend from the preview controller, so type 2 keeps its default.
  config->registerClass(myScan, VEKTrelisModuleTypePreviewPage);
  EXPECT_EQ(config->classOfModuleType(2), VEKClassObject::named("VEKOXUPreviewImgController"));

  // Types 0, 5 and -1 have no slot, so registering for them stores nothing.
  for (long type : {0L, 5L, -1L}) {
    config->registerClass(myScan, type);
    EXPECT_EQ(config->classOfModuleType(type), nullptr) << type;
  }
  // A null class is ignored and leaves the earlier overlay registration in place.
  config->registerClass(nullptr, VEKTrelisModuleTypePreviewOverlay);
  EXPECT_EQ(config->classOfModuleType(4), myOverlay);
}

TEST(VEKTrelisConfig, SubclassRegisteredBeforeItsDefaultClassExistsIsRecognisedLater) {
  // The default screen classes register themselves when the screens load; a host subclass named
  // by its parent is recognised as soon as its own chain is known.
  auto hostPreview = pageClass("TestHostPreview", "VEKOXUPreviewImgController");
  auto config = VEKTrelisConfig::defaultConfig();
  config->registerClass(hostPreview, VEKTrelisModuleTypePreviewPage);
  EXPECT_EQ(config->classOfModuleType(2), hostPreview);
}

TEST(VEKTrelisConfig, SetPropertyValueTakesTextForRegionAndNumbersForCardFields) {
  auto config = VEKTrelisConfig::defaultConfig();
  // cardType accepts only numbers. The text "7" is ignored and the old value stays.
  config->setPropertyValue(json11::Json("7"), "cardType");
  EXPECT_EQ(config->cardType(), 0);
  config->setPropertyValue(json11::Json(7), "cardType");
  EXPECT_EQ(config->cardType(), 7);
  // Fractions are truncated, so 1.9 becomes 1.
  config->setPropertyValue(json11::Json(1.9), "cardSide");
  EXPECT_EQ(config->cardSide(), 1);
  // A value too large for the field saturates at 2147483647 instead of wrapping.
  config->setPropertyValue(json11::Json(1e12), "cardSide");
  EXPECT_EQ(config->cardSide(), 2147483647);
  // A boolean is not taken as a number, so the saturated value stays.
  config->setPropertyValue(json11::Json(true), "cardSide");
  EXPECT_EQ(config->cardSide(), 2147483647);

  // region accepts only text, so the number 5 leaves "ID" in place.
  config->setPropertyValue(json11::Json(5), "region");
  EXPECT_EQ(config->region(), "ID");
  config->setPropertyValue(json11::Json("PH"), "region");
  EXPECT_EQ(config->region(), "PH");

  // operatingMode is not among the keys this setter changes.
  config->setPropertyValue(json11::Json(3), "operatingMode");
  EXPECT_EQ(config->operatingMode(), VEKTrelisOperatingModeDefault);
}

TEST(VEKTrelisConfig, ConfigurationMadeWithoutTheFactoryAnswersNothing) {
  // Built directly, the object has an empty region, a zero timeout, sound off and no UI
  // configuration.
  VEKTrelisConfig plain;
  EXPECT_EQ(plain.region(), "");
  EXPECT_EQ(plain.detectionTimeoutInterval(), 0u);
  EXPECT_FALSE(plain.soundPlayEnable());
  EXPECT_EQ(plain.operatingMode(), 0);
  EXPECT_EQ(plain.uiConfig(), nullptr);
  // Without the factory there is no registry, so registering has no effect and each type from 0 to
  // 5 answers null.
  plain.registerClass(VEKClassObject::named("VEKOXUScanController"), 1);
  for (long type = 0; type <= 5; ++type) {
    EXPECT_EQ(plain.classOfModuleType(type), nullptr) << type;
  }
}

TEST(VEKTrelisConfig, WeakReferencesDoNotKeepTheHostsObjectsAlive) {
  auto config = VEKTrelisConfig::defaultConfig();
  auto delegate = std::make_shared<VEKTrelisDelegate>();
  config->setDelegate(delegate);
  EXPECT_EQ(config->delegate(), delegate);
  // The configuration holds the delegate weakly, so dropping the test's last reference makes it
  // read as null.
  delegate.reset();
  EXPECT_EQ(config->delegate(), nullptr);
}

TEST(VEKTrelisConfig, OperatingModeTexts) {
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(1), "default");
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(2), "scan");
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(3), "take_photo");
  // Mode 0 and modes past 3 map to empty text.
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(0), "");
  EXPECT_EQ(VEKTrelisConfig::stringValueOfOperatingMode(4), "");
}

TEST(VEKTrelisUIConfig, FreshInstanceDefaults) {
  VEKTrelisUIConfig ui;
  for (bool flag :
       {ui.flipCameraBtnVisible(), ui.lightBtnVisible(), ui.topDescViewVisible(), ui.tipIconVisible(),
        ui.tipViewVisible(), ui.timerLabelVisible(), ui.navBarVisible(), ui.takePhotoTipViewVisible(),
        ui.takePhotoButtonVisible(), ui.takePhotoTipLeftIconVisible(), ui.previewPhotoTipLeftIconVisible()}) {
    // Each listed visibility flag starts on.
    EXPECT_TRUE(flag);
  }
  EXPECT_EQ(ui.orientation(), VEKTrelisOrientationAuto);
  EXPECT_EQ(ui.statusBarStyle(), 0);
  EXPECT_EQ(ui.fontName(), std::nullopt);
  EXPECT_EQ(ui.navBarAttrTitle(), std::nullopt);
  EXPECT_EQ(ui.takePhotoTipAttrText(), std::nullopt);
  EXPECT_EQ(ui.previewPhotoTipAttrText(), std::nullopt);
  EXPECT_EQ(ui.cameraViewMarginLRInPortraitMode(), std::nullopt);
  EXPECT_FALSE(ui.loadImage());
  EXPECT_FALSE(ui.loadLocalizedString());

  // The two tip backgrounds are translucent at 0.8 alpha and the nav bar is clear. The other
  // colors compared here are opaque.
  EXPECT_EQ(ui.pageBackgroundColor(), gfx::Color::fromHexRGB(0xF6F6F5, 1.0));
  EXPECT_EQ(ui.primaryTextColor(), gfx::Color::fromHexRGB(0x333333, 1.0));
  EXPECT_EQ(ui.toolButtonThemeColor(), gfx::Color::fromHexRGB(0x30B043, 1.0));
  EXPECT_EQ(ui.navBarBackgroundColor(), gfx::Color::clear());
  EXPECT_EQ(ui.takePhotoTipBackgroundColor(), gfx::Color::fromHexRGB(0xE0E0E0, 0.8));
  EXPECT_EQ(ui.previewPhotoTipBackgroundColor(), gfx::Color::fromHexRGB(0xE0E0E0, 0.8));
}
