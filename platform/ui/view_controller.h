#pragma once

// View controllers: a lazily loaded view with its life cycle (loadView, viewDidLoad, appearance),
// orientation and status-bar answers, size transitions, child controllers, and modal
// presentation whose completions run on the main run loop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/ui/transition_coordinator.h"
#include "platform/ui/view.h"

namespace ui {

class NavigationController;
class Window;

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, OverFullScreen = 5, Automatic = -2 };

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  template <class T = ViewController, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  // The view, loaded on first use: loadView() then viewDidLoad().
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // For loadView overrides (and hosts). Swaps the pointer only: a view replaced after it was
  // placed stays in the tree where it was.
  void setView(std::shared_ptr<View> view);

  // Life cycle hooks.
  virtual void loadView();  // the base makes a plain view the size of the main screen
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  // Before the view's size changes (rotation); the base passes it on to every child controller,
  // on screen or not, and to the controller this one presents.
  virtual void viewWillTransitionToSize(gfx::Size size, const std::shared_ptr<TransitionCoordinator>& coordinator);

  // Orientation and status bar (the platform's defaults).
  virtual unsigned long supportedInterfaceOrientations() const;
  virtual long preferredInterfaceOrientationForPresentation() const;
  virtual bool shouldAutorotate() const { return true; }
  virtual long preferredStatusBarStyle() const { return 0; }

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string title) { title_ = std::move(title); }

  // Containment.
  std::shared_ptr<ViewController> parentViewController() const;
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  // The nearest navigation controller above this controller.
  std::shared_ptr<NavigationController> navigationController() const;

  // Presentation.
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  std::shared_ptr<ViewController> presentingViewController() const;
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  // Shows the controller over this one's window. The presented view appears at once; its
  // viewDidAppear and the completion run on the main run loop. It is being presented until its
  // viewDidAppear (and the presenter's viewDidDisappear) have run, not in the completion. Refused
  // (and logged) when this controller already presents one or is not in a window.
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents, or, when it presents none, this controller
  // from its presenter. The completion runs on the main run loop. Refused (and logged) while a
  // presentation of that controller is still in progress.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
  // Pushes when in a navigation controller, else presents.
  virtual void showViewController(const std::shared_ptr<ViewController>& controller,
                                  const std::shared_ptr<void>& sender);

  // The window the view is in, if any.
  std::shared_ptr<Window> viewWindow() const;

  // Internal: appearance forwarding used by containers and presentation.
  void beginAppearance(bool appearing, bool animated);
  void endAppearance(bool appearing, bool animated);

 protected:
  // setView put another view in place of the one already loaded (not on the first load, nor when
  // it is the same view again). The replaced view is passed on, still where it was in the tree.
  virtual void viewWasReplaced(const std::shared_ptr<View>& /*replaced*/) {}
  // Containers forward appearance to these (the base: all children); size transitions go to
  // every child.
  virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }

 private:
  friend class NavigationController;
  std::shared_ptr<View> view_;
  std::string title_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  ViewController* presenting_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool loading_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace ui
