#pragma once

// Reads the simulated phone's screen the way a tester's eye would: which page of the flow is on
// top, its page state, whether it waits for the service, and where the controls the user can
// touch are. Everything is found by walking the window's view tree; nothing is kept.

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

class VEKOXUMainViewModel;
class VEKOXUScanMainView;

namespace host {

enum class Page { host, capture, preview };

struct ScreenState {
  Page page = Page::host;
  long pageState = -1;  // the capture page's state, -1 off the capture flow
  bool uploading = false;
  bool landscape = false;

  bool operator==(const ScreenState&) const = default;
};

class ScreenProbe {
 public:
  ScreenProbe(std::shared_ptr<ui::Window> window, std::shared_ptr<ui::ViewController> hostPage)
      : window_(std::move(window)), hostPage_(std::move(hostPage)) {}

  ScreenState read() const;

  // The flow's navigation stack while it is presented over the host's page.
  std::shared_ptr<ui::NavigationController> flow() const;
  // The capture page's main view (the scan screen), once it exists.
  std::shared_ptr<VEKOXUScanMainView> scanScreen() const;
  // The capture session's view model, from the moment the capture page has made it.
  std::shared_ptr<VEKOXUMainViewModel> viewModel() const;
  // How long the scan screen's camera has been filming (what its scene shows depends on it);
  // nothing while it is not running.
  std::optional<double> cameraSecondsRunning() const;
  // The view of the page on top of the flow.
  std::shared_ptr<ui::View> topPageView() const;

  // Where the user would touch to press each control, in window points; nullopt while it is not
  // shown (hidden, transparent, disabled or absent).
  std::optional<gfx::Point> shutterButton() const;
  std::optional<gfx::Point> retakeButton() const;
  std::optional<gfx::Point> continueButton() const;
  std::optional<gfx::Point> backButton() const;

  const std::shared_ptr<ui::Window>& window() const { return window_; }

 private:
  std::optional<gfx::Point> toolbarButton(std::size_t index) const;
  std::shared_ptr<ui::ViewController> capturePage() const;

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> hostPage_;
};

const char* nameOfPage(Page page);
// "scanning", "take-photo", ... for a page state.
std::string nameOfPageState(long state);

}  // namespace host
