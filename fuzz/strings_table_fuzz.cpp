// Strings tables (the localised texts of the resource bundle).
//
// Properties: a refused table says why, with its line; every entry of a parsed table is found by
// its key; the entries written back in the table's own quoted form parse to the same entries.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/foundation/strings_table.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out.push_back(c);
    }
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto table = fnd::StringsTable::parse(bytes, &error);
  if (!table) {
    fuzz::check(!error.empty(), "a refused table says why");
    return 0;
  }
  std::string written;
  for (const auto& [key, value] : table->entries()) {
    fuzz::check(table->lookup(key) == value, "every entry is found by its key");
    written += quoted(key) + " = " + quoted(value) + ";\n";
  }
  const auto again = fnd::StringsTable::parse(written, &error);
  fuzz::check(again.has_value(), "the written-back table parses");
  fuzz::check(again->entries() == table->entries(), "the written-back table has the same entries");
  return 0;
}
