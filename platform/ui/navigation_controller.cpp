/*
 * Keeps a stack of child controllers whose last entry is the top, and lays the top one's view over
 * the whole container beneath an optional bar. Push, pop and replacement note the previous top,
 * change the child list, then remove the old view and insert the new one. Appearance calls go out
 * only while the container's view is in a window. The bar is made lazily and sized from the
 * window's safe-area top.
 */
#include "platform/ui/navigation_controller.h"

#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

constexpr unsigned kFill = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;

}  // namespace

NavigationController::NavigationController() = default;

// children_ and parent_ are set directly here, not through addChildViewController.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  // The root joins once the controller is owned (children hold a pointer back).
  if (root) {
    children_.push_back(root);
    root->parent_ = this;
  }
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  const auto& list = childViewControllers();
  return list.empty() ? nullptr : list.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
  auto top = topViewController();
  if (!top) return {};
  return {top};
}

void NavigationController::loadView() {
  auto screen = Screen::mainScreen();
  setView(std::make_shared<View>(screen ? screen->bounds() : gfx::Rect{}));
}

void NavigationController::viewDidLoad() {
  ViewController::viewDidLoad();
  // bar_ is usually still null here, so showTop appends the top view and placeBar then adds the
  // bar after it.
  if (topViewController()) showTop(nullptr, false);
  placeBar();
}

void NavigationController::showTop(const std::shared_ptr<ViewController>& previous, bool animated) {
  if (!isViewLoaded()) return;
  auto top = topViewController();
  bool visible = view()->window() != nullptr;
  if (previous && previous->isViewLoaded()) {
    if (visible) previous->beginAppearance(false, animated);
    previous->view()->removeFromSuperview();
    if (visible) previous->endAppearance(false, animated);
  }
  if (top) {
    auto v = top->view();
    v->setFrame(view()->bounds());
    v->setAutoresizingMask(kFill);
    if (visible) top->beginAppearance(true, animated);
    // Inserting below the bar keeps the bar over the content; without a bar the view is simply
    // appended.
    if (bar_)
      view()->insertSubviewBelow(v, bar_);
    else
      view()->addSubview(v);
    if (visible) top->endAppearance(true, animated);
  }
}

void NavigationController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                              bool animated) {
  auto previous = topViewController();
  auto old = childViewControllers();
  for (auto& c : old) c->removeFromParentViewController();
  for (auto& c : controllers) addChildViewController(c);
  // Every child is removed and the new list added; showTop runs only if the top changed, so
  // replacing [A, B] with [C, B] leaves B's view untouched.
  if (previous != topViewController()) showTop(previous, animated);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  // A null controller or one already in this stack is ignored.
  if (!controller || controller->parent_ == this) return;
  auto previous = topViewController();
  addChildViewController(controller);
  showTop(previous, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  // The root is never popped: with fewer than two children nothing changes and null is returned.
  if (childViewControllers().size() < 2) return nullptr;
  auto top = topViewController();
  if (top->isViewLoaded() && isViewLoaded() && view()->window()) top->beginAppearance(false, animated);
  if (top->isViewLoaded()) top->view()->removeFromSuperview();
  top->removeFromParentViewController();
  if (auto next = topViewController(); next && isViewLoaded()) {
    auto v = next->view();
    v->setFrame(view()->bounds());
    v->setAutoresizingMask(kFill);
    bool visible = view()->window() != nullptr;
    if (visible) next->beginAppearance(true, animated);
    if (bar_)
      view()->insertSubviewBelow(v, bar_);
    else
      view()->addSubview(v);
    if (visible) next->endAppearance(true, animated);
  }
  return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  std::vector<std::shared_ptr<ViewController>> popped;
  while (auto c = popViewControllerAnimated(animated)) popped.push_back(c);
  return popped;
}

// The animated flag is ignored; the bar is placed at once if the view exists.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  if (isViewLoaded()) placeBar();
}

std::shared_ptr<View> NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<View>();
    bar_->setBackgroundColor(gfx::Color::fromWhite(0.97));
    bar_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  }
  return bar_;
}

void NavigationController::placeBar() {
  auto bar = navigationBar();
  if (barHidden_) {
    bar->removeFromSuperview();
    return;
  }
  double top = 0.0;
  // Outside a window the inset stays 0, so the bar is 44 points tall; with a safe-area top of 20
  // it is 64.
  if (auto w = view()->window()) top = w->windowSafeAreaInsets().top;
  bar->setFrame({0, 0, view()->bounds().size.width, top + 44.0});
  view()->addSubview(bar);
}

}  // namespace ui
