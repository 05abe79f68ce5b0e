/*
 * Checks host::parseCommandLine and helpText: the defaults a bare command line yields, options
 * given as "--name value" or "--name=value", the comma-separated --user step script with optional
 * "@seconds" times, the bounds on --time-limit and --scan-seconds, and the exact one-line error
 * each bad command line gets. Each test goes through the local parse helper, which fixes the
 * default output folder, and reads the ParsedCommandLine result: options when parsing succeeds,
 * otherwise error text, plus a helpRequested flag.
 */
#include "apps/host/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Passing "/tmp/out" as the default folder lets the defaults test see it copied unchanged into
// outputFolder when --out is absent.
ParsedCommandLine parse(std::vector<std::string> arguments) { return parseCommandLine(arguments, "/tmp/out"); }

// With no arguments the run is on premise, since no --config names a service, and the user script
// is a shutter tap then a confirm.
TEST(HostOptionsTest, DefaultsAreTheDocumentedOnes) {
  const auto parsed = parse({});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& options = *parsed.options;
  EXPECT_EQ(options.scenario, "card-held-still");
  EXPECT_EQ(options.operatingMode, 1);
  EXPECT_FALSE(options.startLandscape);
  EXPECT_FALSE(options.denyCamera);
  EXPECT_TRUE(options.onPremise());
  EXPECT_EQ(options.outputFolder, "/tmp/out");
  ASSERT_EQ(options.userSteps.size(), 2u);
  EXPECT_EQ(options.userSteps[0].action, UserAction::shutter);
  EXPECT_EQ(options.userSteps[1].action, UserAction::confirm);
  // helpText takes the program name, default output folder and resource folder; both defaults must
  // appear in the text, along with every option name.
  const std::string help = helpText("trelis_host", "/tmp/out", "/tmp/resources");
  for (const char* option : {"--scenario", "--pictures", "--no-camera", "--mode", "--language", "--config",
                             "--item-params", "--on-premise", "--orientation", "--user", "--deny-camera",
                             "--time-limit", "--scan-seconds", "--out", "--show-log", "--help"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.find("(default: /tmp/out)"), std::string::npos);
  EXPECT_NE(help.find("TRELIS_RESOURCE_DIR  the resource bundle to run on"), std::string::npos) << help;
  EXPECT_NE(help.find("(default: /tmp/resources)"), std::string::npos) << help;
  EXPECT_NE(help.find("1 when the run could not be set up or did not end with one result"), std::string::npos) << help;
}

// Mixes both spellings, "--mode=take-photo" and "--out=/x", beside space-separated values;
// take-photo maps to operating mode 3.
TEST(HostOptionsTest, ValuesAreTakenInBothSpellings) {
  const auto parsed = parse({"--mode=take-photo", "--scenario", "no-card", "--orientation", "landscape", "--user",
                             "rotate-landscape@2.5,shutter,retake,back", "--config", "c.json", "--out=/x",
                             "--time-limit", "30", "--deny-camera", "--show-log", "--language", "fr"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const HostOptions& options = *parsed.options;
  EXPECT_EQ(options.operatingMode, 3);
  EXPECT_EQ(options.scenario, "no-card");
  EXPECT_TRUE(options.startLandscape);
  ASSERT_EQ(options.userSteps.size(), 4u);
  EXPECT_EQ(options.userSteps[0].action, UserAction::rotateLandscape);
  EXPECT_EQ(options.userSteps[0].atSeconds, 2.5);
  EXPECT_FALSE(options.userSteps[1].atSeconds);
  EXPECT_EQ(options.userSteps[3].action, UserAction::back);
  // A configuration document names a real service, unless the run is forced on premise.
  EXPECT_FALSE(options.onPremise());
  EXPECT_EQ(options.outputFolder, "/x");
  EXPECT_EQ(options.timeLimitSeconds, 30);
  EXPECT_TRUE(options.denyCamera);
  EXPECT_TRUE(options.showLog);
  EXPECT_EQ(options.language, "fr");
  // --on-premise wins over a configuration document.
  EXPECT_TRUE(parse({"--config", "c.json", "--on-premise"}).options->onPremise());
  // Zero is the lowest scan length accepted; 7200 is the highest time limit, while 7200.5 fails in
  // the cases below.
  EXPECT_EQ(parse({"--scan-seconds", "0"}).options->scanSeconds, 0u) << "a countdown that ends at once";
  EXPECT_EQ(parse({"--time-limit", "7200"}).options->timeLimitSeconds, 7200);
}

TEST(HostOptionsTest, WrongCommandLinesAreToldInOneLine) {
  // Each bad command line must yield no options and exactly this error text; a bare word such as
  // "card.png" is reported as an unknown option, and "--out=" with nothing after it counts as a
  // missing value. Time limits must be positive plain decimals up to 7200 and scan lengths whole
  // numbers from 0 to 3600, so signs, exponents, hex, spaces, a trailing dot and overlong digit
  // strings are refused.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option \"--frobnicate\" (see --help)"},
      {{"card.png"}, "unknown option \"card.png\" (see --help)"},
      {{"--scenario", "moon"}, "unknown scenario \"moon\" (scenarios: card-held-still, no-card)"},
      {{"--scenario"}, "--scenario needs a value (see --help)"},
      {{"--out="}, "--out needs a value (see --help)"},
      {{"--mode", "auto"}, "unknown mode \"auto\" (modes: default, scan, take-photo)"},
      {{"--orientation", "diagonal"}, "unknown orientation \"diagonal\" (portrait or landscape)"},
      {{"--user", "jump"},
       "--user: unknown step \"jump\" (steps: shutter, retake, continue, back, rotate-portrait, rotate-landscape)"},
      {{"--user", "shutter@soon"}, "--user: \"shutter@soon\" needs seconds after @, such as shutter@3"},
      {{"--time-limit", "0"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not \"0\""},
      {{"--time-limit", "-3"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not \"-3\""},
      {{"--user", "shutter@0x10"}, "--user: \"shutter@0x10\" needs seconds after @, such as shutter@3"},
      {{"--user", "shutter@ 1"}, "--user: \"shutter@ 1\" needs seconds after @, such as shutter@3"},
      {{"--user", "shutter@1e1"}, "--user: \"shutter@1e1\" needs seconds after @, such as shutter@3"},
      {{"--user", "shutter@2."}, "--user: \"shutter@2.\" needs seconds after @, such as shutter@3"},
      // A number a program reads, but not one written as a person writes seconds.
      {{"--time-limit", "1e300"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not \"1e300\""},
      {{"--scan-seconds", "1e1"},
       "--scan-seconds needs a whole number of seconds from 0 to 3600 in digits, not \"1e1\""},
      {{"--time-limit", "7200.5"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not \"7200.5\""},
      {{"--time-limit", "99999999999999999999999"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not "
       "\"99999999999999999999999\""},
      {{"--time-limit", "+3"},
       "--time-limit needs a positive number of seconds up to 7200 in digits, such as 120 or 2.5, not \"+3\""},
      {{"--scan-seconds", "2.5"},
       "--scan-seconds needs a whole number of seconds from 0 to 3600 in digits, not \"2.5\""},
      {{"--scan-seconds", "3601"},
       "--scan-seconds needs a whole number of seconds from 0 to 3600 in digits, not \"3601\""},
      {{"--show-log=yes"}, "--show-log takes no value"},
      {{"--no-camera", "--pictures", "dir"}, "--no-camera and --pictures exclude each other"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.arguments);
    EXPECT_FALSE(parsed.options) << c.arguments.front();
    EXPECT_EQ(parsed.error, c.error);
  }
  // A bad scenario still yields no options even when --help follows it; with --help first,
  // helpRequested is set although a bad scenario comes after.
  EXPECT_TRUE(parse({"--scenario", "moon", "--help"}).options == std::nullopt);
  EXPECT_TRUE(parse({"--help", "--scenario", "moon"}).helpRequested);
}

}  // namespace
}  // namespace host
