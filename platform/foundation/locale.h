#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fnd {

// The parts of a locale or language identifier such as "zh-Hans-CN", "en_GB" or "pt-BR".
struct LocaleIdentifierParts {
  std::string language;  // lower case, e.g. "zh"
  std::string script;    // title case, e.g. "Hans"; empty when absent
  std::string region;    // upper case (or three digits), e.g. "CN"; empty when absent
};
// Accepts '-' or '_' between parts and ignores a POSIX encoding (".UTF-8") or modifier ("@euro").
LocaleIdentifierParts parseLocaleIdentifier(const std::string& identifier);

class Locale {
 public:
  explicit Locale(std::string identifier);

  // The user's languages, most preferred first, as "language[-Script][-REGION]". By default from
  // LANGUAGE (a colon-separated list), else LC_ALL, else LANG; "en-US" when none names a language.
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::vector<std::string> languages);
  // Forgets the set list; the environment is read again.
  static void resetPreferredLanguages();

  // The current locale: set by the host, or from LC_ALL, else LANG; "en_US" when neither names one.
  static Locale current();
  static void setCurrentIdentifier(std::string identifier);
  static void resetCurrent();

  const std::string& identifier() const { return identifier_; }
  const std::string& languageCode() const { return parts_.language; }
  const std::string& scriptCode() const { return parts_.script; }
  // The country (region) code, or nullopt when the identifier has none.
  std::optional<std::string> countryCode() const;

 private:
  std::string identifier_;
  LocaleIdentifierParts parts_;
};

}  // namespace fnd
