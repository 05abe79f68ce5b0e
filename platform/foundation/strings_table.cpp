/*
 * Parses a strings table from raw file bytes in two passes. decodeText first turns UTF-8 (with or
 * without a mark) or marked UTF-16 into UTF-8. Parser then walks that text once, filling the
 * table's map and keeping the first error with its line. Every Parser helper moves pos_ forward
 * and, on failure, sets message_ and returns false, so parse() stops at the first false. A later
 * entry for a repeated key replaces the earlier one.
 */
#include "platform/foundation/strings_table.h"

#include <cctype>
#include <cstdint>

namespace fnd {

namespace {

// Encodes one code point in one to four bytes; values past U+10FFFF and lone surrogates become
// U+FFFD. For example, U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, std::uint32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool isHighSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Turns the file's bytes into UTF-8 text, honouring a byte-order mark.
std::optional<std::string> decodeText(const std::string& bytes, std::string* error) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // A UTF-8 byte-order mark is stripped and the rest returned as is; text with no mark at all is
  // returned unchanged at the end.
  if (bytes.size() >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) return bytes.substr(3);
  if (bytes.size() >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF))) {
    // FF FE marks little-endian code units, FE FF big-endian ones.
    const bool little = byteAt(0) == 0xFF;
    if (bytes.size() % 2 != 0) {
      if (error) *error = "UTF-16 text with an odd number of bytes";
      return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
      std::uint32_t unit = little ? (byteAt(i) | (byteAt(i + 1) << 8)) : ((byteAt(i) << 8) | byteAt(i + 1));
      // A high surrogate is joined only when the next unit is a low surrogate; otherwise it goes
      // alone to appendUtf8, which writes U+FFFD. Example: D83D followed by DE00 gives 0x10000 +
      // (0x3D << 10) + 0x200 = U+1F600.
      if (isHighSurrogate(unit) && i + 3 < bytes.size()) {
        const std::uint32_t next =
            little ? (byteAt(i + 2) | (byteAt(i + 3) << 8)) : ((byteAt(i + 2) << 8) | byteAt(i + 3));
        if (isLowSurrogate(next)) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
          // Steps over the low unit used by the pair; the loop's own step then moves past it.
          i += 2;
        }
      }
      appendUtf8(out, unit);
    }
    return out;
  }
  return bytes;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  bool parse(std::map<std::string, std::string>& entries) {
    for (;;) {
      // Each round reads one entry: a key, then either ';' (the key maps to itself) or '=' value
      // ';'. Reaching the end between entries is the only successful exit.
      if (!skipSpaceAndComments()) return false;
      if (atEnd()) return true;
      std::string key;
      if (!readToken(key)) return false;
      if (!skipSpaceAndComments()) return false;
      if (peek() == ';') {
        ++pos_;
        entries[key] = key;
        continue;
      }
      if (peek() != '=') return failure("expected '=' or ';' after a key");
      ++pos_;
      if (!skipSpaceAndComments()) return false;
      std::string value;
      if (!readToken(value)) return false;
      if (!skipSpaceAndComments()) return false;
      if (peek() != ';') return failure("expected ';' after a value");
      ++pos_;
      entries[key] = std::move(value);
    }
  }

  // line_ is the line where parsing stopped, counted from 1.
  std::string error() const { return "line " + std::to_string(line_) + ": " + message_; }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }

  bool failure(const char* message) {
    // The suffix tells input that simply ran out apart from a wrong character.
    message_ = atEnd() ? std::string(message) + " (at the end of the text)" : message;
    return false;
  }

  void advance() {
    // Counting newlines here is what lets error() name the line.
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  bool skipSpaceAndComments() {
    while (!atEnd()) {
      const char c = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(c))) {
        advance();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (!atEnd() && text_[pos_] != '\n') advance();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        const std::size_t close = text_.find("*/", pos_ + 2);
        if (close == std::string::npos) return failure("unterminated /* comment");
        while (pos_ < close + 2) advance();
      } else {
        return true;
      }
    }
    return true;
  }

  static bool isBareChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '$';
  }

  bool readToken(std::string& out) {
    if (peek() == '"') return readQuoted(out);
    const std::size_t start = pos_;
    while (!atEnd() && isBareChar(text_[pos_])) ++pos_;
    // An empty bare run means the next character is neither a quote nor a bare character, such as
    // '=' where a key should be.
    if (pos_ == start) return failure("expected a quoted string");
    out = text_.substr(start, pos_ - start);
    return true;
  }

  bool readHex4(std::uint32_t& unit) {
    // Needs four characters left; each is shifted in as one hex digit, so "00e9" gives 0xE9.
    if (pos_ + 4 > text_.size()) return failure("incomplete \\U escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      unit <<= 4;
      if (c >= '0' && c <= '9')
        unit |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return failure("\\U escape needs four hex digits");
    }
    return true;
  }

  bool readQuoted(std::string& out) {
    ++pos_;  // opening quote
    out.clear();
    while (!atEnd()) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') {
        out.push_back(c);
        advance();
        continue;
      }
      ++pos_;
      // A backslash as the very last character leaves the loop and reports an unterminated string.
      if (atEnd()) break;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case '0':
          out.push_back('\0');
          break;
        case 'U':
        case 'u': {
          std::uint32_t unit = 0;
          if (!readHex4(unit)) return false;
          if (isHighSurrogate(unit) && pos_ + 6 <= text_.size() && text_[pos_] == '\\' &&
              (text_[pos_ + 1] == 'U' || text_[pos_ + 1] == 'u')) {
            const std::size_t mark = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!readHex4(low)) return false;
            if (isLowSurrogate(low)) {
              unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = mark;  // not a pair: the lone high surrogate becomes U+FFFD
            }
          }
          appendUtf8(out, unit);
          break;
        }
        // A backslash before a line break keeps the break in the value and still counts the line.
        case '\n':
          ++line_;
          out.push_back('\n');
          break;
        default:
          out.push_back(e);
          break;  // \" \\ \' and any other character stand for themselves
      }
    }
    return failure("unterminated quoted string");
  }

  // Held by reference, so the decoded text must outlive the Parser, as it does inside
  // StringsTable::parse.
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string message_;
};

}  // namespace

std::optional<StringsTable> StringsTable::parse(const std::string& bytes, std::string* error) {
  // A decoding failure has already filled *error; a parse failure fills it from the Parser below.
  auto text = decodeText(bytes, error);
  if (!text) return std::nullopt;
  StringsTable table;
  Parser parser(*text);
  // entries_ is filled as parsing goes; on failure the partly filled table is dropped.
  if (!parser.parse(table.entries_)) {
    if (error) *error = parser.error();
    return std::nullopt;
  }
  return table;
}

std::optional<std::string> StringsTable::lookup(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace fnd
