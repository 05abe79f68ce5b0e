// A soak of the whole capture flow, started through the entry class the way a host starts it:
// session after session with a random operating mode, scene, orientation, countdown and delivery
// order, a user who taps at random (back, the shutter, retake and continue, twice in a row, during
// the upload, turning the phone during countdowns and uploads), and a service that answers at
// random (success, refusal, garbage, nothing, slowly, not at all, 500, a redirect elsewhere).
//
// After every session: exactly one result, with a code that fits how the session ended; the flow
// gone from the screen; its event log saved and deciphering, telling the same ending; no work left
// on any queue. At the end, after the host's shutdown: no thread of ours left, and (in the plain
// build) memory that stopped growing after the warm-up: the heap's floor from session end to
// session end, and in a long run also the process's resident memory.
//
// Deterministic for a seed apart from the order in which the service's answers arrive.
// TRELIS_FLOW_SOAK_SESSIONS sets the sessions per seed (a long run by hand).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "camera/VEKOXUMainViewModel.h"
#include "platform/foundation/background_threads.h"
#include "platform/foundation/detail/worker_pool.h"
#include "platform/ui/device.h"
#include "platform/ui/orientation.h"
#include "screens/VEKOXUHUD.h"
#include "screens/VEKOXUTakePhotoMainView.h"
#include "tests/screens/capture_flow_fixture.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/memory_floor.h"

namespace capture_flow_testing {
namespace {

int sessionsPerSeed() {
  if (const char* asked = std::getenv("TRELIS_FLOW_SOAK_SESSIONS"); asked && std::atoi(asked) > 0) {
    return std::atoi(asked);
  }
  // The thread checker slows the flow about tenfold, the address checker about twice.
#if defined(__SANITIZE_THREAD__)
  return 12;
#elif defined(__SANITIZE_ADDRESS__)
  return 30;
#else
  return 60;
#endif
}

// Sessions left out of the memory figures: the first ones fill the caches (the images of each
// screen, strings, the service's connections). A long run leaves out its first third, so that one
// of 6,000 sessions measures from session 2,000 on.
int warmUpSessions(int sessions) { return sessions < 300 ? 10 : sessions / 3; }

// The heap is read exactly (the blocks the program holds, whatever the allocator keeps), so its
// floor shows a pile-up of a few hundred bytes a session within a short run; resident memory moves
// by megabytes as the allocator's arenas grow and shrink, and shows one only over thousands of
// sessions, where it may grow by half a megabyte per thousand sessions at most.
constexpr double kMostHeapGrowthPerSession = 256;
constexpr double kMostResidentGrowthPerSession = 512;
constexpr std::size_t kSessionsForResidentTrend = 1000;

// Resident memory of the process, in bytes.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t processThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

enum class Filmed { cardHeldStill, noCard, poorQuality, comesAndGoes };
enum class Answer { success, refusal, garbage, empty, slow, unreachable, serverError, redirectElsewhere };

const char* nameOf(Answer answer) {
  static const char* const kNames[] = {"success", "refusal",     "garbage",      "empty",
                                       "slow",    "unreachable", "server error", "redirect elsewhere"};
  return kNames[static_cast<int>(answer)];
}

// The code a session that sent its picture must end with, by the service's answer.
long codeOfAnswer(Answer answer) {
  switch (answer) {
    case Answer::success:
    case Answer::slow:
      return VEKTrelisErrorCodeSuccess;
    case Answer::refusal:
      return VEKTrelisErrorCodeServiceFailure;
    default:
      return VEKTrelisErrorCodeNetworkRequestFailed;
  }
}

struct Plan {
  long mode = 1;
  Filmed filmed = Filmed::cardHeldStill;
  Answer answer = Answer::success;
  bool landscape = false;
  bool afterDismissal = false;
  unsigned long countdown = 3;
  long retries = 0;
  unsigned long alert = 0;
};

// What the user did and saw in one session.
struct Witness {
  bool tappedBack = false;       // a back tap that the screen took
  bool pictureHandedOn = false;  // the page reached "finished": the picture went to the service
  int chaosTaps = 0;
};

class CaptureFlowSoak : public CaptureFlowFixture, public testing::WithParamInterface<std::uint32_t> {
 protected:
  long pageState() const {
    auto page = capturePage();
    return page && page->mainViewModel() ? page->mainViewModel()->state() : -1;
  }
  bool uploading() const {
    auto page = capturePage();
    auto top = topPage();
    return page && top && VEKOXUHUD::hudForView(top->view()) && !page->sessionEnded();
  }

  Plan drawPlan(std::mt19937& rng) {
    const auto pick = [&rng](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
    Plan plan;
    plan.mode = 1 + pick(3);
    plan.filmed = static_cast<Filmed>(pick(4));
    plan.answer = static_cast<Answer>(pick(8));
    plan.landscape = pick(4) == 0;
    plan.afterDismissal = pick(2) == 0;
    plan.countdown = 2 + static_cast<unsigned long>(pick(3));
    plan.retries = pick(3) == 0 ? 1 : 0;
    plan.alert = pick(3) == 0 ? 1 : 0;
    return plan;
  }

  void setScene(Filmed filmed, std::mt19937& rng) {
    using camera_test::Outcome;
    std::lock_guard lock(engine->mutex);
    engine->script.clear();
    const int frames = std::uniform_int_distribution<int>(0, 60)(rng);
    switch (filmed) {
      case Filmed::cardHeldStill:
        for (int i = 0; i < frames; ++i) engine->script.push_back(Outcome::noCard());
        engine->current = Outcome::good();
        break;
      case Filmed::noCard:
        engine->current = Outcome::noCard();
        break;
      case Filmed::poorQuality:
        engine->current = Outcome::blurred();
        break;
      case Filmed::comesAndGoes: {
        const Outcome kinds[] = {Outcome::noCard(), Outcome::good(), Outcome::small(), Outcome::edge(),
                                 Outcome::blurred()};
        for (int segment = 0; segment < 40; ++segment) {
          const Outcome kind = kinds[std::uniform_int_distribution<int>(0, 4)(rng)];
          for (int i = std::uniform_int_distribution<int>(1, 20)(rng); i > 0; --i) engine->script.push_back(kind);
        }
        engine->current = Outcome::noCard();
        break;
      }
    }
  }

  void setAnswer(Answer answer) {
    using service_test::ScriptedAnswer;
    if (answer == Answer::unreachable) {
      detectionUnreachable();
      return;
    }
    configureService();
    service.holdAnswersAgain();
    const std::string success = R"({"code":"SUCCESS","transactionId":"T-1"})";
    switch (answer) {
      case Answer::success:
        answerDetection(ScriptedAnswer::json(success));
        break;
      case Answer::refusal:
        answerDetection(ScriptedAnswer::json(R"({"code":"ID_FORGED","message":"forged card"})"));
        break;
      case Answer::garbage:
        answerDetection(ScriptedAnswer::text("<html>not what was asked</html>"));
        break;
      case Answer::empty:
        answerDetection(ScriptedAnswer::text(""));
        break;
      case Answer::slow:
        answerDetection(ScriptedAnswer::held(success));
        break;
      case Answer::serverError:
        answerDetection(ScriptedAnswer::json(success, 500));
        break;
      case Answer::redirectElsewhere:
        answerDetection(ScriptedAnswer::redirect("http://127.0.0.2:9/elsewhere", 307));
        break;
      case Answer::unreachable:
        break;
    }
  }

  // A button of the page on top, by what it does; nullptr when that page has none.
  ui::ViewPtr backButton() const {
    if (auto preview = previewPage()) return preview->navBarView() ? preview->navBarView()->backBtn() : nullptr;
    auto page = capturePage();
    return page && page->navBarView() ? page->navBarView()->backBtn() : nullptr;
  }
  ui::ViewPtr shutterButton() const {
    auto page = capturePage();
    auto view = page ? std::dynamic_pointer_cast<VEKOXUTakePhotoMainView>(page->view()) : nullptr;
    return view && view->takePhotoBtnView() ? view->takePhotoBtnView()->button() : nullptr;
  }
  ui::ViewPtr previewButton(std::size_t index) const {
    auto preview = previewPage();
    auto toolbar = preview ? preview->retakeToolbar() : nullptr;
    if (!toolbar) return nullptr;
    auto stack = toolbar->isPortrait() ? toolbar->porStackView() : toolbar->lanStackView();
    return stack && stack->arrangedSubviews().size() > index ? stack->arrangedSubviews()[index] : nullptr;
  }

  // One thing the user does, or nothing (a frame passes instead).
  void actAtRandom(std::mt19937& rng, Witness& witness) {
    const int roll = std::uniform_int_distribution<int>(0, 999)(rng);
    const bool twice = std::bernoulli_distribution(0.3)(rng);
    const auto tapTwiceMaybe = [&](const ui::ViewPtr& view) {
      bool taken = tap(view);
      if (twice) taken = tap(view) || taken;
      ++witness.chaosTaps;
      return taken;
    };
    if (roll < 3) {
      if (tapTwiceMaybe(backButton())) witness.tappedBack = true;
    } else if (roll < 50) {
      tapTwiceMaybe(shutterButton());
    } else if (roll < 80) {
      // Retake, and often the shutter straight after, before the camera's next frame.
      if (tapTwiceMaybe(previewButton(0)) && std::bernoulli_distribution(0.5)(rng)) tap(shutterButton());
    } else if (roll < 120) {
      tapTwiceMaybe(previewButton(1));  // continue
    } else if (roll < 140) {
      const long orientations[] = {ui::kOrientationPortrait, ui::kOrientationLandscapeHomeRight,
                                   ui::kOrientationLandscapeHomeLeft, 5};
      ui::Device::current().rotate(orientations[std::uniform_int_distribution<int>(0, 3)(rng)]);
      settle();
    } else if (roll < 160) {
      window->layoutIfNeeded();
      const gfx::Rect bounds = window->bounds();
      const gfx::Point point{std::uniform_real_distribution<double>(0, bounds.width())(rng),
                             std::uniform_real_distribution<double>(0, bounds.height())(rng)};
      // Anywhere on the screen, the back button (and the margin around it that takes taps) included.
      const auto back = backButton();
      const bool onBack = back && window->hitTestAt(point) == back;
      if (window->tap(point) && onBack) witness.tappedBack = true;
      ++witness.chaosTaps;
      settle();
    } else {
      pump(1.0 / 30);
    }
  }

  // Runs one session to its end (or to the point where it should have ended) and checks it.
  void runSession(const Plan& plan, std::mt19937& rng, int number) {
    SCOPED_TRACE(testing::Message() << "session " << number << ": mode " << plan.mode << ", scene "
                                    << static_cast<int>(plan.filmed) << ", answer " << nameOf(plan.answer)
                                    << (plan.landscape ? ", landscape" : ", portrait"));
    ui::Device::current().rotate(plan.landscape ? ui::kOrientationLandscapeHomeRight : ui::kOrientationPortrait);
    config->setOperatingMode(plan.mode);
    config->setCallbackAfterPageDismissed(plan.afterDismissal);
    config->setDetectionTimeoutInterval(plan.countdown);
    config->setMaxRetryTimes(plan.retries);
    config->setTakePhotoAlertViewTimeoutInterval(plan.alert);
    setScene(plan.filmed, rng);
    setAnswer(plan.answer);
    host->results.clear();
    events->clear();

    auto witness = std::make_shared<Witness>();
    start();
    ASSERT_NE(capturePage(), nullptr) << "the flow did not start";
    // Every state the page passes through is heard, also one that lasts a single step.
    capturePage()->mainViewModel()->addObserver(VEKOXUMainViewModel::Key::state, [witness](long state) {
      if (state == VEKOXUSDKStateFinished) witness->pictureHandedOn = true;
    });
    const double end = fnd::mediaTime() + 40;
    const double stuck = end + 10;
    int heldSteps = 0;
    double capturingSince = -1;  // media time the page began capturing; -1 while it is not
    while (!(!host->results.empty() && capturePageGone())) {
      // A shutter tap gives a picture with the next frame at the latest, never a page that waits.
      if (pageState() != VEKOXUSDKStateCapturing) {
        capturingSince = -1;
      } else if (capturingSince < 0) {
        capturingSince = fnd::mediaTime();
      } else {
        ASSERT_LT(fnd::mediaTime() - capturingSince, 2.0) << "the page is capturing for good";
      }
      if (uploading()) {
        // Taps and turns while the picture is checked change nothing; a slow answer comes later.
        if (std::bernoulli_distribution(0.5)(rng)) actAtRandom(rng, *witness);
        if (plan.answer == Answer::slow && ++heldSteps < 5) continue;
        service.releaseHeldAnswers();
        auto page = capturePage();
        // However long a loaded machine holds the exchange up: pumpUntil gives up only on an answer
        // that never comes, not on a slow one.
        ASSERT_TRUE(pumpUntil([&] { return !page || page->sessionEnded(); })) << "no answer to the upload";
        continue;
      }
      if (fnd::mediaTime() > end) {
        // The user gives up, as a host's user would; a flow that still does not end is stuck.
        ASSERT_LT(fnd::mediaTime(), stuck)
            << "the flow did not end; page state " << pageState() << ", results " << host->results.size();
        if (tap(backButton())) witness->tappedBack = true;
        pump(1.0 / 30);
        continue;
      }
      actAtRandom(rng, *witness);
    }
    pump(1);  // late deliveries would show now
    ASSERT_TRUE(waitForUploadsToEnd());
    settle();
    checkSession(plan, *witness);
  }

  void checkSession(const Plan& plan, const Witness& witness) {
    ASSERT_EQ(host->results.size(), 1u) << testing::PrintToString(*events);
    const long code = host->results.front()->errorCodeEnumValue();
    ++codes[code];
    if (witness.pictureHandedOn) {
      EXPECT_EQ(code, codeOfAnswer(plan.answer)) << "the picture went to the service";
    } else if (code == VEKTrelisErrorCodeScanTimeout) {
      EXPECT_EQ(plan.mode, VEKTrelisOperatingModeScan) << "only a scan-only capture times out";
    } else {
      EXPECT_EQ(code, VEKTrelisErrorCodeUserGiveUp) << "no picture went to the service";
      EXPECT_TRUE(witness.tappedBack) << "given up without a back tap";
    }
    // One result, delivered around the dismissal as the configuration asks.
    const std::string delivered = "result " + std::to_string(code);
    const Events expected = plan.afterDismissal ? Events{"presented", "dismissal starts", "dismissal ends", delivered}
                                                : Events{"presented", delivered, "dismissal starts", "dismissal ends"};
    EXPECT_EQ(*events, expected);
    EXPECT_FALSE(activeCamera()) << "the session's camera outlived its page";

    const json11::Json log = sessionLog();
    ASSERT_TRUE(log.is_object()) << "no saved log that deciphers";
    EXPECT_EQ(log["detail"]["final_success"].bool_value(), code == VEKTrelisErrorCodeSuccess);
    EXPECT_EQ(log["detail"]["sdk_single_start_transaction_id"].string_value(),
              host->results.front()->eventId().value_or(""));

    // Nothing of the session is left running or waiting (an upload still out may take its time).
    EXPECT_TRUE(fnd::RunLoop::main().runUntilQuiet(hangLimitSec()));
    EXPECT_EQ(fnd::detail::workerPoolTasksInFlight(), 0u);
    taps += witness.chaosTaps;
    files->forgetDocuments();
    service.forgetRequests();
  }

  std::map<long, int> codes;
  int taps = 0;
};

TEST_P(CaptureFlowSoak, EverySessionEndsWithOneFittingResultAndLeavesNothingBehind) {
  std::mt19937 rng(GetParam());
  const int sessions = sessionsPerSeed();
  const int warmUp = warmUpSessions(sessions);
  std::size_t threadsAfterFirstSession = 0;
  std::size_t memoryAfterWarmUp = 0;
  std::vector<long long> heapAtEnd;  // after each session past the warm-up
  std::vector<long long> residentAtEnd;
  for (int number = 0; number < sessions; ++number) {
    ASSERT_NO_FATAL_FAILURE(runSession(drawPlan(rng), rng, number));
    if (number == 0) {
      // By now the test world's threads (the fake service's workers, a sanitizer's helper) are all
      // there; once the host has shut the component down, none of the component's is.
      VEKTrelisSDK::shutdown();
      EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
      threadsAfterFirstSession = processThreadCount();
    }
    if (number == std::min(sessions - 1, 9)) memoryAfterWarmUp = residentBytes();
    if (number >= warmUp) {
      if (const auto live = test_support::liveHeapBytes()) heapAtEnd.push_back(*live);
      residentAtEnd.push_back(static_cast<long long>(residentBytes()));
    }
  }
  const std::size_t memoryAtEnd = residentBytes();
  const std::size_t block = std::max<std::size_t>(5, residentAtEnd.size() / 12);
  const auto heapGrowth = test_support::floorGrowthPerRound(heapAtEnd, block);
  const auto residentGrowth = residentAtEnd.size() >= kSessionsForResidentTrend
                                  ? test_support::floorGrowthPerRound(residentAtEnd, block)
                                  : std::nullopt;

  ui::Device::current().rotate(ui::kOrientationPortrait);
  VEKTrelisSDK::shutdown();
  EXPECT_EQ(fnd::backgroundThreadCount(), 0u);
  EXPECT_EQ(processThreadCount(), threadsAfterFirstSession);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers hold freed memory back on purpose; their own leak check covers those builds.
  EXPECT_LT(memoryAtEnd, memoryAfterWarmUp + 64 * 1024 * 1024) << "memory grew with the sessions";
  if (heapGrowth) {
    EXPECT_LT(*heapGrowth, kMostHeapGrowthPerSession) << "the heap grows with the sessions";
  }
  if (residentGrowth) {
    EXPECT_LT(*residentGrowth, kMostResidentGrowthPerSession) << "memory grows with the sessions";
  }
#endif
  const auto perSession = [](std::optional<double> growth) {
    return growth ? std::to_string(std::lround(*growth)) + " bytes per session" : std::string("not measured");
  };
  std::string summary;
  for (const auto& [code, count] : codes) summary += " " + std::to_string(code) + ":" + std::to_string(count);
  std::printf(
      "seed %u: %d sessions, %d user taps; result codes%s; after session %d the heap's floor grows %s; resident "
      "memory %zu MB after 10 sessions, %zu MB at the end, its floor grows %s\n",
      GetParam(), sessions, taps, summary.c_str(), warmUp, perSession(heapGrowth).c_str(), memoryAfterWarmUp >> 20,
      memoryAtEnd >> 20, perSession(residentGrowth).c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, CaptureFlowSoak, testing::Values(1u, 2u));

}  // namespace
}  // namespace capture_flow_testing
