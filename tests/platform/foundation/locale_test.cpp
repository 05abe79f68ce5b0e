/*
 * Checks locale identifier parsing and the lookups for preferred languages and the current locale.
 * A scoped helper sets or unsets one environment variable for a block and restores the old value,
 * so tests can show how LANGUAGE, LC_ALL and LANG feed the results. Each test resets any override
 * it sets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/locale.h"

namespace {

// Sets environment variables for one test and puts them back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because a later setenv may invalidate the pointer
    // that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value means the variable is absent for the scope, not set to an empty string.
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // Copying is deleted because a copy would restore the variable a second time, possibly after
  // another scope has changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the helper; string literals are passed
  // here.
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

TEST(LocaleTest, ParsesIdentifiers) {
  struct Case {
    const char* identifier;
    const char* language;
    const char* script;
    const char* region;
  };
  // The cases show that underscores, a dot encoding and an @ modifier are accepted, that a
  // lowercase script is title-cased, and that a numeric region is kept. "C", an empty string and a
  // digit-only language give empty parts.
  const Case cases[] = {
      {"zh-Hans-CN", "zh", "Hans", "CN"},
      {"en-GB", "en", "", "GB"},
      {"pt-BR", "pt", "", "BR"},
      {"en_US.UTF-8", "en", "", "US"},
      {"de_DE@euro", "de", "", "DE"},
      {"sr_latn_RS", "sr", "Latn", "RS"},
      {"es-419", "es", "", "419"},
      {"fr", "fr", "", ""},
      {"C", "", "", ""},
      {"", "", "", ""},
      {"12-34", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto parts = fnd::parseLocaleIdentifier(c.identifier);
    EXPECT_EQ(parts.language, c.language) << c.identifier;
    EXPECT_EQ(parts.script, c.script) << c.identifier;
    EXPECT_EQ(parts.region, c.region) << c.identifier;
  }
}

TEST(LocaleTest, PreferredLanguagesComeFromTheEnvironmentUnlessSet) {
  fnd::Locale::resetPreferredLanguages();
  {
    // LANGUAGE is a colon-separated list and takes priority over LANG; underscores become hyphens.
    ScopedEnv language("LANGUAGE", "fr_FR:en");
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(fnd::Locale::preferredLanguages(), (std::vector<std::string>{"fr-FR", "en"}));
  }
  {
    ScopedEnv language("LANGUAGE", nullptr);
    // An LC_ALL of "C.UTF-8" is expected to be passed over, so LANG supplies the language.
    ScopedEnv all("LC_ALL", "C.UTF-8");
    ScopedEnv lang("LANG", "zh_CN.UTF-8");
    EXPECT_EQ(fnd::Locale::preferredLanguages(), (std::vector<std::string>{"zh-CN"}));
  }
  {
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    // A POSIX locale with nothing else set gives en-US.
    ScopedEnv lang("LANG", "POSIX");
    EXPECT_EQ(fnd::Locale::preferredLanguages(), (std::vector<std::string>{"en-US"}));
  }
  fnd::Locale::setPreferredLanguages({"zh-Hans-CN", "en-GB"});
  EXPECT_EQ(fnd::Locale::preferredLanguages().front(), "zh-Hans-CN");
  // An explicitly empty list stays empty rather than falling back to the environment.
  fnd::Locale::setPreferredLanguages({});  // a device that lists none
  EXPECT_TRUE(fnd::Locale::preferredLanguages().empty());
  fnd::Locale::resetPreferredLanguages();
}

TEST(LocaleTest, CurrentLocaleGivesLanguageAndCountry) {
  {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv lang("LANG", "pt_BR.UTF-8");
    const auto current = fnd::Locale::current();
    // The identifier keeps the underscore form and drops the ".UTF-8" encoding.
    EXPECT_EQ(current.identifier(), "pt_BR");
    EXPECT_EQ(current.languageCode(), "pt");
    EXPECT_EQ(current.countryCode(), "BR");
  }
  fnd::Locale::setCurrentIdentifier("fr");
  EXPECT_EQ(fnd::Locale::current().languageCode(), "fr");
  // A language-only identifier has no country, which is reported as nullopt rather than an empty
  // string.
  EXPECT_EQ(fnd::Locale::current().countryCode(), std::nullopt);
  fnd::Locale::resetCurrent();
}
