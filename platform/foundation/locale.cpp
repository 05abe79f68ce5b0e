/*
 * Parses locale identifiers and gives the preferred languages and the current locale. Each is
 * either set by the host, stored under one mutex, or read again from the environment on every
 * call. Environment values pass through languageOf(), which drops C and POSIX names, then
 * parseLocaleIdentifier(). They are joined again with '-' for languages and '_' for the locale.
 */
#include "platform/foundation/locale.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace fnd {

namespace {

std::mutex gLocaleMutex;
// Never destroyed, so the setting is still usable during static destruction; nullopt means the
// host has set nothing.
std::optional<std::vector<std::string>>& setLanguages() {
  static auto* languages = new std::optional<std::vector<std::string>>;
  return *languages;
}
std::optional<std::string>& setIdentifier() {
  static auto* identifier = new std::optional<std::string>;
  return *identifier;
}

// An empty string returns false, so an empty field never passes as letters or digits.
bool allOf(const std::string& s, int (*pred)(int)) {
  for (unsigned char c : s) {
    if (!pred(c)) return false;
  }
  return !s.empty();
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string getenvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A POSIX locale name that names a language ("C" and "POSIX" do not).
std::optional<LocaleIdentifierParts> languageOf(const std::string& posix) {
  // rfind(…, 0) is a prefix test, so "C.UTF-8" counts as naming no language too.
  if (posix.empty() || posix == "C" || posix == "POSIX" || posix.rfind("C.", 0) == 0) return std::nullopt;
  auto parts = parseLocaleIdentifier(posix);
  if (parts.language.empty()) return std::nullopt;
  return parts;
}

std::string joined(const LocaleIdentifierParts& parts, char separator) {
  std::string text = parts.language;
  if (!parts.script.empty()) text += separator + parts.script;
  if (!parts.region.empty()) text += separator + parts.region;
  return text;
}

std::vector<std::string> environmentLanguages() {
  std::vector<std::string> languages;
  const std::string list = getenvOrEmpty("LANGUAGE");
  std::size_t start = 0;
  // With LANGUAGE="de_DE:C:fr" the entries give "de-DE", nothing and "fr". Empty entries, as from
  // "::", parse to no language and are dropped.
  while (start <= list.size() && !list.empty()) {
    const std::size_t end = list.find(':', start);
    const std::string entry = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (auto parts = languageOf(entry)) languages.push_back(joined(*parts, '-'));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (languages.empty()) {
    // Only the first of LC_ALL and LANG that names a language is used.
    for (const char* name : {"LC_ALL", "LANG"}) {
      if (auto parts = languageOf(getenvOrEmpty(name))) {
        languages.push_back(joined(*parts, '-'));
        break;
      }
    }
  }
  if (languages.empty()) languages.push_back("en-US");
  return languages;
}

std::string environmentLocale() {
  for (const char* name : {"LC_ALL", "LANG"}) {
    if (auto parts = languageOf(getenvOrEmpty(name))) return joined(*parts, '_');
  }
  return "en_US";
}

}  // namespace

LocaleIdentifierParts parseLocaleIdentifier(const std::string& identifier) {
  // With "zh_Hans_CN.UTF-8" the text is cut to "zh_Hans_CN", the fields are zh, Hans and CN, and
  // the result is zh / Hans / CN.
  std::string text = identifier.substr(0, identifier.find_first_of(".@"));
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("-_", start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  LocaleIdentifierParts parts;
  // The language must be 2 to 8 letters or every part stays empty. A field that fits neither the
  // script slot nor the region slot ends parsing: "en-x-US" yields only "en", and "es-419" yields
  // the region "419".
  if (fields.empty() || !allOf(fields[0], isalpha) || fields[0].size() < 2 || fields[0].size() > 8) return parts;
  parts.language = lower(fields[0]);
  std::size_t i = 1;
  if (i < fields.size() && fields[i].size() == 4 && allOf(fields[i], isalpha)) {
    parts.script = upper(fields[i].substr(0, 1)) + lower(fields[i].substr(1));
    ++i;
  }
  if (i < fields.size() &&
      ((fields[i].size() == 2 && allOf(fields[i], isalpha)) || (fields[i].size() == 3 && allOf(fields[i], isdigit)))) {
    parts.region = upper(fields[i]);
  }
  return parts;
}

Locale::Locale(std::string identifier)
    : identifier_(std::move(identifier)), parts_(parseLocaleIdentifier(identifier_)) {}

// The set list is copied under the lock; the environment is read outside it.
std::vector<std::string> Locale::preferredLanguages() {
  {
    std::lock_guard lock(gLocaleMutex);
    if (setLanguages()) return *setLanguages();
  }
  return environmentLanguages();
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard lock(gLocaleMutex);
  setLanguages() = std::move(languages);
}

void Locale::resetPreferredLanguages() {
  std::lock_guard lock(gLocaleMutex);
  setLanguages().reset();
}

Locale Locale::current() {
  {
    std::lock_guard lock(gLocaleMutex);
    // A host-set identifier is used exactly as given, and the constructor parses it.
    if (setIdentifier()) return Locale(*setIdentifier());
  }
  return Locale(environmentLocale());
}

void Locale::setCurrentIdentifier(std::string identifier) {
  std::lock_guard lock(gLocaleMutex);
  setIdentifier() = std::move(identifier);
}

void Locale::resetCurrent() {
  std::lock_guard lock(gLocaleMutex);
  setIdentifier().reset();
}

std::optional<std::string> Locale::countryCode() const {
  if (parts_.region.empty()) return std::nullopt;
  return parts_.region;
}

}  // namespace fnd
