// Layout and style helpers of VEKOXUCommUtil: safe-area constraints, colours, the font rule, the
// tool bars' buttons, plain colour pictures, the screen size and the two orientation rules.

#include <algorithm>

#include "common/VEKOXUCommUtil.h"
#include "trelis/VEKTrelisConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "trelis/VEKTrelisUIConfig.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/orientation.h"
#include "platform/ui/screen.h"

namespace {

// Unlike the helper in VEKOXUCommUtil.cpp, this one also tolerates a null internal config.
std::shared_ptr<VEKTrelisUIConfig> hostUIConfig() {
  auto internal = VEKTrelisInternalConfig::shareConfig();
  auto config = internal ? internal->originConfig() : nullptr;
  return config ? config->uiConfig() : nullptr;
}

gfx::Color themeColor() {
  auto ui = hostUIConfig();
  // Without host UI settings the buttons use 0x30B043 at full opacity.
  return ui ? ui->toolButtonThemeColor() : gfx::Color::fromHexRGB(0x30B043, 1.0);
}

ui::LayoutConstraintPtr safeAreaConstraint(const ui::View* view, const ui::View* toSV, double constant,
                                           ui::LayoutAttribute attribute) {
  // Returns the constraint without activating it; the caller adds it.
  if (!view || !toSV) return nullptr;
  auto guide = toSV->safeAreaLayoutGuide();
  switch (attribute) {
    case ui::LayoutAttribute::Top:
      return view->topAnchor().constraintEqualToAnchor(guide.topAnchor(), constant);
    case ui::LayoutAttribute::Left:
      return view->leftAnchor().constraintEqualToAnchor(guide.leftAnchor(), constant);
    case ui::LayoutAttribute::Right:
      return view->rightAnchor().constraintEqualToAnchor(guide.rightAnchor(), constant);
    // Bottom, and any attribute other than the three above, pins the bottom edges.
    default:
      return view->bottomAnchor().constraintEqualToAnchor(guide.bottomAnchor(), constant);
  }
}

}  // namespace

ui::LayoutConstraintPtr VEKOXUCommUtil::topContraintOf(const ui::View* view, const ui::View* toSV, double constant) {
  return safeAreaConstraint(view, toSV, constant, ui::LayoutAttribute::Top);
}

ui::LayoutConstraintPtr VEKOXUCommUtil::leftContraintOf(const ui::View* view, const ui::View* toSV, double constant) {
  return safeAreaConstraint(view, toSV, constant, ui::LayoutAttribute::Left);
}

ui::LayoutConstraintPtr VEKOXUCommUtil::rightContraintOf(const ui::View* view, const ui::View* toSV, double constant) {
  return safeAreaConstraint(view, toSV, constant, ui::LayoutAttribute::Right);
}

ui::LayoutConstraintPtr VEKOXUCommUtil::bottomContraintOf(const ui::View* view, const ui::View* toSV, double constant) {
  return safeAreaConstraint(view, toSV, constant, ui::LayoutAttribute::Bottom);
}

gfx::Color VEKOXUCommUtil::colorWithHexRGB(long rgb, double alpha) {
  // For example, 0xFF30B043 is read as 0x30B043.
  return gfx::Color::fromHexRGB(rgb & 0xFFFFFF, alpha);
}

gfx::Font VEKOXUCommUtil::fontWithSize(double size, bool isBold) {
  // An empty font name is skipped. A name the system cannot load also falls back to the system
  // font.
  if (auto ui = hostUIConfig(); ui && ui->fontName() && !ui->fontName()->empty()) {
    if (auto font = gfx::Font::named(*ui->fontName(), size)) return *font;
  }
  return isBold ? gfx::Font::boldSystemFont(size) : gfx::Font::systemFont(size);
}

gfx::ImagePtr VEKOXUCommUtil::imgWithColor(const gfx::Color& color, gfx::Size size) {
  auto screen = ui::Screen::mainScreen();
  // Without a main screen the picture is drawn at one pixel per point.
  double scale = screen ? screen->scale() : 1.0;
  return gfx::Image::filled(size, scale, color.premultipliedARGB32());
}

std::shared_ptr<ui::Button> VEKOXUCommUtil::buttonWithTitle(const std::string& title) {
  const gfx::Color theme = themeColor();
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->layer()->setCornerRadius(6);
  // Clipping makes the background picture follow the rounded corners.
  button->setClipsToBounds(true);
  button->titleLabel()->setFont(fontWithSize(15, false));
  button->setTitle(title, ui::kControlStateNormal);
  button->setBackgroundImage(imgWithColor(theme, {80, 42}), ui::kControlStateNormal);
  // The pressed look is the theme colour at 60% alpha under a half-transparent white title.
  button->setBackgroundImage(imgWithColor(theme.withAlpha(0.6), {80, 42}), ui::kControlStateHighlighted);
  button->setTitleColor(gfx::Color::white(), ui::kControlStateNormal);
  button->setTitleColor(gfx::Color::white().withAlpha(0.5), ui::kControlStateHighlighted);
  return button;
}

std::shared_ptr<ui::Button> VEKOXUCommUtil::borderButtonWithTitle(const std::string& title) {
  const gfx::Color theme = themeColor();
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->titleLabel()->setFont(fontWithSize(15, false));
  button->setTitle(title, ui::kControlStateNormal);
  button->layer()->setCornerRadius(6);
  // This button has no background picture; its look is the 1-point theme-coloured border with a
  // title in the same colour.
  button->layer()->setBorderWidth(1);
  button->layer()->setBorderColor(theme);
  button->setClipsToBounds(true);
  button->setTitleColor(theme, ui::kControlStateNormal);
  button->setTitleColor(theme.withAlpha(0.5), ui::kControlStateHighlighted);
  return button;
}

VEKOXUCommUtil::PorButtonMetrics VEKOXUCommUtil::porButtonMetrics(gfx::Size titleSize, gfx::Size imageSize) {
  // Example: a title of 60×17 and an image of 24×24 give a 60×41 button, title insets (24, -24, 0,
  // 0) and image insets (-17, 0, 0, -60).
  const double w = std::max(imageSize.width, titleSize.width);
  // Each element is centred with the other beside it, so each inset takes back exactly the other's
  // width: the title moves left by the image's, the image gives up the title's on its right. Then
  // both are centred in the button whichever is wider (insets of the button's width instead leave
  // a title wider than the image, and the image with it, hanging out over the button's left edge).
  return {{w, titleSize.height + imageSize.height},
          {imageSize.height, -imageSize.width, 0, 0},
          {-titleSize.height, 0, 0, -titleSize.width}};
}

std::shared_ptr<ui::Button> VEKOXUCommUtil::porButtonWithTitle(const std::string& title, const gfx::ImagePtr& img) {
  const gfx::Color theme = themeColor();
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->titleLabel()->setFont(fontWithSize(14, false));
  button->setTitleColor(theme, ui::kControlStateNormal);
  button->setTitleColor(theme.withAlpha(0.5), ui::kControlStateHighlighted);
  button->setImage(img, ui::kControlStateNormal);
  button->setTitle(title, ui::kControlStateNormal);

  // The title is measured only after its font and text are set, so the fitting size reflects both.
  const gfx::Size titleSize = button->titleLabel()->systemLayoutSizeFittingSize({0, 0});
  // Without an image the image size is zero, so the button takes the title's size and both insets
  // are zero.
  const gfx::Size imageSize = img ? img->size() : gfx::Size{};
  const PorButtonMetrics m = porButtonMetrics(titleSize, imageSize);
  button->setTitleEdgeInsets(m.titleInsets);
  button->setImageEdgeInsets(m.imageInsets);
  // This must be switched off, or the constraints built from the autoresizing mask would conflict
  // with the size constraints below.
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Unlike the safe-area helpers, this button activates its own width and height constraints.
  ui::LayoutConstraint::activateConstraints({button->widthAnchor().constraintEqualToConstant(m.size.width),
                                             button->heightAnchor().constraintEqualToConstant(m.size.height)});
  return button;
}

gfx::Size VEKOXUCommUtil::currScreenSize() {
  auto screen = ui::Screen::mainScreen();
  if (!screen) return {0, 0};
  const gfx::Size s = screen->bounds().size;
  // The result does not depend on rotation: 844×390 bounds and 390×844 bounds both give (390,
  // 844).
  return {std::min(s.width, s.height), std::max(s.width, s.height)};
}

bool VEKOXUCommUtil::isPortraitOrientation() {
  const long device = ui::Device::current().orientation();
  if (ui::isPortraitOrientation(device)) return true;
  // A device reading that is neither portrait nor landscape falls through to the interface, where
  // anything not landscape, unknown included, counts as portrait.
  if (ui::isLandscapeOrientation(device)) return false;
  // Unknown, face up or face down: the interface decides.
  return !ui::isLandscapeOrientation(ui::Application::shared().statusBarOrientation());
}

long VEKOXUCommUtil::videoOrientation() {
  const long interface = ui::Application::shared().statusBarOrientation();
  // Interface values 2 to 4 are returned as they are.
  if (interface == 2 || interface == 3 || interface == 4) return interface;
  // Any other known interface value gives portrait, and the device is not asked.
  if (interface != ui::kOrientationUnknown) return ui::kOrientationPortrait;
  const long device = ui::Device::current().orientation();
  // Only an unknown interface reaches the device. Its values 2 to 4 are passed through, and any
  // other value gives portrait.
  if (device == 2 || device == 3 || device == 4) return device;
  return ui::kOrientationPortrait;
}
