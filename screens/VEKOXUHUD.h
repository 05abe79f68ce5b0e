#pragma once

// A small dark rounded panel laid over a view: a wait indicator with a text, or a text-only toast
// that can dismiss itself. Driven through class methods that take the host view; the panel is
// found again among the view's subviews, so nothing is kept in a registry.
//
// Each class addresses only panels of its own class: VEKOXUHUD's methods never find, replace or
// remove a panel of a subclass, and a subclass's methods (called as Sub::showMsg or
// VEKOXUHUD::showMsg<Sub>) never touch a VEKOXUHUD panel. A panel that is fading out is no
// longer found, so a show during the fade makes a new panel instead of reviving the old one.

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

#include "platform/foundation/notification_center.h"

#include <memory>
#include <string>
#include <typeinfo>

class VEKOXUHUD : public ui::View {
 public:
  static constexpr double kFadeSeconds = 0.3;

  VEKOXUHUD();
  ~VEKOXUHUD() override;

  // A wait panel: the spinner turning, the text below it.
  template <class HUD = VEKOXUHUD>
  static std::shared_ptr<HUD> showWaitWithMsg(const std::string& msg, const ui::ViewPtr& view) {
    return std::static_pointer_cast<HUD>(show(msg, view, true, typeid(HUD), makerOf<HUD>()));
  }
  // A toast: the text only.
  template <class HUD = VEKOXUHUD>
  static std::shared_ptr<HUD> showMsg(const std::string& msg, const ui::ViewPtr& view) {
    return std::static_pointer_cast<HUD>(show(msg, view, false, typeid(HUD), makerOf<HUD>()));
  }
  // A toast that fades out after the duration.
  template <class HUD = VEKOXUHUD>
  static std::shared_ptr<HUD> showMsg(const std::string& msg, const ui::ViewPtr& view, double durationSec) {
    auto panel = showMsg<HUD>(msg, view);
    fadeOutLater(panel, durationSec);
    return panel;
  }
  // Removes the view's topmost panel at once; nothing when it has none.
  template <class HUD = VEKOXUHUD>
  static void dismissHUDOnView(const ui::ViewPtr& view) {
    if (auto panel = hudForView<HUD>(view)) {
      panel->removeFromSuperview();
    }
  }
  // After the delay, fades the panel the view has now over 0.3 s and removes it; nothing when the
  // view has no panel. A panel shown meanwhile is left alone.
  template <class HUD = VEKOXUHUD>
  static void dismissHUDOnView(const ui::ViewPtr& view, double afterDelaySec) {
    fadeOutLater(hudForView<HUD>(view), afterDelaySec);
  }
  // The view's topmost panel of exactly this class that is not fading out, or nullptr.
  template <class HUD = VEKOXUHUD>
  static std::shared_ptr<HUD> hudForView(const ui::ViewPtr& view) {
    return std::static_pointer_cast<HUD>(findPanel(view, typeid(HUD)));
  }
  // The existing topmost panel, or a new one added on top.
  template <class HUD = VEKOXUHUD>
  static std::shared_ptr<HUD> createHUDIfNeeded(const ui::ViewPtr& view) {
    return std::static_pointer_cast<HUD>(createIfNeeded(view, typeid(HUD), makerOf<HUD>()));
  }

  const std::shared_ptr<ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<ui::Label>& msgLabel() const { return msgLabel_; }
  bool isFadingOut() const { return fadingOut_; }

  // The panel's size for the space available; also places the spinner and the label.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  // Re-centres the panel on the turned screen.
  void orientationChanged();

 private:
  using Maker = std::shared_ptr<VEKOXUHUD> (*)();
  template <class HUD>
  static Maker makerOf() {
    return []() -> std::shared_ptr<VEKOXUHUD> { return std::make_shared<HUD>(); };
  }

  static std::shared_ptr<VEKOXUHUD> show(const std::string& msg, const ui::ViewPtr& view, bool wait,
                                         const std::type_info& type, Maker make);
  static std::shared_ptr<VEKOXUHUD> findPanel(const ui::ViewPtr& view, const std::type_info& type);
  static std::shared_ptr<VEKOXUHUD> createIfNeeded(const ui::ViewPtr& view, const std::type_info& type, Maker make);
  static void fadeOutLater(const std::shared_ptr<VEKOXUHUD>& panel, double delaySec);
  // Sizes the panel for the room around the main screen's centre inside the safe area and centres
  // it there.
  void placeOnScreen();

  std::shared_ptr<ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<ui::Label> msgLabel_;
  fnd::NotificationCenter::Token orientationToken_ = 0;
  bool fadingOut_ = false;
};
