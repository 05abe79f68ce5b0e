/*
 * Checks the text, image, locale and audio helpers of VEKOXUCommUtil against language folders on
 * disk. ScratchResources builds a throwaway Assets.bundle with chosen .lproj folders, so folder
 * resolution can be driven case by case; other tests read the shipped bundle. The language chosen
 * for a bundle is cached until resetLanCache(). A host configuration can force a folder and can
 * override texts and images after lookup. Every test therefore resets the cache, configuration,
 * locale, resource directory, clock and screen before and after it runs.
 */
#include "common/VEKAssets.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKTrelisInternalConfig.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/media/audio_player.h"
#include "platform/ui/screen.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A resource directory of our own: Assets.bundle with the language folders a test asks for.
class ScratchResources {
 public:
  // Creating the language bundle up front gives each instance a present but empty folder, which
  // serves as the no-languages case unless a test adds some.
  ScratchResources() { fs::create_directories(languages()); }

  fs::path assets() const { return root_ / "Assets.bundle"; }
  fs::path languages() const { return assets() / "VEKOXULanguageString.bundle"; }
  const fs::path& root() const { return root_.path(); }

  // Each language is a folder holding a Localizable.strings file, which stays empty unless text is
  // passed in.
  void addLanguage(const std::string& folder, const std::string& strings = "") const {
    fs::create_directories(languages() / folder);
    std::ofstream(languages() / folder / "Localizable.strings") << strings;
  }
  std::shared_ptr<fnd::Bundle> bundle() const { return fnd::Bundle::open(assets()); }

 private:
  // The scratch folder lives as long as this object.
  test_support::ScratchFolder root_{"vekoxu_comm_util"};
};

class VEKOXUCommUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
  void TearDown() override { resetAll(); }

  static void resetAll() {
    // The cache is cleared first because a cached language would otherwise survive the locale and
    // bundle resets that follow.
    VEKOXUCommUtil::resetLanCache();
    VEKTrelisInternalConfig::resetShareConfigForTesting();
    fnd::Locale::resetPreferredLanguages();
    fnd::Locale::resetCurrent();
    fnd::Bundle::setResourceDirectory({});
    fnd::setCurrentClock(nullptr);
    ui::Screen::resetMainScreen();
  }

  // Installs a host configuration and returns it.
  static std::shared_ptr<VEKTrelisConfig> host() {
    auto config = VEKTrelisConfig::defaultConfig();
    VEKTrelisInternalConfig::shareConfig()->setOriginConfig(config);
    return config;
  }
};

}  // namespace

TEST_F(VEKOXUCommUtilTest, LanguageKeyFromTheFirstPreferredLanguage) {
  // The key is the first preferred language cut to language and script, without the region:
  // zh-Hans-CN keeps zh-Hans and en-GB gives en. With no preferred language there is no key.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"zh-Hans-CN", "en"}, "zh-Hans"},
      {{"en-GB"}, "en"},
      {{"pt-BR", "fr"}, "pt"},
      {{}, std::nullopt},
  };
  for (const auto& [languages, key] : cases) {
    fnd::Locale::setPreferredLanguages(languages);
    EXPECT_EQ(VEKOXUCommUtil::currLanguageKey(), key) << (languages.empty() ? "none" : languages.front());
  }
}

TEST_F(VEKOXUCommUtilTest, LanguageFolderResolution) {
  struct Case {
    const char* what;
    std::vector<std::string> preferred;
    std::vector<std::string> folders;
    std::string expected;
  };
  // Resolution order is the device language's folder, then en, then the first folder in listing
  // order. Here it and de are created in that order and de is chosen, so creation order does not
  // decide. Names starting with a dot are skipped, and no folders gives the empty string.
  const Case cases[] = {
      {"device language present", {"fr-FR"}, {"en.lproj", "fr.lproj"}, "fr"},
      {"English as fallback", {"fr-FR"}, {"de.lproj", "en.lproj"}, "en"},
      {"first listed folder otherwise", {"fr-FR"}, {"it.lproj", "de.lproj"}, "de"},
      {"script folders", {"zh-Hans-CN"}, {"en.lproj", "zh-Hans.lproj"}, "zh-Hans"},
      {"no preferred language reads as English", {}, {"en.lproj", "fr.lproj"}, "en"},
      {"hidden entries are skipped", {"fr"}, {".hidden.lproj", "es.lproj"}, "es"},
      {"empty folder", {"fr"}, {}, ""},
  };
  for (const auto& c : cases) {
    ScratchResources resources;
    for (const auto& folder : c.folders) {
      resources.addLanguage(folder);
    }
    fnd::Locale::setPreferredLanguages(c.preferred);
    EXPECT_EQ(VEKOXUCommUtil::loadLanFromBundle(resources.bundle()), c.expected) << c.what;
  }

  // With the language bundle removed, or with no bundle at all, the result is also empty.
  ScratchResources noLanguages;
  fs::remove_all(noLanguages.languages());
  EXPECT_EQ(VEKOXUCommUtil::loadLanFromBundle(noLanguages.bundle()), "");
  EXPECT_EQ(VEKOXUCommUtil::loadLanFromBundle(nullptr), "");
}

TEST_F(VEKOXUCommUtilTest, LanguageIsCachedUntilReset) {
  ScratchResources resources;
  resources.addLanguage("en.lproj");
  resources.addLanguage("fr.lproj");
  fnd::Locale::setPreferredLanguages({"fr-FR"});
  // The first call resolves fr and caches it.
  EXPECT_EQ(VEKOXUCommUtil::currLanForBundle(resources.bundle()), "fr");

  fnd::Locale::setPreferredLanguages({"en-US"});
  // Changing only the preferred language has no effect until the cache is reset.
  EXPECT_EQ(VEKOXUCommUtil::currLanForBundle(resources.bundle()), "fr");
  VEKOXUCommUtil::resetLanCache();
  EXPECT_EQ(VEKOXUCommUtil::currLanForBundle(resources.bundle()), "en");
}

TEST_F(VEKOXUCommUtilTest, TextsComeFromTheResolvedOrForcedFolderWithTheHostOverrideLast) {
  ScratchResources resources;
  resources.addLanguage("en.lproj", "\"oxu_retake\" = \"Retake\";\n\"oxu_continue\" = \"Continue\";\n");
  resources.addLanguage("es.lproj", "\"oxu_retake\" = \"Repetir\";\n");
  fnd::Bundle::setResourceDirectory(resources.root());
  fnd::Locale::setPreferredLanguages({"de-DE"});

  // With de preferred and only en and es present, lookup falls back to en. A key absent from the
  // table comes back as the key itself.
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_retake"), "Retake");
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("missing_key"), "missing_key");

  auto config = host();
  // A folder forced by the host replaces the resolved one, and keys it lacks come back as the key,
  // with no fallback to en.
  config->setLanguageLprojName("es");
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_retake"), "Repetir");
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_continue"), "oxu_continue");

  struct Call {
    std::string key;
    std::optional<std::string> value;
    std::string lang;
  };
  std::vector<Call> calls;
  config->uiConfig()->setLoadLocalizedString(
      [&calls](const std::string& key, const std::optional<std::string>& value, const std::string& lang) {
        calls.push_back({key, value, lang});
        return std::optional<std::string>("host:" + key);
      });
  // The host callback runs after lookup and its result wins. It receives what lookup gave, here
  // the key itself since es lacks it, along with the folder name.
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_continue"), "host:oxu_continue");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].value, "oxu_continue");
  EXPECT_EQ(calls[0].lang, "es");

  config->setLanguageLprojName("xx");
  // A forced folder that does not exist still reaches the callback, but with no looked-up value.
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_retake"), "host:oxu_retake");
  EXPECT_EQ(calls.back().value, std::nullopt);
}

TEST_F(VEKOXUCommUtilTest, EmptyLanguageFolderGivesNoTexts) {
  ScratchResources resources;
  fnd::Bundle::setResourceDirectory(resources.root());
  // With no language folders at all there is no text, not even the key.
  EXPECT_EQ(VEKOXUCommUtil::localStrForKey("oxu_retake"), std::nullopt);
  EXPECT_EQ(VEKOXUCommUtil::currLanForBundle(resources.bundle()), "");
}

// Reads the shipped bundle: every key must exist in each of en, fr and es, since a missing entry
// would come back equal to the key.
TEST_F(VEKOXUCommUtilTest, ShippedLanguagesHoldEveryTextKey) {
  const char* keys[] = {"oxu_scan_document",
                        "oxu_front_side_of_document",
                        "oxu_back_side_of_document",
                        "oxu_top_desc",
                        "oxu_auth_check",
                        "oxu_time_out_tips",
                        "oxu_take_photo_tips",
                        "oxu_take_photo_ensure",
                        "oxu_retake",
                        "oxu_continue",
                        "oxu_scan_successfully",
                        "no_card",
                        "too_small_card",
                        "oxu_min_gap_ratio",
                        "oxu_card_poor_quality",
                        "hold_phone"};
  auto config = host();
  for (const char* lang : {"en", "fr", "es"}) {
    config->setLanguageLprojName(lang);
    for (const char* key : keys) {
      auto text = VEKOXUCommUtil::localStrForKey(key);
      ASSERT_TRUE(text) << lang << " " << key;
      EXPECT_NE(*text, key) << lang << " lacks " << key;
    }
  }
}

TEST_F(VEKOXUCommUtilTest, ImagesAtTheScreenScaleWithTheHostOverrideLast) {
  const char* names[] = {"oxu_back",
                         "oxu_light_off",
                         "oxu_light_on",
                         "oxu_transform_camera",
                         "oxu_take_photo",
                         "oxu_take_photo_tip",
                         "oxu_land_retake",
                         "oxu_land_confirm",
                         "oxu_scan_warning",
                         "oxu_scan_processing",
                         "oxu_scan_successfully",
                         "torvane_oxu_scan",
                         "torvane_oxu_tip_capture"};
  for (const char* name : names) {
    EXPECT_TRUE(VEKOXUCommUtil::imgWithName(name)) << name;
  }
  auto back = VEKOXUCommUtil::imgWithName("oxu_back");
  ASSERT_TRUE(back);
  // Images load at the main screen's scale, 3 by default and 2 after a scale-2 screen is
  // installed, while the size stays in points.
  EXPECT_EQ(back->scale(), 3.0);
  EXPECT_EQ(back->size(), (gfx::Size{24, 24}));
  ui::Screen::setMainScreen(ui::Screen::create({375, 667}, 2));
  EXPECT_EQ(VEKOXUCommUtil::imgWithName("oxu_back")->scale(), 2.0);

  EXPECT_EQ(VEKOXUCommUtil::imgWithName("no_such_image"), nullptr);
  // A name that climbs out of the bundle with .. is refused.
  EXPECT_EQ(VEKOXUCommUtil::imgWithName("../Assets.bundle/oxu_back"), nullptr);

  auto config = host();
  gfx::ImagePtr seen;
  // The host callback sees each loaded image and may replace it; returning null for oxu_back hides
  // that image while others pass through unchanged.
  config->uiConfig()->setLoadImage([&seen](const std::string& name, gfx::ImagePtr image) -> gfx::ImagePtr {
    seen = image;
    return name == "oxu_back" ? nullptr : image;
  });
  EXPECT_EQ(VEKOXUCommUtil::imgWithName("oxu_back"), nullptr);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(VEKOXUCommUtil::imgWithName("oxu_take_photo"));
}

TEST_F(VEKOXUCommUtilTest, ImageLookupTakesTheNearestScaleThatExists) {
  const auto shipped = VEKAssets().bundle();
  ASSERT_TRUE(shipped);
  struct Case {
    double screenScale;
    std::vector<std::string> files;  // suffixes present in the bundle
    double expectedScale;
  };
  // Each case copies only the listed scale files, and the file whose scale is closest to the
  // screen's wins. For example, on a 3x screen with 1x and 2x files, 2x is nearer. On a tie the
  // larger scale is taken.
  const std::vector<Case> cases = {
      {1, {"@2x", "@3x"}, 2},                       // a 1x screen shrinks the 2x picture, not the 3x one
      {1, {"", "@3x"}, 1},    {2, {"", "@3x"}, 3},  // equally near: the larger picture
      {2, {""}, 1},           {3, {"", "@2x"}, 2}, {3, {"@3x", "@2x", ""}, 3},
  };
  for (const Case& c : cases) {
    ScratchResources scratch;
    for (const std::string& suffix : c.files) {
      fs::copy_file(shipped->bundlePath() / ("oxu_back" + suffix + ".png"),
                    scratch.assets() / ("oxu_back" + suffix + ".png"));
    }
    ui::Screen::setMainScreen(ui::Screen::create({375, 667}, c.screenScale));
    auto image = VEKAssets::imageNamed("oxu_back", scratch.bundle());
    ASSERT_TRUE(image) << c.screenScale << " " << ::testing::PrintToString(c.files);
    EXPECT_EQ(image->scale(), c.expectedScale) << c.screenScale << " " << ::testing::PrintToString(c.files);
  }
}

TEST_F(VEKOXUCommUtilTest, CurrentLocaleText) {
  fnd::Locale::setCurrentIdentifier("en_US");
  EXPECT_EQ(VEKOXUCommUtil::currLocale(), "en_US");
  fnd::Locale::setCurrentIdentifier("zh-Hans-CN");
  // The locale text joins language and region with an underscore and drops the script, so
  // zh-Hans-CN becomes zh_CN; a bare language stays as it is.
  EXPECT_EQ(VEKOXUCommUtil::currLocale(), "zh_CN");
  fnd::Locale::setCurrentIdentifier("fr");
  EXPECT_EQ(VEKOXUCommUtil::currLocale(), "fr");
}

TEST_F(VEKOXUCommUtilTest, PlayAudioRestartsThePromptFromTheBeginning) {
  // A manual clock drives playback time, so the test decides when a prompt is halfway through or
  // finished.
  auto clock = std::make_shared<fnd::ManualClock>();
  fnd::setCurrentClock(clock);
  fnd::Locale::setPreferredLanguages({"en-US"});

  VEKOXUCommUtil util;
  EXPECT_EQ(util.volume(), 0.5f);
  EXPECT_FALSE(util.isPlaying());
  util.playAudio("trelis_voice.mp3");
  auto first = util.audioPlayer();
  ASSERT_TRUE(first);
  EXPECT_TRUE(util.isPlaying());
  EXPECT_EQ(first->volume(), 0.5f);
  // The audio file is found in the folder of the resolved language, en here.
  EXPECT_EQ(first->url().parent_path().filename(), "en.lproj");

  clock->advance(first->duration() / 2);
  EXPECT_TRUE(util.isPlaying());
  // Playing while a prompt is still running makes a new player that starts from time zero and
  // stops the old one, instead of resuming it.
  util.playAudio("trelis_voice.mp3");
  auto second = util.audioPlayer();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(first->isPlaying());
  EXPECT_TRUE(second->isPlaying());
  EXPECT_EQ(second->currentTime(), 0.0);

  // A volume change applies to the current player at once.
  util.setVolume(0.2f);
  EXPECT_EQ(second->volume(), 0.2f);
  clock->advance(second->duration() + 0.1);
  EXPECT_FALSE(util.isPlaying());

  // With no name the call does nothing and the last player is kept.
  util.playAudio(std::nullopt);
  EXPECT_EQ(util.audioPlayer(), second);
}

TEST_F(VEKOXUCommUtilTest, PlayAudioFollowsTheForcedFolderAndDropsThePlayerForMissingFiles) {
  fnd::setCurrentClock(std::make_shared<fnd::ManualClock>());
  auto config = host();
  config->setLanguageLprojName("es");

  VEKOXUCommUtil util;
  util.playAudio("trelis_voice.mp3");
  ASSERT_TRUE(util.audioPlayer());
  // The forced folder is used for audio just as for texts.
  EXPECT_EQ(util.audioPlayer()->url().parent_path().filename(), "es.lproj");

  util.playAudio("missing.mp3");
  // A file missing from the folder drops the player rather than keeping the previous one.
  EXPECT_EQ(util.audioPlayer(), nullptr);
  EXPECT_FALSE(util.isPlaying());

  config->setLanguageLprojName("xx");
  util.playAudio("trelis_voice.mp3");
  // The player is also dropped when the forced folder does not exist.
  EXPECT_EQ(util.audioPlayer(), nullptr);
}
