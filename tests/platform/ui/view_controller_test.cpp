/*
 * Exercises view controller behaviour on the simulated device. Journaled writes each life-cycle
 * and transition call, prefixed by its name, into a vector owned by the test, so tests can compare
 * the exact order of calls. Tests cover appearing as a window's root, navigation push and pop,
 * presenting and dismissing with their refusals and run-loop completions, view replacement, and
 * rotation against orientation masks. SwitchingPage swaps portrait and landscape constraint sets
 * when the device turns, so rotation tests can check its finder's frame, also while the page is
 * covered in a navigation stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "tests/platform/ui/ui_test_support.h"

namespace ui::testing {
namespace {

class ControllerTest : public UiTest {};

// Writes every life-cycle call into a shared journal.
class Journaled : public ViewController {
 public:
  // The journal is held by reference, so it must outlive the controller and any transition
  // completion that notes into it.
  Journaled(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
  void loadView() override {
    note("loadView");
    // Calls the base so the controller still gets its view after the call is noted.
    ViewController::loadView();
  }
  // These overrides only note the call and do not call the base.
  void viewDidLoad() override { note("viewDidLoad"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  // Notes the new size in whole points and the device orientation at this moment. It then asks the
  // coordinator for a completion that notes the end, and that entry appears only after the run
  // loop turns.
  void viewWillTransitionToSize(gfx::Size size, const std::shared_ptr<TransitionCoordinator>& c) override {
    note("transition " + std::to_string(static_cast<int>(size.width)) + "x" +
         std::to_string(static_cast<int>(size.height)) + " device " + std::to_string(Device::current().orientation()));
    c->animateAlongsideTransition(nullptr, [this](const TransitionCoordinator&) { note("transition done"); });
    ViewController::viewWillTransitionToSize(size, c);
  }
  unsigned long supportedInterfaceOrientations() const override { return mask; }

  // Read on every supportedInterfaceOrientations call, so a test can change it between rotations.
  unsigned long mask = kOrientationMaskAllButUpsideDown;

 private:
  void note(const std::string& what) { journal_.push_back(name_ + " " + what); }
  std::string name_;
  std::vector<std::string>& journal_;
};

// Nothing loads until the window is shown. makeKeyAndVisible then runs loading and both appear
// calls before returning, with the view filling the 375 x 812 screen.
TEST_F(ControllerTest, LifeCycleOfARootController) {
  std::vector<std::string> journal;
  auto page = std::make_shared<Journaled>("page", journal);
  EXPECT_FALSE(page->isViewLoaded());
  auto window = Window::create();
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  EXPECT_EQ(journal,
            (std::vector<std::string>{"page loadView", "page viewDidLoad", "page willAppear", "page didAppear"}));
  EXPECT_EQ(page->view()->frame(), (gfx::Rect{0, 0, 375, 812}));
  EXPECT_EQ(page->view()->window(), window);
}

TEST_F(ControllerTest, NavigationPushPopAndTop) {
  std::vector<std::string> journal;
  auto root = std::make_shared<Journaled>("root", journal);
  auto nav = std::make_shared<NavigationController>(root);
  nav->setNavigationBarHidden(true, false);
  auto window = Window::create();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_EQ(root->navigationController(), nav);
  EXPECT_TRUE(nav->isNavigationBarHidden());

  journal.clear();
  auto preview = std::make_shared<Journaled>("preview", journal);
  // A non-animated push completes at once. The root's disappear calls come before the new page
  // even loads, and the root's view leaves the hierarchy.
  nav->pushViewController(preview, false);
  EXPECT_EQ(nav->topViewController(), preview);
  EXPECT_EQ(preview->view()->superview(), nav->view());
  EXPECT_EQ(root->view()->superview(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"root willDisappear", "root didDisappear", "preview loadView",
                                               "preview viewDidLoad", "preview willAppear", "preview didAppear"}));

  EXPECT_EQ(nav->popViewControllerAnimated(false), preview);
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_EQ(root->view()->superview(), nav->view());
  // pop returns the controller it removed; with only the root left it returns nullptr and the
  // stack is unchanged.
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
  EXPECT_EQ(preview->navigationController(), nullptr);
}

TEST_F(ControllerTest, PresentAndDismissCompleteOnTheMainRunLoop) {
  std::vector<std::string> journal;
  auto host = std::make_shared<Journaled>("host", journal);
  auto window = Window::create();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  auto flowRoot = std::make_shared<Journaled>("flow", journal);
  auto nav = std::make_shared<NavigationController>(flowRoot);
  journal.clear();

  bool presented = false;
  host->showViewController(nav, nullptr);  // not in a navigation controller: presents
  EXPECT_EQ(host->presentedViewController(), nav);
  // The root inside the presented navigation controller also reports host as its presenter.
  EXPECT_EQ(flowRoot->presentingViewController(), host);
  EXPECT_EQ(nav->presentingViewController(), host);
  EXPECT_TRUE(nav->isBeingPresented());
  EXPECT_EQ(window->topPresentedViewController(), nav);

  // A dismissal asked while the presentation is still running is refused.
  {
    fnd::LogCapture log;
    bool dismissed = false;
    // Asked before any pump, while isBeingPresented is still true, so the completion never runs
    // and the refusal is logged.
    nav->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    pump();
    EXPECT_FALSE(dismissed);
    EXPECT_TRUE(log.contains("refused to dismiss"));
  }
  EXPECT_EQ(host->presentedViewController(), nav);
  // The pump above finished the presentation.
  EXPECT_FALSE(nav->isBeingPresented());

  auto second = std::make_shared<ViewController>();
  // host already has a presented controller, so this completion never runs.
  host->presentViewController(second, false, [&] { presented = true; });  // already presenting: refused
  pump();
  EXPECT_FALSE(presented);

  journal.clear();
  bool dismissed = false;
  // The flow removes itself by asking its presenter.
  nav->presentingViewController()->dismissViewControllerAnimated(true, [&] { dismissed = true; });
  // presentedViewController and the hierarchy change at once. The completion and the clearing of
  // flowRoot's presenter wait for the run loop.
  EXPECT_FALSE(dismissed);  // not before the run loop turns
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(nav->view()->superview(), nullptr);
  pump();
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(flowRoot->presentingViewController(), nullptr);
  // Both will calls come before both did calls. Only the flow's root is journaled, not the
  // navigation controller around it.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"flow willDisappear", "host willAppear", "flow didDisappear", "host didAppear"}));
}

// A dismissal asked from the presented controller's viewDidAppear is still asked during the
// presentation: refused, so the presenter hears the presentation end before any dismissal starts.
class DismissesOnceShown : public Journaled {
 public:
  using Journaled::Journaled;
  void viewDidAppear(bool animated) override {
    Journaled::viewDidAppear(animated);
    // viewDidAppear runs while isBeingPresented is still true, so the self-dismissal below is
    // refused.
    presentedWhileAppearing = isBeingPresented();
    dismissViewControllerAnimated(false);
  }
  bool presentedWhileAppearing = false;
};

TEST_F(ControllerTest, AControllerIsBeingPresentedUntilBothSidesHaveHeardItAppear) {
  std::vector<std::string> journal;
  auto host = std::make_shared<Journaled>("host", journal);
  auto window = Window::create();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  auto shown = std::make_shared<DismissesOnceShown>("shown", journal);
  journal.clear();
  fnd::LogCapture log;
  bool presentedInCompletion = true;
  // Starts true so the test can see the completion set it to false.
  host->presentViewController(shown, false, [&] { presentedInCompletion = shown->isBeingPresented(); });
  pump();
  EXPECT_TRUE(shown->presentedWhileAppearing);
  EXPECT_FALSE(presentedInCompletion);
  EXPECT_TRUE(log.contains("refused to dismiss"));
  EXPECT_EQ(host->presentedViewController(), shown);
  // At each step the presented controller's call comes before the host's.
  EXPECT_EQ(journal, (std::vector<std::string>{"shown loadView", "shown viewDidLoad", "shown willAppear",
                                               "host willDisappear", "shown didAppear", "host didDisappear"}));
  // Dismisses so nothing stays presented after the test, and the pump drains the dismissal's work.
  host->dismissViewControllerAnimated(false);
  pump();
}

// Replacing a loaded view only swaps the pointer (the old view stays where it was), and tells the
// controller; the first load and setting the same view again do not.
class CountsReplacements : public ViewController {
 public:
  // The first view also goes through setView, and the test shows this first load is not reported
  // as a replacement.
  void loadView() override { setView(std::make_shared<View>()); }
  void viewWasReplaced(const std::shared_ptr<View>& replaced) override { replacedViews.push_back(replaced); }
  std::vector<std::shared_ptr<View>> replacedViews;
};

TEST_F(ControllerTest, ReplacingALoadedViewIsReportedWithTheReplacedView) {
  auto page = std::make_shared<CountsReplacements>();
  auto window = makeWindow();
  window->setRootViewController(page);
  const auto first = page->view();
  EXPECT_TRUE(page->replacedViews.empty());
  // Setting the view it already has is not reported.
  page->setView(first);
  EXPECT_TRUE(page->replacedViews.empty());
  auto second = std::make_shared<View>();
  page->setView(second);
  EXPECT_EQ(page->replacedViews, (std::vector<std::shared_ptr<View>>{first}));
  EXPECT_EQ(page->view(), second);
  // The replaced view stays in the window, and the new one is not added anywhere.
  EXPECT_EQ(first->window(), window);
  EXPECT_EQ(second->superview(), nullptr);
}

TEST_F(ControllerTest, RotationTransitionsAndRespectsMasks) {
  std::vector<std::string> journal;
  auto page = std::make_shared<Journaled>("page", journal);
  auto window = Window::create();
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  // -1 shows that no call has arrived.
  long notified = -1;
  auto token = Device::current().addOrientationObserver([&](long o) { notified = o; });
  long posted = -1;
  gfx::Size screenAtPost;
  auto& center = fnd::NotificationCenter::defaultCenter();
  // Samples the screen size at post time, showing the screen has already turned when observers
  // run.
  auto postToken =
      center.addObserver(kDeviceOrientationDidChangeNotification, nullptr, nullptr, [&](const fnd::Notification& n) {
        posted = n.userInfo["orientation"].int_value();
        screenAtPost = Screen::mainScreen()->bounds().size;
      });
  journal.clear();

  // Before returning, rotation to 3 updates device observers, the notification, the status bar,
  // and the screen, window and page frames. Only the transition completion waits for the pump.
  Device::current().rotate(3);
  EXPECT_EQ(notified, 3);
  EXPECT_EQ(posted, 3);
  EXPECT_EQ(screenAtPost, (gfx::Size{812, 375}));  // observers see the turned screen
  EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
  EXPECT_EQ(Screen::mainScreen()->bounds().size, (gfx::Size{812, 375}));
  EXPECT_EQ(window->frame(), (gfx::Rect{0, 0, 812, 375}));
  EXPECT_EQ(page->view()->frame(), (gfx::Rect{0, 0, 812, 375}));
  EXPECT_EQ(window->safeAreaInsets(), (gfx::EdgeInsets{0, 44, 21, 44}));
  EXPECT_EQ(journal, (std::vector<std::string>{"page transition 812x375 device 3"}));
  pump();
  EXPECT_EQ(journal.back(), "page transition done");

  // Face up changes the device only.
  journal.clear();
  Device::current().rotate(5);
  EXPECT_EQ(notified, 5);
  EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
  EXPECT_TRUE(journal.empty());

  // A page that allows only landscape keeps the interface in landscape.
  page->mask = kOrientationMaskLandscape;
  // 1 is outside the landscape mask the page now returns, so the interface stays at 3 and no
  // transition is sent.
  Device::current().rotate(1);
  EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
  EXPECT_TRUE(journal.empty());
  // So does a window that allows only portrait when the page allows only landscape... nothing fits.
  page->mask = kOrientationMaskAll;
  window->setSupportedInterfaceOrientations(kOrientationMaskPortrait);
  // The application reports the window's portrait mask for it, so a turn to 4 is not taken even
  // though the page allows all. A later turn to 1 fits both and is taken.
  Device::current().rotate(4);
  EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
  EXPECT_EQ(Application::shared().supportedInterfaceOrientationsForWindow(window), kOrientationMaskPortrait);
  Device::current().rotate(1);
  EXPECT_EQ(Application::shared().statusBarOrientation(), 1);
  EXPECT_EQ(page->view()->frame(), (gfx::Rect{0, 0, 375, 812}));
  pump();  // the last transition's completion refers to the page and the journal
  // Removes the notification observer, whose closure captures locals of this test.
  center.removeObserver(postToken);
}

}  // namespace
}  // namespace ui::testing

namespace ui::testing {
namespace {

// A page that keeps two constraint sets for its viewfinder and switches them when the device
// turns, as the capture screens do.
class SwitchingPage : public ViewController {
 public:
  std::shared_ptr<View> finder;
  std::vector<LayoutConstraintPtr> portrait, landscape;
  int transitionsHeard = 0;

  // Builds both sets once and activates only portrait, for the portrait start. On 375 x 812 the
  // finder is 0.8 x 375 = 300 wide and 0.625 x 300 = 187.5 high, at x = 37.5 and y = (812 - 187.5)
  // / 2 = 312.25.
  void viewDidLoad() override {
    auto main = view();
    finder = constrainedChild(*main);
    portrait = {finder->widthAnchor().constraintEqualToAnchor(main->widthAnchor(), 0.8f, 0),
                finder->heightAnchor().constraintEqualToAnchor(finder->widthAnchor(), 0.625, 0),
                finder->centerXAnchor().constraintEqualToAnchor(main->centerXAnchor()),
                finder->centerYAnchor().constraintEqualToAnchor(main->centerYAnchor())};
    // On 812 x 375 the landscape set gives height 375 - 106 = 269 and width 1.55 x 269 = 416.95.
    // With the centre 20 below the middle, y = 207.5 - 134.5 = 73 and x = 406 - 208.475 = 197.525.
    landscape = {finder->heightAnchor().constraintEqualToAnchor(main->heightAnchor(), 1.0, -106),
                 finder->widthAnchor().constraintEqualToAnchor(finder->heightAnchor(), 1.55, 0),
                 finder->centerYAnchor().constraintEqualToAnchor(main->centerYAnchor(), 20),
                 finder->centerXAnchor().constraintEqualToAnchor(main->centerXAnchor())};
    LayoutConstraint::activateConstraints(portrait);
  }
  // Counts every transition. For orientations 1 to 4 it swaps the sets, 1 and 2 taking portrait
  // and 3 and 4 landscape; other values leave the constraints alone. Deactivating before
  // activating keeps the two sets from being active together with conflicting sizes.
  void viewWillTransitionToSize(gfx::Size size, const std::shared_ptr<TransitionCoordinator>& c) override {
    ++transitionsHeard;
    long o = Device::current().orientation();
    if (o >= 1 && o <= 4) {
      bool p = o <= 2;
      LayoutConstraint::deactivateConstraints(p ? landscape : portrait);
      LayoutConstraint::activateConstraints(p ? portrait : landscape);
    }
    ViewController::viewWillTransitionToSize(size, c);
  }
};

TEST_F(ControllerTest, RotationRelaysOutTheConstraintSets) {
  auto page = std::make_shared<SwitchingPage>();
  auto window = Window::create();
  window->setRootViewController(page);
  window->makeKeyAndVisible();
  expectFrame(*page->finder, {37.5, 312.25, 300, 187.5});
  // Three rounds check that each swap starts from what the last one left and that frames come back
  // exactly.
  for (int round = 0; round < 3; ++round) {
    Device::current().rotate(4);
    pump();
    expectFrame(*page->finder, {197.525, 73, 416.95, 269});
    Device::current().rotate(1);
    pump();
    expectFrame(*page->finder, {37.5, 312.25, 300, 187.5});
  }
}

// A page under another in a navigation stack hears every turn (though it does not appear or
// disappear), so when the page above is popped it shows laid out for the screen it comes back to.
TEST_F(ControllerTest, APageUnderAnotherHearsTheTurnAndShowsAgainLaidOutForIt) {
  const gfx::Rect portraitFinder{37.5, 312.25, 300, 187.5};
  const gfx::Rect landscapeFinder{197.525, 73, 416.95, 269};
  auto page = std::make_shared<SwitchingPage>();
  auto nav = std::make_shared<NavigationController>(page);
  nav->setNavigationBarHidden(true, false);
  auto window = Window::create();
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  expectFrame(*page->finder, portraitFinder);
  std::vector<std::string> journal;
  // Each round pushes a fresh page above and turns from where the previous round left the device.
  // It then pops and checks the page underneath.
  for (long turnTo : {4L, 1L, 3L}) {
    SCOPED_TRACE("turned to " + std::to_string(turnTo));
    auto above = std::make_shared<Journaled>("above", journal);
    nav->pushViewController(above, false);
    const int heardBefore = page->transitionsHeard;
    journal.clear();
    Device::current().rotate(turnTo);
    pump();
    // The covered page heard exactly one transition although its view is out of the hierarchy.
    EXPECT_EQ(page->transitionsHeard, heardBefore + 1);
    // rfind at position 0 checks that the first entry starts with the top page's transition.
    EXPECT_EQ(journal.front().rfind("above transition", 0), 0u) << ::testing::PrintToString(journal);
    EXPECT_EQ(page->view()->superview(), nullptr);
    nav->popViewControllerAnimated(false);
    // After the pop the page fills the window's current bounds, with the finder set chosen during
    // the turn: portrait for 1, landscape for 3 and 4.
    window->layoutIfNeeded();
    EXPECT_EQ(page->view()->frame(), window->bounds());
    expectFrame(*page->finder, turnTo == 1 ? portraitFinder : landscapeFinder);
  }
}

}  // namespace
}  // namespace ui::testing
