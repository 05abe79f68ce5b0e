#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <json11.hpp>

namespace fnd {

// Small settings kept in a JSON file and written through on every change (atomically, so a
// crash leaves the old or the new file). Safe from any thread. A file that cannot be read or
// parsed is logged and taken as empty; it is replaced at the next change.
class UserDefaults {
 public:
  // The application's defaults: "<preferences directory>/<bundle identifier>.json".
  static std::shared_ptr<UserDefaults> standard();
  // Forgets the shared instance, so the next standard() opens the file again (tests, and hosts
  // that change the sandbox root).
  static void resetStandard();

  explicit UserDefaults(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  bool hasKey(const std::string& key) const;
  // The stored value (string, number or bool), or a null Json when absent.
  json11::Json objectForKey(const std::string& key) const;
  // A text, or a number written as text; nullopt otherwise.
  std::optional<std::string> stringForKey(const std::string& key) const;
  // Numbers, bools (0/1) and numeric texts; 0 otherwise.
  double doubleForKey(const std::string& key) const;
  long integerForKey(const std::string& key) const;
  // Bools, non-zero numbers and the texts "YES"/"yes"/"true"/"TRUE"/"1"... ; false otherwise.
  bool boolForKey(const std::string& key) const;

  // Each setter stores and writes the file; false when writing failed (the value is kept in memory).
  bool setString(const std::string& key, const std::string& value);
  bool setDouble(const std::string& key, double value);
  bool setInteger(const std::string& key, long value);
  bool setBool(const std::string& key, bool value);
  bool removeObject(const std::string& key);
  // Writes the current values again.
  bool synchronize();

 private:
  bool store(const std::string& key, json11::Json value);
  bool writeLocked() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  json11::Json::object values_;
};

}  // namespace fnd
