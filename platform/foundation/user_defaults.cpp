/*
 * Keeps a key-value map mirrored in a JSON file. Every public method takes mutex_ and calls
 * loadLocked, which reads the file only once. While the file cannot be read, change() still
 * updates values_ and records each change in unappliedChanges_; the first successful load replays
 * them over the file's values and writes the result. Setters funnel into change(), which writes
 * the whole map; getters go through objectForKey and convert loosely between numbers, bools and
 * texts. standard() lazily creates one shared instance under a separate global mutex.
 */
#include "platform/foundation/user_defaults.h"

#include <cmath>
#include <cstdlib>

#include "platform/foundation/app_info.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/sandbox.h"

namespace fnd {

namespace fs = std::filesystem;

namespace {

std::mutex gStandardMutex;
std::shared_ptr<UserDefaults>& standardInstance() {
  // Allocated and never deleted, so the shared instance stays usable while other statics are
  // destroyed at exit.
  static auto* instance = new std::shared_ptr<UserDefaults>;
  return *instance;
}

std::optional<double> numberFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtod reads a leading number and ignores what follows, so "12abc" gives 12. Text with no
  // number, or one that overflows to infinity, gives nullopt.
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool holdsOutOfRangeNumber(const json11::Json& value) {
  // Recurses into arrays and objects; for scalars json11 gives empty items, so both loops do
  // nothing.
  if (value.is_number()) return !std::isfinite(value.number_value());
  for (const auto& item : value.array_items()) {
    if (holdsOutOfRangeNumber(item)) return true;
  }
  for (const auto& member : value.object_items()) {
    if (holdsOutOfRangeNumber(member.second)) return true;
  }
  return false;
}

// A hand-edited number beyond the double range parses as infinity, which JSON cannot hold: the
// next write would store it as null. A value holding one reads as absent from the start.
json11::Json::object withoutOutOfRangeNumbers(json11::Json::object values) {
  std::erase_if(values, [](const auto& entry) { return holdsOutOfRangeNumber(entry.second); });
  return values;
}

double numberOf(const json11::Json& value) {
  if (value.is_number()) return value.number_value();
  if (value.is_bool()) return value.bool_value() ? 1.0 : 0.0;
  // A string that does not start with a number counts as 0, like a null or missing value.
  if (value.is_string()) return numberFromText(value.string_value()).value_or(0.0);
  return 0.0;
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  std::lock_guard lock(gStandardMutex);
  auto& instance = standardInstance();
  if (!instance) {
    std::string name = appInfo().bundleIdentifier;
    // Names that are empty, contain '/', or are "." or ".." fall back to "defaults", so the file
    // is a plain name inside the preferences directory.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") name = "defaults";
    instance = std::make_shared<UserDefaults>(preferencesDirectory() / (name + ".json"));
  }
  return instance;
}

void UserDefaults::resetStandard() {
  std::lock_guard lock(gStandardMutex);
  standardInstance().reset();
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
  std::lock_guard lock(mutex_);
  // If this first load fails, each later access retries it.
  loadLocked();
}

bool UserDefaults::loadLocked() const {
  if (loaded_) return true;
  std::error_code ec;
  const auto bytes = FileManager::defaultManager()->contentsOfFile(file_, &ec);
  json11::Json::object stored;
  if (bytes) {
    std::string error;
    const auto parsed = json11::Json::parse(*bytes, error);
    if (parsed.is_object()) {
      stored = withoutOutOfRangeNumbers(parsed.object_items());
    } else {
      log("fnd: user defaults %s are not a JSON object (%s); starting empty", file_.c_str(),
          error.empty() ? "wrong type" : error.c_str());
    }
  } else if (ec != std::errc::no_such_file_or_directory) {
    // Taking it as empty would write over every value in it at the next change.
    if (!readFailureLogged_) {
      // readFailureLogged_ keeps repeated retries from logging each time.
      log("fnd: cannot read user defaults %s: %s; left untouched until it can be read", file_.c_str(),
          ec.message().c_str());
      readFailureLogged_ = true;
    }
    return false;
  }
  loaded_ = true;
  // Replaying unappliedChanges_ over the freshly read map lets the changes made meanwhile win over
  // the file's values, and writing at once stores them. A recorded nullopt removes the key from
  // the file's values.
  const bool changedMeanwhile = !unappliedChanges_.empty();
  for (auto& [key, value] : unappliedChanges_) {
    if (value) {
      stored[key] = std::move(*value);
    } else {
      stored.erase(key);
    }
  }
  unappliedChanges_.clear();
  values_ = std::move(stored);
  if (changedMeanwhile) writeLocked();
  return true;
}

bool UserDefaults::isReadable() const {
  std::lock_guard lock(mutex_);
  return loadLocked();
}

bool UserDefaults::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // The result is ignored: while the file cannot be read, values_ holds only the changes made
  // since.
  loadLocked();
  return values_.count(key) != 0;
}

json11::Json UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  loadLocked();
  auto it = values_.find(key);
  return it == values_.end() ? json11::Json() : it->second;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  const auto value = objectForKey(key);
  if (value.is_string()) return value.string_value();
  if (value.is_number()) {
    const double number = value.number_value();
    // Whole numbers below 1e15 print without a fraction, so 3.0 gives "3"; other numbers use the
    // JSON text, so 2.5 gives "2.5".
    if (number == std::trunc(number) && std::fabs(number) < 1e15) return std::to_string(static_cast<long long>(number));
    return value.dump();
  }
  return std::nullopt;
}

double UserDefaults::doubleForKey(const std::string& key) const { return numberOf(objectForKey(key)); }

long UserDefaults::integerForKey(const std::string& key) const {
  const double number = numberOf(objectForKey(key));
  // Values out of range give 0 instead of being cast; fractions are cut toward zero, so -2.7 gives
  // -2.
  if (!std::isfinite(number) || std::fabs(number) > 9.2e18) return 0;
  return static_cast<long>(number);
}

bool UserDefaults::boolForKey(const std::string& key) const {
  const auto value = objectForKey(key);
  if (value.is_bool()) return value.bool_value();
  if (value.is_number()) return value.number_value() != 0.0;
  if (value.is_string()) {
    const std::string& text = value.string_value();
    if (text == "YES" || text == "yes" || text == "Yes" || text == "true" || text == "TRUE" || text == "True")
      return true;
    // Other texts count by their numeric value, so "1" and "2.5" are true and "no" is false.
    return numberFromText(text).value_or(0.0) != 0.0;
  }
  return false;
}

bool UserDefaults::setString(const std::string& key, const std::string& value) {
  return change(key, json11::Json(value));
}
bool UserDefaults::setDouble(const std::string& key, double value) {
  // JSON has no NaN or infinity; such a value would not survive a reopen.
  return change(key, json11::Json(std::isfinite(value) ? value : 0.0));
}
bool UserDefaults::setInteger(const std::string& key, long value) {
  // Stored as a double, so integers beyond 2^53 lose precision.
  return change(key, json11::Json(static_cast<double>(value)));
}
bool UserDefaults::setBool(const std::string& key, bool value) { return change(key, json11::Json(value)); }

bool UserDefaults::removeObject(const std::string& key) { return change(key, std::nullopt); }

bool UserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // Writes only once the file has been read; otherwise it returns false and nothing is written
  // over the file.
  return loadLocked() && writeLocked();
}

bool UserDefaults::change(const std::string& key, std::optional<json11::Json> value) {
  std::lock_guard lock(mutex_);
  const bool loaded = loadLocked();
  if (value) {
    // Applied to values_ even when not loaded, so getters see the change before the file can be
    // read.
    values_[key] = *value;
  } else {
    values_.erase(key);
  }
  if (!loaded) {
    // Keeps only the latest change per key, whether a value or a removal.
    unappliedChanges_[key] = std::move(value);
    return false;
  }
  return writeLocked();
}

bool UserDefaults::writeLocked() const {
  auto manager = FileManager::defaultManager();
  std::error_code ec;
  if (!manager->createDirectory(file_.parent_path(), true, &ec) ||
      !manager->writeAtomically(file_, json11::Json(values_).dump(), &ec)) {
    log("fnd: cannot write user defaults %s: %s", file_.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace fnd
