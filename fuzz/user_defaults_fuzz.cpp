// User-defaults files (hand-edited or damaged).
//
// Properties: every key reads through every accessor; what was read survives a write and a
// reopen unchanged (a value the file format cannot hold must not be read in the first place),
// and the write adds the new key only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"

namespace {

std::filesystem::path file() {
  static const std::filesystem::path path = [] {
    return fuzz::processFolder("user_defaults_fuzz") / "defaults.json";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fnd::LogCapture quiet;  // the defaults log every damaged file
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fnd::UserDefaults defaults(file());
  std::string error;
  const json11::Json original = json11::Json::parse(std::string(reinterpret_cast<const char*>(data), size), error);
  json11::Json::object read;
  for (const auto& [key, value] : original.object_items()) {
    if (!defaults.hasKey(key)) continue;
    read[key] = defaults.objectForKey(key);
    (void)defaults.stringForKey(key);
    (void)defaults.doubleForKey(key);
    (void)defaults.integerForKey(key);
    (void)defaults.boolForKey(key);
  }

  const std::string added = "fuzz.added";
  if (!defaults.setBool(added, true)) return 0;  // a write the disk refused says so; nothing to compare
  fnd::UserDefaults reopened(file());
  for (const auto& [key, value] : read) {
    if (key == added) continue;
    fuzz::check(reopened.hasKey(key), "a value read survives a write");
    fuzz::check(reopened.objectForKey(key) == value, "a value read is written back unchanged");
  }
  fuzz::check(reopened.boolForKey(added), "the written value is there");
  for (const auto& entry : original.object_items()) {
    if (entry.first != added && !read.count(entry.first)) {
      fuzz::check(!reopened.hasKey(entry.first), "a value not read does not come back with a write");
    }
  }
  return 0;
}
