// Runs the main job as a person would, one process per case, and reads what it prints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <json11.hpp>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/png_codec.h"
#include "tests/service/fake_service.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int exitCode = -1;
  std::string out;
  std::string err;

  bool printed(const std::string& text) const { return out.find(text) != std::string::npos; }
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

class TrelisHostTest : public testing::Test {
 protected:
  // The program with the arguments, writing into this test's folder unless told otherwise.
  HostRun run(std::vector<std::string> arguments, bool ownOutput = true,
              const std::optional<fs::path>& resources = std::nullopt) const {
    const fs::path out = folder / "stdout";
    const std::string command = commandLine(std::move(arguments), ownOutput, resources) + " >" + quoted(out.string());
    const int status = std::system(command.c_str());
    return ended(status, readFile(out));
  }

  // The same, its standard output heard line by line while the program runs.
  HostRun runHearing(std::vector<std::string> arguments, const std::function<void(const std::string&)>& hear) const {
    FILE* output = ::popen(commandLine(std::move(arguments), true, std::nullopt).c_str(), "r");
    if (output == nullptr) return {};
    std::string heard;
    std::string line;
    for (int c; (c = std::fgetc(output)) != EOF;) {
      heard += static_cast<char>(c);
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      hear(line);
      line.clear();
    }
    const int status = ::pclose(output);
    return ended(status, heard);
  }

  fs::path write(const std::string& name, const std::string& content) const {
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  test_support::ScratchFolder scratch{"trelis_host_test"};
  const fs::path folder = scratch.path();

 private:
  // The command, its standard error going to this test's folder.
  std::string commandLine(std::vector<std::string> arguments, bool ownOutput,
                          const std::optional<fs::path>& resources) const {
    if (ownOutput) {
      arguments.push_back("--out");
      arguments.push_back((folder / "out").string());
    }
    std::string command = resources ? "TRELIS_RESOURCE_DIR=" + quoted(resources->string()) + " " : "";
    command += quoted(TRELIS_HOST_BINARY);
    for (const auto& argument : arguments) command += " " + quoted(argument);
    return command + " 2>" + quoted((folder / "stderr").string());
  }

  HostRun ended(int status, std::string out) const {
    HostRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = std::move(out);
    result.err = readFile(folder / "stderr");
    return result;
  }
};

// The lines a run must print, in this order (other lines may come between them).
void expectInOrder(const HostRun& run, const std::vector<std::string>& lines) {
  std::size_t from = 0;
  for (const auto& line : lines) {
    const std::size_t at = run.out.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, in order: \"" << line << "\"\n" << run.out << run.err;
    from = at + line.size();
  }
}

TEST_F(TrelisHostTest, HelpListsEveryOptionAndSucceeds) {
  const HostRun help = run({"--help"}, false);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.printed("Usage: trelis_host [OPTION]..."));
  EXPECT_TRUE(help.printed("--scenario NAME")) << help.out;
  EXPECT_TRUE(help.err.empty());
}

// The user script that --help gives as an example does every step it lists on the default scene.
TEST_F(TrelisHostTest, TheHelpsUserExampleDoesWhatItSays) {
  const HostRun help = run({"--help"}, false);
  const std::string marker = "example (turns the phone, takes a picture, retakes it, sends it):\n";
  const std::size_t at = help.out.find(marker);
  ASSERT_NE(at, std::string::npos) << help.out;
  const std::size_t from = at + marker.size();
  std::istringstream example(help.out.substr(from, help.out.find('\n', from) - from));
  std::vector<std::string> arguments;
  for (std::string word; example >> word;) arguments.push_back(word);
  ASSERT_EQ(arguments.size(), 4u) << help.out;

  const HostRun result = run(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  expectInOrder(result, {"user: turns the phone on its side", "user: taps the shutter", "page: preview page on screen",
                         "user: taps \"retake\"", "page: capture page on screen", "user: taps the shutter",
                         "user: taps \"continue\"", "result: delivered to the host, code -2"});
  EXPECT_FALSE(result.printed("User steps not done")) << result.out;
}

TEST_F(TrelisHostTest, WrongUsageAndFailedSetUpAreToldInOneLine) {
  const fs::path notJson = write("broken.json", "{\"accessKey\": ");
  const fs::path notObject = write("list.json", "[1, 2]");
  const fs::path fifo = folder / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = write("huge.json", "{\"accessKey\": \"" + std::string(1024 * 1024, 'k') + "\"}");
  fs::create_directories(folder / "no-pictures");
  write("no-pictures/readme.txt", "not a picture");
  fs::create_directories(folder / "bad-pictures" / "folder.jpg");
  write("bad-pictures/broken.png", "\x89PNG\r\n\x1a\n");
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string line;
  } cases[] = {
      {{"--frobnicate"}, 2, "trelis_host: unknown option \"--frobnicate\" (see --help)\n"},
      {{"--scenario", "moon"}, 2, "trelis_host: unknown scenario \"moon\" (scenarios: card-held-still, no-card)\n"},
      {{"--language", "xx"}, 2, "trelis_host: unknown language \"xx\" (languages: en, es, fr)\n"},
      {{"--mode"}, 2, "trelis_host: --mode needs a value (see --help)\n"},
      {{"--config", (folder / "missing.json").string()},
       1,
       "trelis_host: " + (folder / "missing.json").string() + " does not exist\n"},
      {{"--item-params", folder.string()}, 1, "trelis_host: " + folder.string() + " is a folder\n"},
      // Nothing but a regular file of a reasonable size is read: no endless device, no FIFO that
      // waits for a writer, no document that would fill the memory.
      {{"--config", "/dev/zero"}, 1, "trelis_host: /dev/zero is not a regular file\n"},
      {{"--item-params", "/dev/urandom"}, 1, "trelis_host: /dev/urandom is not a regular file\n"},
      {{"--config", fifo.string()}, 1, "trelis_host: " + fifo.string() + " is not a regular file\n"},
      {{"--config", huge.string()}, 1, "trelis_host: " + huge.string() + " is larger than 1 MB\n"},
      {{"--config", notJson.string()},
       1,
       "trelis_host: " + notJson.string() + " is not JSON: unexpected end of input\n"},
      {{"--item-params", notObject.string()}, 1, "trelis_host: " + notObject.string() + " is not a JSON object\n"},
      {{"--pictures", (folder / "no-pictures").string()},
       1,
       "trelis_host: no usable picture in " + (folder / "no-pictures").string() +
           ": it holds no .png, .jpg or .jpeg file\n"},
      {{"--pictures", (folder / "bad-pictures").string()},
       1,
       "trelis_host: no usable picture in " + (folder / "bad-pictures").string() +
           ": broken.png: corrupt PNG: the header chunk is missing; folder.jpg is a folder\n"},
      // The folder of the run's files holds other files: nothing there is touched.
      {{"--out", (folder / "no-pictures").string()},
       1,
       "trelis_host: --out " + (folder / "no-pictures").string() +
           " holds files of its own; give a new or empty folder, or one an earlier run wrote\n"},
  };
  for (const auto& c : cases) {
    const HostRun result = run(c.arguments, c.arguments.front() != "--out");
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.front() << "\n" << result.err;
    EXPECT_EQ(result.err, c.line);
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  EXPECT_TRUE(fs::exists(folder / "no-pictures" / "readme.txt"));
}

// A resource bundle that is missing, that holds a model asset that does not load, or that lacks the
// images of the controls the user needs to act, ends the run at once: the component refuses the
// start, nothing is shown, and one line says what is wrong.
TEST_F(TrelisHostTest, AMissingOrDamagedResourceBundleEndsTheRunInOneLine) {
  const fs::path empty = folder / "empty";
  fs::create_directories(empty);
  // A copy of the bundle, and its quality model's path.
  const auto copyOfBundle = [&](const fs::path& resources) {
    fs::create_directories(resources);
    fs::copy(fs::path(TRELIS_RESOURCE_DIR_FOR_TESTS) / "Assets.bundle", resources / "Assets.bundle",
             fs::copy_options::recursive);
    return resources / "Assets.bundle" / "trelis-quality-v1.2.data";
  };
  const fs::path damaged = folder / "damaged";
  const fs::path quality = copyOfBundle(damaged);
  fs::resize_file(quality, fs::file_size(quality) / 2);
  const fs::path withoutControls = folder / "without-controls";
  copyOfBundle(withoutControls);
  for (const auto& entry : fs::directory_iterator(withoutControls / "Assets.bundle")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("oxu_back", 0) == 0 || name.rfind("oxu_take_photo", 0) == 0) fs::remove(entry.path());
  }
  // Damage inside a model's network description: ncnn, the network library, says on standard
  // error what it could not read before the asset is refused.
  const fs::path scrambled = folder / "scrambled";
  {
    std::fstream model(copyOfBundle(scrambled), std::ios::in | std::ios::out | std::ios::binary);
    model.seekp(200);
    model.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
  }
  const auto refusedQuality = [](const fs::path& resources) {
    return "the model asset " + (resources / "Assets.bundle" / "trelis-quality-v1.2.data").string() +
           " does not load (load model error): it is damaged";
  };
  const struct {
    std::optional<fs::path> resources;
    std::string line;
    bool ncnnSpeaks = false;
  } cases[] = {
      {empty, "the resource bundle " + (empty / "Assets.bundle").string() + " does not exist"},
      {folder / "nowhere", "the resource folder " + (folder / "nowhere").string() + " does not exist"},
      // Empty counts as none given (and the program has no resources beside it).
      {"", "no resource folder was found (TRELIS_RESOURCE_DIR is empty and none lies beside the program)"},
      {damaged, refusedQuality(damaged)},
      {scrambled, refusedQuality(scrambled), true},
      {withoutControls, "the image " + (withoutControls / "Assets.bundle" / "oxu_back.png").string() +
                            " does not exist (nor its @2x and @3x forms): the back button (the only way to give up) "
                            "would not show"},
  };
  for (const auto& c : cases) {
    const HostRun result = run({}, true, c.resources);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The engine writes its model-size line per network as it tries a damaged model (once: the
    // look for the damaged one does not repeat them), and ncnn its own about a network
    // description it cannot read; the host's one line comes last.
    std::istringstream lines(result.err);
    std::string others;
    int engineLines = 0;
    for (std::string line; std::getline(lines, line);) {
      const bool engine = line.rfind("size of model(param, bin): ", 0) == 0;
      const bool ncnn = c.ncnnSpeaks && line.rfind("trelis_host: ", 0) != 0;
      engineLines += engine ? 1 : 0;
      if (!engine && !ncnn) others += line + "\n";
    }
    EXPECT_EQ(others, "trelis_host: the capture flow was not started: " + c.line + "\n") << result.err;
    EXPECT_LE(engineLines, 2) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
}

TEST_F(TrelisHostTest, DefaultRunCapturesTheHeldCardAndShowsEverything) {
  const HostRun result = run({"--show-log"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  expectInOrder(
      result,
      {"page: the host's page shows", "host: starts the capture flow", "page: capture page on screen",
       "state: 1 scanning", "countdown: 20 s left of 20", "warn: 0 ", "warn: 4 ", "scan: a good card was held still",
       "upload: started", "upload: finished", "result: delivered to the host, code -2", "] component log: Event log ",
       "the flow has left the screen", "Result delivered to the host (JSON):", "\"errorCodeEnumValue\": -2",
       // Saved with its pictures; on premise the service files them under no id, so
       // they are dropped and the log is rewritten without them under its "ok" name.
       "Event log saved (enciphered): " + (folder / "out" / "event-logs").string() + "/1",
       "\n  rewritten without its pictures (dropped, not sent): " + (folder / "out" / "event-logs").string() + "/ok1",
       "(named by the second it was saved; \"ok\" in front once no pictures are left to send with it)",
       "Event log, deciphered", "\"pictures\": [{\"base64FileString\": \"<", "Screenshots (",
       "User steps not done (the flow ended before the screen offered them): shutter,continue"});
  // Standard error carries only the engine's line per network it loads (a sanitizer build adds
  // its own report at the end).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  std::istringstream errors(result.err);
  int lines = 0;
  for (std::string line; std::getline(errors, line); ++lines) {
    EXPECT_EQ(line.rfind("size of model(param, bin): ", 0), 0u) << line;
  }
  EXPECT_EQ(lines, 2) << result.err;
#endif
  const fs::path out = folder / "out";
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(out / "screenshots")) shots.push_back(entry.path());
  EXPECT_GE(shots.size(), 4u);
  EXPECT_TRUE(fs::exists(out / "screenshots" / "01-host.png"));
  EXPECT_FALSE(fs::is_empty(out / "event-logs"));
}

// One run per way a session ends, each its own test so that they run side by side.
struct ScenarioCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;
};

void PrintTo(const ScenarioCase& scenario, std::ostream* out) { *out << scenario.name; }

class TrelisHostScenarioTest : public TrelisHostTest, public testing::WithParamInterface<ScenarioCase> {};

TEST_P(TrelisHostScenarioTest, EndsWithItsResult) {
  const HostRun result = run(GetParam().arguments);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  expectInOrder(result, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TrelisHostScenarioTest,
    testing::Values(
        // Nothing to see: the countdown runs out, the user takes the picture by hand and sends it.
        ScenarioCase{"NoCardThenByHand",
                     {"--scenario", "no-card", "--scan-seconds", "3"},
                     {"warn: 0 ", "countdown: 0 s left of 3", "state: 4 take-photo", "user: taps the shutter",
                      "page: preview page on screen", "user: taps \"continue\"", "state: 7 finished", "upload: started",
                      "upload: finished", "result: delivered to the host, code -2"}},
        // Scan only: the countdown ends the capture.
        ScenarioCase{"ScanOnlyTimesOut",
                     {"--scenario", "no-card", "--mode", "scan", "--scan-seconds", "3"},
                     {"countdown: 0 s left of 3", "state: 3 scan-timed-out",
                      "result: delivered to the host, code 6 (SCAN_TIMEOUT)"}},
        // The card lies across the viewfinder however the phone is held, and the shipped networks
        // judge it good: upright, on its side from the start, turned during the countdown.
        ScenarioCase{"HeldStillUpright",
                     {"--mode", "scan"},
                     {"warn: 4 good", "scan: a good card was held still", "result: delivered to the host, code -2"}},
        ScenarioCase{"HeldStillOnItsSide",
                     {"--mode", "scan", "--orientation", "landscape"},
                     {"Phone: 640 x 360 points, landscape", "warn: 4 good", "scan: a good card was held still",
                      "result: delivered to the host, code -2"}},
        ScenarioCase{"TurnedOnItsSideDuringTheCountdown",
                     {"--mode", "scan", "--user", "rotate-landscape@2"},
                     {"countdown: 18 s left of 20", "user: turns the phone on its side", "screen: landscape",
                      "warn: 4 good", "scan: a good card was held still", "result: delivered to the host, code -2"}},
        // A countdown of no seconds ends at its first tick.
        ScenarioCase{"ScanOfNoSecondsTimesOutAtOnce",
                     {"--mode", "scan", "--scan-seconds", "0"},
                     {"countdown: 0 s left of 0", "state: 3 scan-timed-out",
                      "result: delivered to the host, code 6 (SCAN_TIMEOUT)"}},
        ScenarioCase{"PermissionRefused", {"--deny-camera"}, {"result: delivered to the host, code 3"}},
        ScenarioCase{"NoCamera", {"--no-camera"}, {"result: delivered to the host, code 2"}},
        // By hand, turned on its side, with a retake, then given up on the preview page.
        ScenarioCase{
            "RetakeThenGiveUpOnThePreview",
            {"--mode", "take-photo", "--language", "fr", "--user", "rotate-landscape@1,shutter@2,retake,shutter,back"},
            {"state: 4 take-photo", "user: turns the phone on its side", "screen: landscape", "user: taps the shutter",
             "page: preview page on screen", "user: taps \"retake\"", "page: capture page on screen",
             "user: taps the shutter", "user: taps back (gives up)",
             "result: delivered to the host, code 1 (USER_GIVE_UP)"}},
        // A user who never acts gives up at the time limit.
        ScenarioCase{"IdleUserGivesUpAtTheLimit",
                     {"--mode", "take-photo", "--user", "", "--time-limit", "3"},
                     {"user: taps back (gives up: time limit)", "result: delivered to the host, code 1"}}),
    [](const testing::TestParamInfo<ScenarioCase>& param) { return std::string(param.param.name); });

// By hand, the user waits for the card to lie in the viewfinder (1 s of desk, 1.5 s sliding in)
// before tapping the shutter, so the photo shows the card and not the desk.
TEST_F(TrelisHostTest, ByHandTheShutterWaitsForTheCardInTheViewfinder) {
  const HostRun result = run({"--mode", "take-photo", "--show-log"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::string tap = "] user: taps the shutter";
  const std::size_t at = result.out.find(tap);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::size_t stamp = result.out.rfind('[', at);
  ASSERT_NE(stamp, std::string::npos);
  EXPECT_GE(std::stod(result.out.substr(stamp + 1, at - stamp - 1)), 2.5) << result.out;
  expectInOrder(result, {"user: taps \"continue\"", "result: delivered to the host, code -2"});
  EXPECT_FALSE(result.printed("NO_CARD")) << "the photo shows only the desk\n" << result.out;
}

// Each picture that cannot be filmed is named with its reason; the others feed the camera.
TEST_F(TrelisHostTest, PicturesOfAFolderFeedTheCamera) {
  fs::create_directories(folder / "pictures");
  fs::copy_file(fs::path(TRELIS_RESOURCE_DIR_FOR_TESTS) / "samples" / "card.png", folder / "pictures" / "card.png");
  write("pictures/broken.jpg", "not a picture");
  const HostRun result = run({"--pictures", (folder / "pictures").string(), "--mode", "take-photo"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  expectInOrder(result, {"camera: the pictures of ", "(1 filmed upright, 1 skipped)",
                         "  skipped picture broken.jpg: ", "user: taps the shutter", "user: taps \"continue\"",
                         "result: delivered to the host, code -2"});
}

// With the documents of a service, the host talks to it over the network: its verdict, or the
// lack of one, is the result.
TEST_F(TrelisHostTest, ConfigurationDocumentPointsTheHostAtAService) {
  service_test::FakeService service;
  service.setDefaultAnswer(service_test::ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  service.setAnswer("/detect", service_test::ScriptedAnswer::json(
                                   R"({"code":"DOC_EXPIRED","message":"expired","transactionId":"T-9"})"));
  service.setAnswer("/images", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS","data":{"fileId":"F-7"}})"));
  service_test::ClosedPort closed;
  const auto configFor = [&](const std::string& name, const std::string& detectionUrl) {
    return write(name, R"({"accessKey": "key-1", "sdkType": "host-test", "detectionUrl": ")" + detectionUrl +
                           R"(", "eventTrackingUrl": ")" + service.url("/log") + R"(", "eventTrackingImageUrl": ")" +
                           service.url("/images") + R"("})");
  };

  const HostRun answered = run({"--config", configFor("service.json", service.url("/detect")).string()});
  EXPECT_EQ(answered.exitCode, 0) << answered.out << answered.err;
  expectInOrder(answered, {"Service: over the network", "upload: started", "upload: finished",
                           "result: delivered to the host, code -1 (DOC_EXPIRED)", "\"transactionId\": \"T-9\"",
                           "Event log saved (enciphered): ", "  rewritten without its pictures (sent, file id F-7): "});
  EXPECT_FALSE(answered.printed("Event log upload: not finished")) << answered.out;
  bool detected = false;
  for (const auto& request : service.requests()) detected = detected || request.path == "/detect";
  EXPECT_TRUE(detected);

  const HostRun unreachable = run({"--config", configFor("closed.json", closed.url("/detect")).string()});
  EXPECT_EQ(unreachable.exitCode, 0) << unreachable.out << unreachable.err;
  expectInOrder(unreachable, {"upload: started", "upload: finished", "result: delivered to the host, code 5"});
}

// Once the flow has delivered its result, the event log's upload goes on by itself: a service that
// takes the pictures and keeps the upload waiting holds neither the phone's clock nor the flow's
// way off the screen. The run delivered a result, so it ends well, and says that the upload did not
// finish: the log stays in the phone's store for a later capture.
TEST_F(TrelisHostTest, AnUploadTheServiceKeepsWaitingDoesNotHoldTheFlow) {
  service_test::FakeService service;
  const std::string refusal = R"({"code":"SERVER_BUSY"})";
  service.setDefaultAnswer(service_test::ScriptedAnswer::json(refusal));
  service.setAnswer("/detect", service_test::ScriptedAnswer::json(R"({"code":"DOC_EXPIRED","transactionId":"T-9"})"));
  service.setAnswer("/images", service_test::ScriptedAnswer::held(refusal));
  const fs::path config =
      write("service.json", R"({"accessKey": "key-1", "detectionUrl": ")" + service.url("/detect") +
                                R"(", "eventTrackingUrl": ")" + service.url("/log") +
                                R"(", "eventTrackingImageUrl": ")" + service.url("/images") + R"("})");

  bool uploadHeldAsTheFlowLeft = false;
  const HostRun result = runHearing({"--config", config.string()}, [&](const std::string& line) {
    if (line.find("page: the flow has left the screen") == std::string::npos) return;
    uploadHeldAsTheFlowLeft = service.waitForInFlight(1);
    service.releaseHeldAnswers();
  });
  EXPECT_TRUE(uploadHeldAsTheFlowLeft) << result.out;
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.err.find("trelis_host:"), std::string::npos) << result.err;
  const fs::path store = folder / "out" / "sandbox" / "Documents" / "OXULog";
  // The refusal, given only once the flow had left, still found the upload waiting for it.
  expectInOrder(result, {"result: delivered to the host, code -1 (DOC_EXPIRED)", "page: the flow has left the screen",
                         "pictures dropped (the service filed them under no id)",
                         "Event log saved (enciphered): ", "\n  rewritten without its pictures (dropped, not sent): ",
                         "\nEvent log upload: not finished (the service did not take it); the log stays in the "
                         "phone's store for a later capture to send: " +
                             store.string() + "\n"});
  EXPECT_FALSE(fs::is_empty(store));
}

// A log the service did not take stays in the phone's store, and the run says so; the next run into
// the same folder finds it there, says so, and its upload pass sends it beside its own: the service
// takes each log once, and the store ends empty, with no line about an unfinished upload.
TEST_F(TrelisHostTest, ALogLeftInThePhonesStoreGoesUpWithTheNextRunIntoTheSameFolder) {
  service_test::FakeService service;
  service.setDefaultAnswer(service_test::ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  service.setAnswer("/detect", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS","transactionId":"T-9"})"));
  service.setAnswer("/images", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS","data":{"fileId":"F-7"}})"));
  service.setAnswer("/log", service_test::ScriptedAnswer::json(R"({"code":"SERVER_BUSY"})"));
  const fs::path config =
      write("service.json", R"({"accessKey": "key-1", "detectionUrl": ")" + service.url("/detect") +
                                R"(", "eventTrackingUrl": ")" + service.url("/log") +
                                R"(", "eventTrackingImageUrl": ")" + service.url("/images") + R"("})");
  const fs::path store = folder / "out" / "sandbox" / "Documents" / "OXULog";
  // The sessions whose logs the service was sent, in order.
  const auto logsSent = [&service] {
    std::vector<std::string> sessions;
    for (const auto& request : service.requests()) {
      std::string error;
      const auto body = json11::Json::parse(request.body, error);
      if (request.path == "/log") {
        sessions.push_back(body["info"]["detail"]["sdk_single_start_transaction_id"].string_value());
      }
    }
    return sessions;
  };

  const HostRun refused = run({"--config", config.string()});
  EXPECT_EQ(refused.exitCode, 0) << refused.out << refused.err;
  expectInOrder(refused, {"Event log upload: not finished (the service did not take it); the log stays in the "
                          "phone's store for a later capture to send: " +
                          store.string() + "\n"});
  ASSERT_EQ(logsSent().size(), 1u);
  ASSERT_FALSE(fs::is_empty(store));

  service.setAnswer("/log", service_test::ScriptedAnswer::json(R"({"code":"SUCCESS"})"));
  const HostRun next = run({"--config", config.string()});
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  expectInOrder(next, {"Phone's store: 1 event log that an earlier run could not send; this capture's upload pass "
                       "sends it\n",
                       "result: delivered to the host, code -2", "Event log saved (enciphered): "});
  EXPECT_FALSE(next.printed("not finished")) << next.out;
  EXPECT_FALSE(next.printed("Phone's store: still")) << next.out;
  EXPECT_TRUE(fs::is_empty(store));
  const auto sessions = logsSent();
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(std::count(sessions.begin(), sessions.end(), sessions.front()), 2) << "the first run's log, sent again";
  EXPECT_NE(sessions[1], sessions[2]) << "the second run's own log";
  EXPECT_EQ(std::count(sessions.begin(), sessions.end(), ""), 0);
}

}  // namespace

// A photograph taken with the phone upright (a card lying across a portrait picture) shows as
// taken in the upright viewfinder: the card's band runs across the screenshot, not down it.
TEST_F(TrelisHostTest, UprightPhotographShowsUprightInThePortraitViewfinder) {
  auto photo = gfx::BitmapContext::create({270, 480}, 1.0, true);
  ASSERT_NE(photo, nullptr);
  photo->setFillColor(gfx::Color::fromHexRGB(0x4A3B2E));
  photo->fillRect({0, 0, 270, 480});
  const gfx::Rect card{27, 240 - 68, 216, 137};
  photo->setFillColor(gfx::Color::fromHexRGB(0xF2EEE4));
  photo->fillRect(card);
  photo->setFillColor(gfx::Color::fromHexRGB(0xE020E0));  // the card's top band, magenta
  photo->fillRect({card.minX(), card.minY(), card.width(), 20});
  const auto png = gfx::encodePNG(*gfx::Image::create(photo->pixels()));
  ASSERT_TRUE(png.ok());
  fs::create_directories(folder / "photos");
  write("photos/card.png", std::string(png.value().begin(), png.value().end()));

  const HostRun result =
      run({"--pictures", (folder / "photos").string(), "--mode", "scan", "--scan-seconds", "1", "--user", ""});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  fs::path shot;
  for (const auto& entry : fs::directory_iterator(folder / "out" / "screenshots")) {
    // The screen as the scan's first verdict came, the photo on show.
    if (entry.path().filename().string().find("capture-scanning-warn") != std::string::npos) shot = entry.path();
  }
  ASSERT_FALSE(shot.empty()) << result.out;
  const auto image = gfx::loadImage(shot);
  ASSERT_TRUE(image.ok()) << image.error();
  const gfx::PixelBuffer pixels = image.value()->uprightPixels();
  int left = pixels.width(), right = -1, top = pixels.height(), bottom = -1;
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      const std::uint32_t p = pixels.pixel(x, y);
      if (gfx::redOf(p) > 180 && gfx::greenOf(p) < 90 && gfx::blueOf(p) > 180) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  ASSERT_GE(right, 0) << "the band is not on screen: " << shot;
  EXPECT_GT(right - left, 4 * (bottom - top)) << shot;
  EXPECT_GT(right - left, 150) << shot;
}
