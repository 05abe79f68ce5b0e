/*
 * Turns the command line into HostOptions: parseCommandLine walks the arguments once, starting
 * from the defaults in HostOptions, the caller's output folder and the default user script, and
 * returns the options, a help request or one error line. Values are checked as they are read, with
 * parseSeconds for both time options and parseUserScript for --user, and the one rule across
 * options is checked after the loop. The action and mode tables serve both parsing and the names
 * printed back, and helpText builds the usage text.
 */
#include "apps/host/host_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace host {
namespace {

struct ActionName {
  UserAction action;
  const char* name;
};

// parseUserScript and nameOfAction both search this table, so a name added here is accepted in
// --user, listed in its error and printed back.
constexpr ActionName kActionNames[] = {
    {UserAction::shutter, "shutter"},
    {UserAction::retake, "retake"},
    {UserAction::confirm, "continue"},
    {UserAction::back, "back"},
    {UserAction::rotatePortrait, "rotate-portrait"},
    {UserAction::rotateLandscape, "rotate-landscape"},
};

struct ModeName {
  long mode;
  const char* name;
};

// Maps each --mode name to the operating mode number described on HostOptions::operatingMode.
constexpr ModeName kModeNames[] = {{1, "default"}, {2, "scan"}, {3, "take-photo"}};

// The longest run a user may ask for, in simulated seconds: twice the longest scan countdown, so that
// a countdown of any allowed length can run out before the user gives up. A run moves its clock
// frame by frame, so an hour of it already takes minutes.
constexpr int kMaxTimeLimitSeconds = 7200;

// Seconds written as a person writes them: digits, optionally a point and more digits. Signs,
// spaces, exponents and other bases are refused, so "@0x10" is not 16 s and "@ 1" not 1 s.
std::optional<double> parseSeconds(const std::string& text) {
  // Both halves around the first point must be all digits; with no point the fraction is set to
  // "1", which always passes, so only the whole part is checked. So "2.5" and "120" pass while
  // "2.", ".5", "1.2.3" and "" fail; only then is strtod called, and ERANGE or an infinite result
  // is refused.
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "1" : text.substr(point + 1);
  const auto digits = [](const std::string& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  errno = 0;
  const double value = std::strtod(text.c_str(), nullptr);
  if (errno != 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // Joins with ", ": {"a", "b"} gives "a, b", and an empty list an empty string.
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

const std::vector<std::string>& scenarioNames() {
  // Built once on first use; the first name matches the default scenario in HostOptions.
  static const std::vector<std::string> names = {"card-held-still", "no-card"};
  return names;
}

// Must parse without error: parseCommandLine dereferences its parse result unchecked.
const char* defaultUserScript() { return "shutter,continue"; }

const char* nameOfAction(UserAction action) {
  for (const auto& entry : kActionNames) {
    if (entry.action == action) return entry.name;
  }
  return "";
}

std::optional<std::vector<UserStep>> parseUserScript(const std::string& script, std::string* error) {
  std::vector<UserStep> steps;
  std::stringstream stream(script);
  std::string item;
  // Items are split at commas and empty ones skipped, so "", "," and "shutter,,retake" are all
  // valid, the first two giving no steps.
  while (std::getline(stream, item, ',')) {
    if (item.empty()) continue;
    UserStep step;
    std::string name = item;
    // Only the first @ splits name from time: in "shutter@2@3" the time text "2@3" fails
    // parseSeconds.
    if (const auto at = item.find('@'); at != std::string::npos) {
      name = item.substr(0, at);
      step.atSeconds = parseSeconds(item.substr(at + 1));
      // The time is checked before the name, so "foo@x" reports the missing seconds rather than
      // the unknown step; error may be null, and then only the nullopt tells of the failure.
      if (!step.atSeconds) {
        if (error) *error = "--user: \"" + item + "\" needs seconds after @, such as " + name + "@3";
        return std::nullopt;
      }
    }
    bool known = false;
    // The loop runs through the whole table without stopping; the names are distinct, so at most
    // one entry matches.
    for (const auto& entry : kActionNames) {
      if (name == entry.name) {
        step.action = entry.action;
        known = true;
      }
    }
    if (!known) {
      std::vector<std::string> names;
      for (const auto& entry : kActionNames) names.emplace_back(entry.name);
      if (error) *error = "--user: unknown step \"" + name + "\" (steps: " + joined(names) + ")";
      return std::nullopt;
    }
    steps.push_back(step);
  }
  return steps;
}

// The user script default and the time-limit ceiling come from the code; the other defaults and
// ranges are written into the text and must be kept in step with HostOptions and the checks in
// parseCommandLine.
std::string helpText(const std::string& program, const std::filesystem::path& defaultOutputFolder,
                     const std::filesystem::path& defaultResourceFolder) {
  std::ostringstream text;
  text << "Usage: " << program << " [OPTION]...\n"
       << "Runs the built-in capture flow on a simulated phone whose camera films a synthetic scene,\n"
       << "prints one line per event, the delivered result as JSON, the saved event log and the folder\n"
       << "of screenshots. Simulated time runs frame by frame, so a run takes seconds.\n"
       << "\n"
       << "The camera:\n"
       << "  --scenario NAME      what the camera films (default: card-held-still):\n"
       << "                         card-held-still  a card comes into view and is held still\n"
       << "                         no-card          nothing but the table\n"
       << "  --pictures DIR       film the PNG and JPEG photographs of DIR instead, each as it was\n"
       << "                       taken (upright), in name order, 2 s each; unreadable files are\n"
       << "                       named with the reason and skipped\n"
       << "  --no-camera          the phone has no camera (default: one back camera)\n"
       << "\n"
       << "The host's configuration:\n"
       << "  --mode MODE          operating mode (default: default):\n"
       << "                         default     scan, then take the picture by hand after the countdown\n"
       << "                         scan        scan only; the countdown ends the capture\n"
       << "                         take-photo  take the picture by hand from the start\n"
       << "  --language NAME      language of the screens: en, es or fr (default: the phone's language)\n"
       << "  --scan-seconds N     whole seconds the scan looks for a card before its countdown ends,\n"
       << "                       0 to 3600; 0 ends it at its first tick (default: 20)\n"
       << "  --config FILE        the service configuration document (JSON); with it the service is\n"
       << "                       called over the network (default: a built-in on-premise document)\n"
       << "  --item-params FILE   the item-parameter document (JSON) (default: built-in camera tuning)\n"
       << "  --on-premise         answer every service call on the phone, also with --config\n"
       << "\n"
       << "The user:\n"
       << "  --orientation O      how the phone is held at the start: portrait or landscape\n"
       << "                       (default: portrait)\n"
       << "  --user STEPS         what the user does, comma-separated, each once the screen offers it\n"
       << "                       and, with @SECONDS (such as @2 or @2.5), not before that time after\n"
       << "                       the start; steps the flow ended without are listed at the end\n"
       << "                       (default: " << defaultUserScript() << "):\n"
       << "                         shutter           take the picture by hand, once the card lies in\n"
       << "                                           the viewfinder when the scene brings one\n"
       << "                         retake            \"retake\" on the preview page\n"
       << "                         continue          \"continue\" on the preview page\n"
       << "                         back              give up on the page on top\n"
       << "                         rotate-portrait   turn the phone upright\n"
       << "                         rotate-landscape  turn the phone on its side\n"
       << "                       example (turns the phone, takes a picture, retakes it, sends it):\n"
       << "                         --mode take-photo --user rotate-landscape@2,shutter,retake,shutter,continue\n"
       << "                       (--user \"\" for a user who does nothing)\n"
       << "  --deny-camera        refuse the camera permission when asked (default: allow)\n"
       << "  --time-limit SEC     simulated seconds after which the user gives up, at most " << kMaxTimeLimitSeconds
       << " (default: 120)\n"
       << "\n"
       << "Output:\n"
       << "  --out DIR            folder for everything the run writes: screenshots, event logs, the\n"
       << "                       phone's sandbox; a new or empty folder, or one an earlier run wrote\n"
       << "                       with nothing else in it (default: " << defaultOutputFolder.string() << ")\n"
       << "  --show-log           print the deciphered event log at the end (default: only its path)\n"
       << "  --help               print this text\n"
       << "\n"
       << "Environment:\n"
       << "  TRELIS_RESOURCE_DIR  the resource bundle to run on: the folder that holds Assets.bundle, with\n"
       << "                       the images, texts, voice prompt and the two model assets\n"
       << "                       (default: " << defaultResourceFolder.string() << ")\n"
       << "\n"
       << "Exit status: 0 when a result was delivered (also when the event log's upload did not finish),\n"
       << "1 when the run could not be set up or did not end with one result (the reason in one line on\n"
       << "standard error), 2 on wrong usage.\n";
  return text.str();
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& defaultOutputFolder) {
  ParsedCommandLine parsed;
  HostOptions options;
  // A command line without --user keeps the default script's steps; one without --out keeps the
  // caller's folder.
  options.outputFolder = defaultOutputFolder;
  options.userSteps = *parseUserScript(defaultUserScript(), nullptr);
  // Returns a copy of the result with only the error set; options stays empty, which is how the
  // caller tells a failure apart, and no later argument is looked at.
  const auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };

  for (std::size_t index = 0; index < arguments.size(); ++index) {
    std::string name = arguments[index];
    std::optional<std::string> inlineValue;
    // Only an argument starting with "--" is split at its first '=': "--out=a=b" gives name
    // "--out" and value "a=b", while "-h=x" stays whole and is refused as unknown.
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    // The option's value: after "=" or the next argument.
    std::string value;
    const auto takeValue = [&]() -> bool {
      if (inlineValue) {
        value = *inlineValue;
        return true;
      }
      // The next option is not this one's value.
      if (index + 1 >= arguments.size() || arguments[index + 1].rfind("--", 0) == 0) return false;
      value = arguments[++index];
      return true;
    };
    // A flag given with "=" fails isFlag and so reaches the "takes no value" branch below, as
    // "--show-log=yes" does.
    const auto isFlag = [&](const char* flag) { return name == flag && !inlineValue; };

    // Help ends parsing at once, even with wrong arguments after it; errors in arguments before it
    // have already returned.
    if (isFlag("--help") || isFlag("-h")) {
      parsed.helpRequested = true;
      return parsed;
    } else if (isFlag("--no-camera")) {
      options.noCamera = true;
    } else if (isFlag("--deny-camera")) {
      options.denyCamera = true;
    } else if (isFlag("--on-premise")) {
      options.forceOnPremise = true;
    } else if (isFlag("--show-log")) {
      options.showLog = true;
    } else if (name == "--no-camera" || name == "--deny-camera" || name == "--on-premise" || name == "--show-log") {
      return fail(name + " takes no value");
    } else if (name == "--scenario" || name == "--pictures" || name == "--mode" || name == "--language" ||
               name == "--orientation" || name == "--user" || name == "--time-limit" || name == "--scan-seconds" ||
               name == "--config" || name == "--item-params" || name == "--out") {
      // An empty script is a user who does nothing.
      if (!takeValue() || (value.empty() && name != "--user")) return fail(name + " needs a value (see --help)");
      // A repeated option is allowed; each later value replaces the earlier one.
      if (name == "--scenario") {
        bool known = false;
        for (const auto& scenario : scenarioNames()) known = known || scenario == value;
        if (!known) return fail("unknown scenario \"" + value + "\" (scenarios: " + joined(scenarioNames()) + ")");
        options.scenario = value;
      } else if (name == "--pictures") {
        options.picturesFolder = value;
      } else if (name == "--mode") {
        bool known = false;
        for (const auto& entry : kModeNames) {
          if (value == entry.name) {
            options.operatingMode = entry.mode;
            known = true;
          }
        }
        if (!known) return fail("unknown mode \"" + value + "\" (modes: default, scan, take-photo)");
      } else if (name == "--language") {
        options.language = value;
      } else if (name == "--orientation") {
        if (value != "portrait" && value != "landscape") {
          return fail("unknown orientation \"" + value + "\" (portrait or landscape)");
        }
        options.startLandscape = value == "landscape";
      } else if (name == "--user") {
        std::string error;
        auto steps = parseUserScript(value, &error);
        if (!steps) return fail(error);
        options.userSteps = std::move(*steps);
      } else if (name == "--time-limit") {
        const auto seconds = parseSeconds(value);
        // 0 is refused, and no sign can reach here since parseSeconds accepts none; anything above
        // 7200 is refused too, while 2.5 is accepted.
        if (!seconds || *seconds <= 0 || *seconds > kMaxTimeLimitSeconds)
          return fail("--time-limit needs a positive number of seconds up to " + std::to_string(kMaxTimeLimitSeconds) +
                      " in digits, such as 120 or 2.5, not \"" + value + "\"");
        options.timeLimitSeconds = *seconds;
      } else if (name == "--scan-seconds") {
        // A value with a fraction differs from its own truncation, so 2.5 against 2 is refused and
        // 2.0 against 2 passes; the 3600 bound is tested first, so the cast only sees values in
        // range.
        const auto seconds = parseSeconds(value);
        // 0 is a countdown that ends at its first tick.
        if (!seconds || *seconds > 3600 || *seconds != static_cast<unsigned long>(*seconds))
          return fail("--scan-seconds needs a whole number of seconds from 0 to 3600 in digits, not \"" + value + "\"");
        options.scanSeconds = static_cast<unsigned long>(*seconds);
      } else if (name == "--config") {
        options.configDocument = value;
      } else if (name == "--item-params") {
        options.itemParamDocument = value;
      } else {
        // Only --out reaches this last branch, as every other name in the list has its own.
        options.outputFolder = value;
      }
    } else {
      return fail("unknown option \"" + arguments[index] + "\" (see --help)");
    }
  }
  // Checked after every argument, so the order of --no-camera and --pictures does not matter.
  if (options.noCamera && options.picturesFolder) return fail("--no-camera and --pictures exclude each other");
  parsed.options = std::move(options);
  return parsed;
}

}  // namespace host
