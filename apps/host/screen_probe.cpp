/*
 * Answers every question about the screen by walking from the host page to the flow it presents
 * and then down the view tree, keeping nothing between calls. flow() is the navigation controller
 * presented over the host page. capturePage() is that flow's first child, and scanScreen() and
 * viewModel() come from it. topPageView() is the view of the flow's top page, and every control
 * lookup searches only under it. read() folds these into one ScreenState, and each control lookup
 * ends in touchPoint, which gives a centre only when the control and all its ancestors would take
 * a touch.
 */
#include "apps/host/screen_probe.h"

#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/stack_view.h"
#include "screens/VEKOXUNavBarView.h"
#include "screens/VEKOXURetakeToolbar.h"
#include "screens/VEKOXUScanController.h"
#include "screens/VEKOXUScanMainView.h"
#include "screens/VEKOXUTakePhotoButton.h"
#include "camera/VEKOXUCameraView.h"
#include "camera/VEKOXUMainViewModel.h"
#include "platform/media/capture_session.h"

namespace host {
namespace {

// The first view of the class in the tree, depth first, in drawing order.
template <class T>
std::shared_ptr<T> findView(const std::shared_ptr<ui::View>& root) {
  // A null root gives nullptr, so callers can pass topPageView() straight in while no flow is
  // shown.
  if (!root) return nullptr;
  // The root is checked before its children, so a match at the root wins over any deeper one.
  if (auto match = std::dynamic_pointer_cast<T>(root)) return match;
  // Children are searched in subviews() order; the first subtree holding a match returns it, and
  // later siblings are never visited.
  for (const auto& child : root->subviews()) {
    if (auto match = findView<T>(child)) return match;
  }
  return nullptr;
}

// The middle of a control the user can see and press, in window points.
std::optional<gfx::Point> touchPoint(const std::shared_ptr<ui::View>& view) {
  // A view outside a window has no window points to tap.
  if (!view || !view->window()) return std::nullopt;
  // Only controls carry an enabled flag; plain views pass this check.
  if (auto control = std::dynamic_pointer_cast<ui::Control>(view); control && !control->isEnabled()) {
    return std::nullopt;
  }
  // Walks the view and every superview up to the root; one hidden, nearly transparent (alpha at
  // most 0.01) or non-interactive ancestor blocks the touch, e.g. a button at alpha 1 inside a
  // panel at alpha 0.005 gives nullopt.
  for (auto v = view; v; v = v->superview()) {
    if (v->isHidden() || v->alpha() <= 0.01 || !v->isUserInteractionEnabled()) return std::nullopt;
  }
  const gfx::Rect bounds = view->bounds();
  // A view with zero width or height has no point to press.
  if (bounds.size.width <= 0 || bounds.size.height <= 0) return std::nullopt;
  // nullptr as the target gives the rectangle in window points, the space window taps use.
  const gfx::Rect inWindow = view->convertRectToView(bounds, nullptr);
  // Example: bounds 80 x 40 that land at origin (100, 600) in the window give the point (140,
  // 620).
  return gfx::Point{inWindow.origin.x + inWindow.size.width / 2, inWindow.origin.y + inWindow.size.height / 2};
}

}  // namespace

const char* nameOfPage(Page page) {
  switch (page) {
    case Page::host:
      return "host";
    case Page::capture:
      return "capture";
    case Page::preview:
      return "preview";
  }
  // Reached only for a value outside the three enumerators, e.g. one cast from an integer.
  return "";
}

// Unlisted values, 2 among them, get a generated name: -1 (off the capture flow) prints as
// "state--1".
std::string nameOfPageState(long state) {
  switch (state) {
    case 0:
      return "idle";
    case 1:
      return "scanning";
    case 3:
      return "scan-timed-out";
    case 4:
      return "take-photo";
    case 5:
      return "capturing";
    case 6:
      return "captured";
    case 7:
      return "finished";
    default:
      return "state-" + std::to_string(state);
  }
}

std::shared_ptr<ui::NavigationController> ScreenProbe::flow() const {
  // Null when the host page presents nothing, or presents something other than a navigation
  // controller.
  return std::dynamic_pointer_cast<ui::NavigationController>(hostPage_->presentedViewController());
}

// The flow's first page, the capture page; read in place, since the screen is read after every
// step of the clock.
std::shared_ptr<ui::ViewController> ScreenProbe::capturePage() const {
  const auto nav = flow();
  if (!nav || nav->childViewControllers().empty()) return nullptr;
  return nav->childViewControllers().front();
}

std::shared_ptr<VEKOXUScanMainView> ScreenProbe::scanScreen() const {
  const auto root = capturePage();
  // The view is read only once it is loaded; the cast gives null when the root view is of another
  // class.
  return root && root->isViewLoaded() ? std::dynamic_pointer_cast<VEKOXUScanMainView>(root->view()) : nullptr;
}

std::shared_ptr<VEKOXUMainViewModel> ScreenProbe::viewModel() const {
  // Null when the first page is not a VEKOXUScanController, or while it has no view model yet.
  const auto page = std::dynamic_pointer_cast<VEKOXUScanController>(capturePage());
  return page ? page->mainViewModel() : nullptr;
}

std::shared_ptr<ui::View> ScreenProbe::topPageView() const {
  const auto nav = flow();
  const auto top = nav ? nav->topViewController() : nullptr;
  return top && top->isViewLoaded() ? top->view() : nullptr;
}

ScreenState ScreenProbe::read() const {
  ScreenState state;
  // Any orientation value of 3 or more counts as landscape; this is set even when no flow is
  // shown.
  state.landscape = ui::Application::shared().statusBarOrientation() >= 3;
  const auto nav = flow();
  // Without a flow the state keeps its defaults: page host, pageState -1, uploading false.
  if (!nav) return state;
  // Two or more pages on the stack means the preview page has been pushed over the capture page.
  state.page = nav->childViewControllers().size() > 1 ? Page::preview : Page::capture;
  // pageState stays -1 until the capture page has made its view model.
  if (const auto model = viewModel()) state.pageState = model->state();
  // While the service is asked, the page on top takes no touches (and shows the wait panel).
  if (const auto top = topPageView()) state.uploading = !top->isUserInteractionEnabled();
  return state;
}

std::optional<double> ScreenProbe::cameraSecondsRunning() const {
  const auto screen = scanScreen();
  const auto camera = screen ? screen->oxuView() : nullptr;
  const auto session = camera ? camera->captureSession() : nullptr;
  // A missing screen, camera view or session gives nullopt, just as a stopped camera does.
  return session ? session->secondsRunning() : std::nullopt;
}

std::optional<gfx::Point> ScreenProbe::shutterButton() const {
  const auto shutter = findView<VEKOXUTakePhotoButton>(topPageView());
  return shutter ? touchPoint(shutter->button()) : std::nullopt;
}

std::optional<gfx::Point> ScreenProbe::toolbarButton(std::size_t index) const {
  const auto toolbar = findView<VEKOXURetakeToolbar>(topPageView());
  if (!toolbar) return std::nullopt;
  // Tries the portrait stack, then the landscape stack; touchPoint rejects the stack that is
  // hidden in the current orientation, so the shown one supplies the point.
  for (const auto& stack : {toolbar->porStackView(), toolbar->lanStackView()}) {
    // Skips a missing stack, or one with too few buttons for the index, instead of indexing past
    // its end.
    if (!stack || stack->arrangedSubviews().size() <= index) continue;
    if (auto point = touchPoint(stack->arrangedSubviews()[index])) return point;
  }
  return std::nullopt;
}

// Index 0 in either stack's arranged order is the retake button.
std::optional<gfx::Point> ScreenProbe::retakeButton() const { return toolbarButton(0); }

// Index 1 in either stack's arranged order is the continue button.
std::optional<gfx::Point> ScreenProbe::continueButton() const { return toolbarButton(1); }

std::optional<gfx::Point> ScreenProbe::backButton() const {
  const auto bar = findView<VEKOXUNavBarView>(topPageView());
  // nullopt when the top page has no nav bar or its back button is not touchable.
  return bar ? touchPoint(bar->backBtn()) : std::nullopt;
}

}  // namespace host
