/*
 * Gives each controller a view made on first request, links controllers into a containment tree
 * through raw parent_ back pointers (the parent owns its children in children_), and runs modal
 * presentation between outermost containers. Presenting and dismissing update the
 * presented_/presenting_ links and the view tree at once and call the will-hooks right away. The
 * did-hooks, the flag resets and the completion are posted to the main dispatch queue.
 * beingPresented_ and beingDismissed_ stay set until that queued block has run, so no dismissal
 * can start before both sides have ended their appearance calls.
 */
#include "platform/ui/view_controller.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace ui {

namespace {

// The presented view starts at the window's bounds and grows or shrinks in both axes with the
// window.
constexpr unsigned kFill = kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight;

}  // namespace

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // Children and the presented controller hold raw back pointers to this controller; clearing them
  // keeps parentViewController and presentingViewController from reaching a destroyed object.
  for (auto& child : children_) child->parent_ = nullptr;
  if (presented_) presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
  // loading_ stops recursion: a view() call made from inside loadView returns the still-empty
  // view_ instead of loading again. viewDidLoad runs after the flag is cleared and view_ is set.
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    // An override that leaves view_ unset still gets a view: the qualified call runs the base
    // version without virtual dispatch.
    if (!view_) ViewController::loadView();
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  auto replaced = std::exchange(view_, std::move(view));
  // The hook fires only when an already loaded view gives way to a different one. The first load
  // and setting the same view again skip it, and the old view is not taken out of its superview.
  if (replaced && replaced != view_) viewWasReplaced(replaced);
}

void ViewController::loadView() {
  auto screen = Screen::mainScreen();
  view_ = std::make_shared<View>(screen ? screen->bounds() : gfx::Rect{});
}

void ViewController::viewWillTransitionToSize(gfx::Size size,
                                              const std::shared_ptr<TransitionCoordinator>& coordinator) {
  // Every child hears it, also one a container keeps off screen (a page under the top of a
  // navigation stack): when it shows again it must already be laid out for the size it finds.
  // A copy, since a child may change the stack while it hears the change.
  const auto children = children_;
  for (auto& child : children) child->viewWillTransitionToSize(size, coordinator);
  if (presented_) presented_->viewWillTransitionToSize(size, coordinator);
}

unsigned long ViewController::supportedInterfaceOrientations() const { return kOrientationMaskAllButUpsideDown; }

long ViewController::preferredInterfaceOrientationForPresentation() const {
  long current = Application::shared().statusBarOrientation();
  unsigned long mask = supportedInterfaceOrientations();
  // The current status-bar orientation is kept when the mask allows it. Otherwise the first
  // allowed value from 1 to 4 is returned, and portrait when the mask allows none.
  if (orientationMaskFor(current) & mask) return current;
  for (long o = 1; o <= 4; ++o)
    if (orientationMaskFor(o) & mask) return o;
  return kOrientationPortrait;
}

std::shared_ptr<ViewController> ViewController::parentViewController() const {
  // parent_ is a raw pointer; lock yields null when the parent is not owned by a shared_ptr.
  return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  // Null and self are ignored, and adding a child that is already here keeps its place. A child of
  // another parent is first removed from that parent.
  if (!child || child.get() == this) return;
  if (child->parent_ == this) return;
  child->removeFromParentViewController();
  children_.push_back(child);
  child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
  if (!parent_) return;
  // Erasing this controller from the parent's list may drop its last owner; keep holds it alive
  // through the erase and the write to parent_.
  auto keep = shared_from_this();
  auto& list = parent_->children_;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& c) { return c.get() == this; }), list.end());
  parent_ = nullptr;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (const ViewController* vc = this; vc; vc = vc->parent_) {
    // The walk starts at this controller but skips it, so a navigation controller returns the one
    // enclosing it, never itself.
    if (auto* nav = dynamic_cast<const NavigationController*>(vc); nav && vc != this)
      return std::const_pointer_cast<NavigationController>(
          std::static_pointer_cast<const NavigationController>(nav->weak_from_this().lock()));
  }
  return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  for (const ViewController* vc = this; vc; vc = vc->parent_)
    if (vc->presenting_) return vc->presenting_->weak_from_this().lock();
  return nullptr;
}

std::shared_ptr<Window> ViewController::viewWindow() const { return view_ ? view_->window() : nullptr; }

void ViewController::beginAppearance(bool appearing, bool animated) {
  if (appearing)
    viewWillAppear(animated);
  else
    viewWillDisappear(animated);
  // Parent first, then the children appearanceChildren picks, recursively; endAppearance keeps the
  // same order.
  for (auto& child : appearanceChildren()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool appearing, bool animated) {
  if (appearing)
    viewDidAppear(animated);
  else
    viewDidDisappear(animated);
  for (auto& child : appearanceChildren()) child->endAppearance(appearing, animated);
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller) return;
  // A controller inside a container presents through the outermost container.
  ViewController* presenter = this;
  while (presenter->parent_) presenter = presenter->parent_;
  // Only the outermost container keeps presented_, so a tree presents at most one controller at a
  // time.
  if (presenter->presented_) {
    fnd::log("UI: refused to present a controller: the presenter already presents another one");
    return;
  }
  if (controller->presenting_ || controller->parent_) {
    fnd::log("UI: refused to present a controller that is already presented or contained");
    return;
  }
  auto window = presenter->viewWindow();
  if (!window) {
    fnd::log("UI: refused to present a controller from one whose view is not in a window");
    return;
  }
  // The links and beingPresented_ are set before the view is loaded, so loadView and viewDidLoad
  // already see presentingViewController and isBeingPresented.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  controller->beingPresented_ = true;
  auto view = controller->view();
  view->setFrame(window->bounds());
  view->setAutoresizingMask(kFill);
  // The new controller's viewWillAppear runs before the presenter's viewWillDisappear, and both
  // run before the view enters the window. The presenter's view stays in the window beneath it.
  controller->beginAppearance(true, animated);
  presenter->beginAppearance(false, animated);
  window->addSubview(view);
  // The presenter is captured weakly, so one destroyed before the block runs is skipped rather
  // than kept alive. The controller is captured strongly and lives until its did-hooks have run.
  std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
  fnd::DispatchQueue::main()->async([controller, weakPresenter, animated, completion = std::move(completion)]() {
    // The presentation runs until both sides have heard that it ended: a dismissal asked from
    // viewDidAppear would otherwise begin before the presenter's viewDidDisappear.
    controller->endAppearance(true, animated);
    if (auto p = weakPresenter.lock()) p->endAppearance(false, animated);
    controller->beingPresented_ = false;
    if (completion) completion();
  });
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  ViewController* presenter = this;
  while (presenter->parent_ && !presenter->presented_) presenter = presenter->parent_;
  if (!presenter->presented_) {
    // Nothing presented here: dismiss this controller (or its container) from its presenter.
    ViewController* self = this;
    while (self->parent_) self = self->parent_;
    if (!self->presenting_) {
      fnd::log("UI: nothing to dismiss");
      return;
    }
    presenter = self->presenting_;
  }
  auto controller = presenter->presented_;
  // beingPresented_ is still set while the queued presentation block calls viewDidAppear, so a
  // dismissal asked from there is refused here.
  if (controller->beingPresented_ || controller->beingDismissed_) {
    fnd::log("UI: refused to dismiss a controller while its presentation or dismissal is in progress");
    return;
  }
  // Anything presented above goes too.
  std::vector<std::shared_ptr<ViewController>> chain;
  // The chain runs from the directly presented controller upward. For example, if A presents B and
  // B presents C, dismissing from A gives [B, C].
  for (auto c = controller; c; c = c->presented_) chain.push_back(c);
  for (auto& c : chain) {
    c->beingDismissed_ = true;
    c->beginAppearance(false, animated);
  }
  presenter->beginAppearance(true, animated);
  // Views leave the window topmost first, so C's view goes before B's.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if ((*it)->view_) (*it)->view_->removeFromSuperview();
  }
  // Only the presenter's link is cut now, so presentedViewController is already null and a new
  // presentation may start before the queued block runs. The chain's own links are cleared in that
  // block.
  presenter->presented_.reset();
  std::weak_ptr<ViewController> weakPresenter = presenter->weak_from_this();
  // The chain is copied into the block, which keeps every dismissed controller alive until its
  // viewDidDisappear has run.
  fnd::DispatchQueue::main()->async([chain, weakPresenter, animated, completion = std::move(completion)]() {
    for (auto& c : chain) {
      c->beingDismissed_ = false;
      c->endAppearance(false, animated);
      c->presenting_ = nullptr;
      if (c->presented_) c->presented_.reset();
    }
    if (auto p = weakPresenter.lock()) p->endAppearance(true, animated);
    if (completion) completion();
  });
}

void ViewController::showViewController(const std::shared_ptr<ViewController>& controller,
                                        const std::shared_ptr<void>&) {
  // Pushes, animated, when any enclosing controller is a navigation controller. The sender is not
  // used.
  if (auto nav = navigationController()) {
    nav->pushViewController(controller, true);
    return;
  }
  presentViewController(controller, true);
}

}  // namespace ui
