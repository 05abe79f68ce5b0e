/*
 * Builds the dark overlay panel and the class-level operations that show, find, replace and fade
 * it. show removes the view's live panel of exactly the same class, then createIfNeeded makes one
 * with the maker and adds it on top. After that the spinner and the text are set, and the panel is
 * sized, centred on the main screen and faded in. fadeOutLater holds the panel only weakly and
 * marks it as fading so that finders skip it. sizeThatFits measures the panel and also places its
 * subviews.
 */
#include "screens/VEKOXUHUD.h"

#include "common/VEKOXUCommUtil.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

#include <algorithm>

namespace {

constexpr double kCornerRadius = 4;
constexpr double kHorizontalPadding = 28;  // 14 on each side of the text
constexpr double kLabelMarginToScreen = 8;
constexpr double kMinWidth = 120;
constexpr double kMinWidthOfOneLine = 65;
constexpr double kTopMargin = 18;
constexpr double kBottomMargin = 18;
constexpr double kSpinnerSide = 37;
constexpr double kSpinnerToText = 8;

gfx::Rect mainScreenBounds() {
  auto screen = ui::Screen::mainScreen();
  return screen ? screen->bounds() : gfx::Rect{};
}

// The room the panel has around the screen's centre without leaving the window's safe area: in
// landscape a long text then wraps before it reaches under the sensor housing.
gfx::Size roomAroundScreenCentre(const ui::View& panel) {
  auto screen = ui::Screen::mainScreen();
  if (!screen) return {};
  const gfx::Rect bounds = screen->bounds();
  const auto window = panel.window();
  const gfx::EdgeInsets insets =
      window ? window->safeAreaInsets() : screen->safeAreaInsets(ui::Application::shared().statusBarOrientation());
  const gfx::Rect safe = bounds.insetBy(insets);
  if (safe.isNull()) return bounds.size;
  const gfx::Point centre = bounds.center();
  // Example: an 844×390 landscape screen with 47-point side insets has its centre x at 422, which
  // is 375 from either safe edge, so the room is 750 wide.
  return {2 * std::max(0.0, std::min(centre.x - safe.minX(), safe.maxX() - centre.x)),
          2 * std::max(0.0, std::min(centre.y - safe.minY(), safe.maxY() - centre.y))};
}

void placeIfMoved(ui::View& view, const gfx::Rect& frame) {
  if (view.frame() != frame) {
    view.setFrame(frame);
  }
}

}  // namespace

VEKOXUHUD::VEKOXUHUD() {
  indicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
  addSubview(indicatorView_);
  msgLabel_ = std::make_shared<ui::Label>();
  msgLabel_->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  msgLabel_->setTextColor(gfx::Color::white());
  msgLabel_->setNumberOfLines(0);
  msgLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(msgLabel_);
  // The observer runs synchronously on the posting (main) thread and is removed in the destructor,
  // so the raw pointer never outlives the panel.
  orientationToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
      ui::kDeviceOrientationDidChangeNotification, nullptr, nullptr,
      [this](const fnd::Notification&) { orientationChanged(); });
}

VEKOXUHUD::~VEKOXUHUD() { fnd::NotificationCenter::defaultCenter().removeObserver(orientationToken_); }

std::shared_ptr<VEKOXUHUD> VEKOXUHUD::findPanel(const ui::ViewPtr& view, const std::type_info& type) {
  if (!view) {
    return nullptr;
  }
  const auto& subviews = view->subviews();
  // The search starts from the last subview, which is drawn on top, so the newest panel is found
  // first.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    auto* candidate = it->get();
    // The dynamic type must match exactly; this keeps each class's panels apart and makes the
    // static cast below match the object's real class.
    if (typeid(*candidate) == type) {
      auto panel = std::static_pointer_cast<VEKOXUHUD>(*it);
      // A fading panel is passed over, and the search goes on to older panels beneath it.
      if (!panel->fadingOut_) {
        return panel;
      }
    }
  }
  return nullptr;
}

std::shared_ptr<VEKOXUHUD> VEKOXUHUD::createIfNeeded(const ui::ViewPtr& view, const std::type_info& type, Maker make) {
  if (!view) {
    return nullptr;
  }
  auto panel = findPanel(view, type);
  if (!panel) {
    panel = make();
    // The zero frame stays until show or an orientation change places the panel; createHUDIfNeeded
    // alone leaves it zero-sized.
    panel->setFrame({});
    // Grey 32/255 in single precision, as the panel has always been drawn.
    const double grey = static_cast<double>(32.0f / 255.0f);
    panel->setBackgroundColor(gfx::Color{grey, grey, grey, 0.86});
    view->addSubview(panel);
  }
  panel->layer()->setCornerRadius(kCornerRadius);
  return panel;
}

std::shared_ptr<VEKOXUHUD> VEKOXUHUD::show(const std::string& msg, const ui::ViewPtr& view, bool wait,
                                           const std::type_info& type, Maker make) {
  if (!view) {
    return nullptr;
  }
  if (auto previous = findPanel(view, type)) {
    // Replacing the panel restarts the fade-in, and a pending fadeOutLater on the old panel then
    // finds no superview and does nothing.
    previous->removeFromSuperview();
  }
  auto panel = createIfNeeded(view, type, make);
  if (wait) {
    panel->indicatorView_->setHidden(false);
    panel->indicatorView_->startAnimating();
    panel->msgLabel_->setText(msg);
  } else {
    panel->msgLabel_->setText(msg);
    panel->indicatorView_->stopAnimating();
    panel->indicatorView_->setHidden(true);
  }
  panel->placeOnScreen();
  panel->setAlpha(0);
  ui::View::animate(kFadeSeconds, [panel] { panel->setAlpha(1); });
  return panel;
}

void VEKOXUHUD::fadeOutLater(const std::shared_ptr<VEKOXUHUD>& panel, double delaySec) {
  if (!panel) {
    return;
  }
  std::weak_ptr<VEKOXUHUD> weakPanel = panel;
  // The delay starts now; by the time it ends the panel may have been replaced, removed or already
  // be fading, which the checks below catch.
  fnd::DispatchQueue::main()->after(delaySec, [weakPanel] {
    auto strong = weakPanel.lock();
    // Already gone (replaced or removed) or already fading: nothing to do.
    if (!strong || !strong->superviewPointer() || strong->fadingOut_) {
      return;
    }
    // The flag is set before the animation, so findPanel stops returning this panel at once and a
    // second fadeOutLater returns early.
    strong->fadingOut_ = true;
    ui::View::animate(
        kFadeSeconds, [strong] { strong->setAlpha(0); },
        [weakPanel](bool) {
          if (auto fading = weakPanel.lock()) {
            fading->removeFromSuperview();
          }
        });
  });
}

gfx::Size VEKOXUHUD::sizeThatFits(gfx::Size size) const {
  // Example: a room 750 wide leaves lines at most 750 − 28 − 8 = 714 wide.
  const double maxLineWidth = size.width - kHorizontalPadding - kLabelMarginToScreen;
  // Only real changes are written: this runs inside the layout pass, and every write asks for
  // another pass.
  if (msgLabel_->preferredMaxLayoutWidth() != maxLineWidth) {
    msgLabel_->setPreferredMaxLayoutWidth(maxLineWidth);
  }
  const gfx::Size text = msgLabel_->sizeThatFits({std::max(maxLineWidth, 1.0), size.height});
  double width = text.width + kHorizontalPadding;
  // A text that fills the whole line width keeps its width. Every panel is then at least 120 wide,
  // so a 40-wide text gives 68 and then 120.
  if (width < maxLineWidth) {
    width = std::max(kMinWidthOfOneLine, width);
  }
  width = std::max(kMinWidth, width);

  double contentTop = kTopMargin;
  const bool spinnerShown = !indicatorView_->isHidden();
  const bool labelShown = !msgLabel_->isHidden();
  if (spinnerShown) {
    placeIfMoved(*indicatorView_, {(width - kSpinnerSide) / 2, kTopMargin, kSpinnerSide, kSpinnerSide});
    contentTop = kTopMargin + kSpinnerSide + (labelShown ? kSpinnerToText : 0);
  }
  double height = contentTop + kBottomMargin;
  if (labelShown) {
    const double labelTop = spinnerShown ? kTopMargin + kSpinnerSide + kSpinnerToText : kTopMargin;
    placeIfMoved(*msgLabel_, {(width - text.width) / 2, labelTop, text.width, text.height});
    height = contentTop + text.height + kBottomMargin;
  }
  // The height is cut to the room offered, but the width is not.
  return {width, std::min(size.height, height)};
}

void VEKOXUHUD::layoutSubviews() {
  // The panel is measured again only to place the spinner and the label; the panel's own frame is
  // left unchanged.
  ui::View::layoutSubviews();
  (void)sizeThatFits(roomAroundScreenCentre(*this));
}

void VEKOXUHUD::placeOnScreen() {
  const gfx::Rect screen = mainScreenBounds();
  const gfx::Size size = sizeThatFits(roomAroundScreenCentre(*this));
  setBounds({0, 0, size.width, size.height});
  setCenter(screen.center());
}

void VEKOXUHUD::orientationChanged() { placeOnScreen(); }
