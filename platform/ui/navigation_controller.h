#pragma once

// A stack of controllers: the top one's view fills the navigation controller's view. Push and pop
// are immediate (the animated flag is accepted and ignored); the bar can be hidden. Only the top
// controller appears and disappears; every controller in the stack hears a size transition, so
// one uncovered by a pop is already laid out for the screen it comes back to.

#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class NavigationController : public ViewController {
 public:
  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);

  std::shared_ptr<ViewController> topViewController() const;
  std::vector<std::shared_ptr<ViewController>> viewControllers() const { return childViewControllers(); }
  void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers, bool animated);

  virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // Returns the popped controller; nothing when only the root is left.
  virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // A plain bar (safe-area top plus 44 points) shown over the content while not hidden.
  std::shared_ptr<View> navigationBar();

  void loadView() override;
  void viewDidLoad() override;

 protected:
  std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

 private:
  void showTop(const std::shared_ptr<ViewController>& previous, bool animated);
  void placeBar();

  std::shared_ptr<View> bar_;
  bool barHidden_ = false;
  std::shared_ptr<ViewController> pendingRoot_;
};

}  // namespace ui
