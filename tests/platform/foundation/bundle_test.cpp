/*
 * Checks the resource-bundle layer against a small tree written into a fresh temporary folder for
 * each test. The fixture builds an Assets.bundle with a data asset, an image and three language
 * folders, then points resource lookup at that folder. Tests open bundles from the tree and look
 * up resources and localized strings, and they expect names that lead outside a bundle to give
 * nothing. TearDown undoes both the folder override and any preferred-language override, so tests
 * do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/log.h"
#include "platform/foundation/strings_table.h"
#include "tests/platform/foundation/temp_dir.h"

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The explicit length 3 keeps the embedded zero byte, which a bare literal would cut off, so
    // the read-back check also shows that asset bytes come back whole.
    dir.write("Assets.bundle/trelis-quality-v1.2.data", std::string("\x01\x00\x02", 3));
    dir.write("Assets.bundle/oxu_back@2x.png", "png");
    // The English table has a comment line and an escaped quote, so the parser is checked on both.
    dir.write("Assets.bundle/VEKOXULanguageString.bundle/en.lproj/Localizable.strings",
              "/* English */\n\"oxu_retake\" = \"Retake\";\n\"hold_phone\" = \"Hold \\\"still\\\"\";\n");
    dir.write("Assets.bundle/VEKOXULanguageString.bundle/fr.lproj/Localizable.strings",
              "\"oxu_retake\" = \"Reprendre\";\n");
    dir.write("Assets.bundle/VEKOXULanguageString.bundle/xx.lproj/Localizable.strings", "\"broken\" = ");
    // Every later lookup through Bundle::resources() resolves against this temporary folder until
    // TearDown clears it.
    fnd::Bundle::setResourceDirectory(dir.path());
  }
  void TearDown() override {
    // An empty path clears the override, so a later test sees the environment-based lookup again.
    fnd::Bundle::setResourceDirectory({});
    fnd::Locale::resetPreferredLanguages();
  }

  TempDir dir;
};

TEST_F(BundleTest, FindsTheAssetsBundleAndItsResources) {
  auto resources = fnd::Bundle::resources();
  ASSERT_TRUE(resources);
  EXPECT_EQ(resources->bundlePath(), dir.path());
  auto assetsPath = resources->pathForResource("Assets", "bundle");
  ASSERT_TRUE(assetsPath);
  auto assets = fnd::Bundle::open(*assetsPath);
  ASSERT_TRUE(assets);

  EXPECT_EQ(assets->dataAsset("trelis-quality-v1.2").bytes, std::string("\x01\x00\x02", 3));
  EXPECT_EQ(assets->dataAsset("trelis-card_detection-v0.2").failure, "does not exist");
  EXPECT_EQ(assets->dataAsset("../Assets.bundle/trelis-quality-v1.2").bytes, std::nullopt);
  EXPECT_EQ(assets->pathForResource("oxu_back@2x", "png"), dir.path() / "Assets.bundle" / "oxu_back@2x.png");
  EXPECT_EQ(assets->pathForResource("Localizable", "strings", "VEKOXULanguageString.bundle", "fr"),
            dir.path() / "Assets.bundle/VEKOXULanguageString.bundle/fr.lproj/Localizable.strings");
  // There is no de.lproj, and an explicit localization gives nothing rather than falling back to
  // another language.
  EXPECT_EQ(assets->pathForResource("Localizable", "strings", "VEKOXULanguageString.bundle", "de"), std::nullopt);
  // A subdirectory that climbs upward is refused, just as an asset name with ".." is.
  EXPECT_EQ(assets->pathForResource("Localizable", "strings", "../..", "fr"), std::nullopt);
  EXPECT_FALSE(fnd::Bundle::open(dir.path() / "missing.bundle"));

  auto languages = assets->bundleNamed("VEKOXULanguageString.bundle");
  ASSERT_TRUE(languages);
  ASSERT_TRUE(languages->bundleNamed("fr.lproj"));
  EXPECT_EQ(languages->bundleNamed("fr.lproj")->localizedString("oxu_retake"), "Reprendre");
  EXPECT_FALSE(languages->bundleNamed("de.lproj"));
  // bundleNamed accepts only a direct child folder, so ".." and a path to a file inside fr.lproj
  // both give null.
  EXPECT_FALSE(languages->bundleNamed(".."));
  EXPECT_FALSE(languages->bundleNamed("fr.lproj/Localizable.strings"));
}

TEST_F(BundleTest, LanguageFolderOpenedAsABundleGivesItsTexts) {
  auto fr = fnd::Bundle::open(dir.path() / "Assets.bundle/VEKOXULanguageString.bundle/fr.lproj");
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->localizedString("oxu_retake"), "Reprendre");
  // With no default, a missing key comes back as itself; the next line shows that a supplied
  // default takes its place.
  EXPECT_EQ(fr->localizedString("oxu_continue"), "oxu_continue");  // missing: the key itself
  EXPECT_EQ(fr->localizedString("oxu_continue", std::string("Continue")), "Continue");
  auto en = fnd::Bundle::open(dir.path() / "Assets.bundle/VEKOXULanguageString.bundle/en.lproj");
  EXPECT_EQ(en->localizedString("hold_phone"), "Hold \"still\"");

  fnd::LogCapture log;
  auto broken = fnd::Bundle::open(dir.path() / "Assets.bundle/VEKOXULanguageString.bundle/xx.lproj");
  EXPECT_EQ(broken->localizedString("broken"), "broken");
  // A malformed table yields no table object, a lookup returns the key, and a log line mentions
  // "malformed".
  EXPECT_EQ(broken->stringsTable(), nullptr);
  EXPECT_TRUE(log.contains("malformed"));
}

TEST_F(BundleTest, RootLookupFallsBackToThePreferredLanguageFolder) {
  auto strings = fnd::Bundle::open(dir.path() / "Assets.bundle/VEKOXULanguageString.bundle");
  // The region-qualified "fr-CA" is expected to match the fr.lproj folder by its language part.
  fnd::Locale::setPreferredLanguages({"fr-CA"});
  EXPECT_EQ(strings->localizedString("oxu_retake"), "Reprendre");
  auto again = fnd::Bundle::open(dir.path() / "Assets.bundle/VEKOXULanguageString.bundle");
  fnd::Locale::setPreferredLanguages({"de-DE"});
  EXPECT_EQ(again->localizedString("oxu_retake"), "Retake");  // English as the last resort
}

TEST(BundleSearchTest, EnvironmentPointsAtTheResourceDirectory) {
  // ctest sets TRELIS_RESOURCE_DIR for every test program; a host setting wins over it.
  const char* env = std::getenv("TRELIS_RESOURCE_DIR");
  if (env == nullptr) GTEST_SKIP() << "TRELIS_RESOURCE_DIR is not set";
  auto resources = fnd::Bundle::resources();
  // When the variable names an existing folder, resources come from it; otherwise no resources
  // bundle is found at all.
  if (std::filesystem::is_directory(env)) {
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->bundlePath(), std::filesystem::path(env));
  } else {
    EXPECT_FALSE(resources);
  }
  TempDir host;
  // A host override takes priority over the environment; it is cleared at the end so other tests
  // keep the environment lookup.
  fnd::Bundle::setResourceDirectory(host.path());
  ASSERT_TRUE(fnd::Bundle::resources());
  EXPECT_EQ(fnd::Bundle::resources()->bundlePath(), host.path());
  fnd::Bundle::setResourceDirectory({});
}
