#pragma once

#include <map>
#include <optional>
#include <string>

namespace fnd {

// A strings table in the platform's text form:
//     /* comment */  // comment
//     "key" = "value";
// Keys and values are quoted (or bare words of letters, digits, '_', '.', '-'); a key alone
// ("key";) maps to itself. Escapes: \" \\ \n \t \r \0 and \Uxxxx (UTF-16 code units, surrogate
// pairs joined). Files may be UTF-8 (with or without a byte-order mark) or UTF-16 with a mark.
class StringsTable {
 public:
  // Parses the text; on malformed input returns nullopt and, when asked, a message with the line.
  static std::optional<StringsTable> parse(const std::string& bytes, std::string* error = nullptr);

  // The value for the key, or nullopt.
  std::optional<std::string> lookup(const std::string& key) const;
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace fnd
