#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <json11.hpp>

namespace fnd {

// Small settings kept in a JSON file and written through on every change (atomically, so a
// crash leaves the old or the new file). Safe from any thread. A file that does not parse is
// logged and taken as empty; it is replaced at the next change. A file that exists but cannot be
// read is not taken as empty: it is never written over, every access tries to read it again, and
// changes made meanwhile wait in memory and are written over its values once it has been read.
class UserDefaults {
 public:
  // The application's defaults: "<preferences directory>/<bundle identifier>.json".
  static std::shared_ptr<UserDefaults> standard();
  // Forgets the shared instance, so the next standard() opens the file again (tests, and hosts
  // that change the sandbox root).
  static void resetStandard();

  explicit UserDefaults(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // Whether the file has been read (or there is none); tries the read again while it has not.
  // While not, the getters see only the changes made since.
  bool isReadable() const;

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

  // Each setter stores and writes the file; false when writing failed or the file could not be
  // read yet (the value is kept in memory).
  bool setString(const std::string& key, const std::string& value);
  bool setDouble(const std::string& key, double value);
  bool setInteger(const std::string& key, long value);
  bool setBool(const std::string& key, bool value);
  bool removeObject(const std::string& key);
  // Writes the current values again.
  bool synchronize();

 private:
  // The change to one key: a value, or nullopt for a removal.
  bool change(const std::string& key, std::optional<json11::Json> value);
  // Reads the file unless it has been read; false while it cannot be.
  bool loadLocked() const;
  bool writeLocked() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  mutable json11::Json::object values_;
  mutable bool loaded_ = false;
  mutable bool readFailureLogged_ = false;
  // Changes made before the file could be read, applied over its values once it is.
  mutable std::map<std::string, std::optional<json11::Json>> unappliedChanges_;
};

}  // namespace fnd
