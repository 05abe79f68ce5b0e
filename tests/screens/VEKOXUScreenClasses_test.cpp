/*
 * Checks how a module role gets its instance. A host class registered under the overlay's parent
 * name replaces the default overlay, including inside the mask view. A class that makes nothing,
 * throws, makes the wrong type, or no longer descends from the overlay falls back to the default,
 * with a log naming the class and the reason. With no host configuration the role gets the
 * default, and a role with no default gets nothing.
 */
#include "screens/VEKOXUScreenClasses.h"

#include "screens/VEKOXUMaskView.h"
#include "screens_test_support.h"

#include "platform/foundation/log.h"

#include <stdexcept>

namespace screens_testing {
namespace {

// A host's overlay that draws differently.
class HostOverlay : public VEKOXUOverlayView {
 public:
  // Counts mask colour settings so the test can see the mask view forwards the colour exactly
  // once.
  void setMaskColor(std::optional<gfx::Color> color) override {
    VEKOXUOverlayView::setMaskColor(color);
    ++maskColourSets;
  }
  int maskColourSets = 0;
};

class VEKOXUScreenClassesTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The default classes are registered anew for each test, so a role with no host class still
    // has its default.
    VEKOXUScreenClasses::registerDefaultClasses();
  }
};

TEST_F(VEKOXUScreenClassesTest, HostOverlayTakesThePlaceOfTheDefaultInTheMaskView) {
  auto host = VEKClassObject::registerClass<VEKOXUOverlayView>("HostOverlay", VEKTrelisConfig::kOverlayViewClassName,
                                                               [] { return std::make_shared<HostOverlay>(); });
  // The host class is bound to the scan overlay role only.
  config_->registerClass(host, VEKTrelisModuleTypeScanOverlay);

  fnd::LogCapture logs;
  VEKOXUMaskView mask({0, 0, 300, 200});
  auto overlay = std::dynamic_pointer_cast<HostOverlay>(mask.vfView());
  ASSERT_TRUE(overlay);
  mask.setMaskColor(gfx::Color::white());
  EXPECT_EQ(overlay->maskColor(), gfx::Color::white());
  // One colour set reaches the host overlay once, with nothing logged.
  EXPECT_EQ(overlay->maskColourSets, 1);
  EXPECT_TRUE(logs.lines().empty());
  // The preview overlay role keeps its own (default) class.
  auto preview = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypePreviewOverlay);
  ASSERT_TRUE(preview);
  EXPECT_FALSE(std::dynamic_pointer_cast<HostOverlay>(preview));
}

TEST_F(VEKOXUScreenClassesTest, UnusableHostClassesFallBackToTheDefaultWithALoggedReason) {
  using Factory = std::function<std::shared_ptr<VEKOXUOverlayView>()>;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> define;
    const char* reason;
  };
  const std::string overlay = VEKTrelisConfig::kOverlayViewClassName;
  // Four ways a host class can be unusable: an empty factory, a factory returning null, a factory
  // that throws, and one making a plain view that is not an overlay.
  const Case cases[] = {
      {"HostNullOverlay",
       [&](const std::string& n) { VEKClassObject::registerClass<VEKOXUOverlayView>(n, overlay, Factory()); },
       "made nothing"},
      {"HostEmptyOverlay",
       [&](const std::string& n) {
         VEKClassObject::registerClass<VEKOXUOverlayView>(n, overlay, [] { return nullptr; });
       },
       "made nothing"},
      {"HostThrowingOverlay",
       [&](const std::string& n) {
         VEKClassObject::registerClass<VEKOXUOverlayView>(
             n, overlay, []() -> std::shared_ptr<VEKOXUOverlayView> { throw std::runtime_error("no memory"); });
       },
       "no memory"},
      {"HostPlainViewOverlay",
       [&](const std::string& n) {
         VEKClassObject::registerClass<ui::View>(n, overlay, [] { return std::make_shared<ui::View>(); });
       },
       "made nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.define(c.name);
    config_->registerClass(VEKClassObject::named(c.name), VEKTrelisModuleTypeScanOverlay);
    // The registration itself is accepted; the fallback happens only when an instance is made.
    ASSERT_EQ(config_->classOfModuleType(VEKTrelisModuleTypeScanOverlay)->name(), c.name);
    fnd::LogCapture logs;
    auto made = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypeScanOverlay);
    ASSERT_TRUE(made);
    const VEKOXUOverlayView& madeView = *made;  // typeid of a plain reference: no call inside
    // The exact default type, not a subclass, is checked.
    EXPECT_EQ(typeid(madeView), typeid(VEKOXUOverlayView));
    EXPECT_TRUE(logs.contains(c.name)) << ::testing::PrintToString(logs.lines());
    EXPECT_TRUE(logs.contains(c.reason)) << ::testing::PrintToString(logs.lines());
  }

  // A class accepted as a subclass and later re-registered under another parent is refused when used.
  auto turncoat = VEKClassObject::registerClass<VEKOXUOverlayView>("HostTurncoatOverlay", overlay,
                                                                   [] { return std::make_shared<HostOverlay>(); });
  config_->registerClass(turncoat, VEKTrelisModuleTypeScanOverlay);
  // The same name is re-registered with an empty parent after the role already accepted it.
  VEKClassObject::registerClass<VEKOXUOverlayView>("HostTurncoatOverlay", "",
                                                   [] { return std::make_shared<HostOverlay>(); });
  fnd::LogCapture logs;
  auto made = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypeScanOverlay);
  const VEKOXUOverlayView& madeView = *made;  // typeid of a plain reference: no call inside
  EXPECT_EQ(typeid(madeView), typeid(VEKOXUOverlayView));
  EXPECT_TRUE(logs.contains("not a subclass of VEKOXUOverlayView"));
}

TEST_F(VEKOXUScreenClassesTest, DefaultClassWithoutAHostConfigurationOrForAnUnknownRole) {
  // Without a host configuration the role gets its default class.
  VEKTrelisInternalConfig::shareConfig()->setOriginConfig(nullptr);
  auto made = VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(VEKTrelisModuleTypeScanOverlay);
  ASSERT_TRUE(made);
  const VEKOXUOverlayView& madeView = *made;  // typeid of a plain reference: no call inside
  EXPECT_EQ(typeid(madeView), typeid(VEKOXUOverlayView));
  // Role 9, which has no default here, gets no instance.
  EXPECT_EQ(VEKOXUScreenClasses::instanceOfModule<VEKOXUOverlayView>(9), nullptr);
}

}  // namespace
}  // namespace screens_testing
