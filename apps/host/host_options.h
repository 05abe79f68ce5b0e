#pragma once

// The main job's command line: every option with its default, the help text that lists them, and
// the parser that turns the arguments into HostOptions or into one line saying what was wrong.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

// What the scripted user can do on the screens.
enum class UserAction {
  shutter,          // take the picture by hand (the shutter button)
  retake,           // "retake" on the preview page
  confirm,          // "continue" on the preview page
  back,             // give up: the back button of the page on top
  rotatePortrait,   // turn the device upright
  rotateLandscape,  // turn the device on its side
};

// One step of the user's script: done once the screen offers it and not before `atSeconds` (time
// since the flow was started) when that is given.
struct UserStep {
  UserAction action = UserAction::shutter;
  std::optional<double> atSeconds;
};

struct HostOptions {
  std::string scenario = "card-held-still";
  std::optional<std::filesystem::path> picturesFolder;
  long operatingMode = 1;  // 1 scan then by hand, 2 scan only, 3 by hand only
  std::optional<std::string> language;
  bool startLandscape = false;
  std::vector<UserStep> userSteps;
  bool denyCamera = false;
  bool noCamera = false;
  double timeLimitSeconds = 120;
  std::optional<unsigned long> scanSeconds;  // the component's default countdown when not given
  std::optional<std::filesystem::path> configDocument;
  std::optional<std::filesystem::path> itemParamDocument;
  bool forceOnPremise = false;
  bool showLog = false;
  std::filesystem::path outputFolder;

  // On premise unless a configuration document names a real service (and --on-premise is absent).
  bool onPremise() const { return forceOnPremise || !configDocument; }
};

struct ParsedCommandLine {
  std::optional<HostOptions> options;  // set when the run should go ahead
  bool helpRequested = false;
  std::string error;  // one line, when the command line is wrong
};

// The names of the scenes the synthetic camera can film, default first.
const std::vector<std::string>& scenarioNames();

// The user script given without --user.
const char* defaultUserScript();

// The help text, with the default output folder shown.
std::string helpText(const std::string& program, const std::filesystem::path& defaultOutputFolder,
                     const std::filesystem::path& defaultResourceFolder);

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& defaultOutputFolder);

// "shutter,retake@4" -> steps; nullopt with a reason for a wrong script.
std::optional<std::vector<UserStep>> parseUserScript(const std::string& script, std::string* error);

const char* nameOfAction(UserAction action);

}  // namespace host
