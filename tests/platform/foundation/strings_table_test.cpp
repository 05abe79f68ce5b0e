/*
 * Checks StringsTable::parse on strings-file text. It covers quoted and bare keys and values,
 * block and line comments, escapes, byte order marks and UTF-16 input. It also checks that
 * malformed text fails with a message naming the fault or its line, which parse writes to the
 * optional error string.
 */
#include <gtest/gtest.h>

#include "platform/foundation/strings_table.h"

TEST(StringsTableTest, ParsesEntriesCommentsAndEscapes) {
  // Yields ten entries. quote appears twice and its later value wins, the pair inside the block
  // comment is no entry, and a key with no value maps to itself.
  const std::string text = R"(/* A block comment
   over two lines with "quotes" = "inside"; */
// a line comment
"oxu_scan_document" = "Scan document";
"quote" = "Say \"cheese\"";   // trailing comment
"slash" = "a\\b";
"lines" = "one\ntwo\tthree";
"unicode" = "caf\U00e9 \U4e2d";
"pair" = "\UD83D\UDE00";
"comment_like" = "http://example/*not a comment*/";
bare_key = bare.value;
"alone";
"multi"
   =
   "spaced" ;
"quote" = "later wins";
)";
  std::string error;
  auto table = fnd::StringsTable::parse(text, &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->lookup("oxu_scan_document"), "Scan document");
  EXPECT_EQ(table->lookup("quote"), "later wins");
  EXPECT_EQ(table->lookup("slash"), "a\\b");
  EXPECT_EQ(table->lookup("lines"), "one\ntwo\tthree");
  // \U escapes come out as UTF-8, and two escapes forming a surrogate pair join into a single
  // four-byte character.
  EXPECT_EQ(table->lookup("unicode"), "caf\xC3\xA9 \xE4\xB8\xAD");
  EXPECT_EQ(table->lookup("pair"), "\xF0\x9F\x98\x80");
  // Comment markers inside a quoted string stay text.
  EXPECT_EQ(table->lookup("comment_like"), "http://example/*not a comment*/");
  EXPECT_EQ(table->lookup("bare_key"), "bare.value");
  EXPECT_EQ(table->lookup("alone"), "alone");
  EXPECT_EQ(table->lookup("multi"), "spaced");
  // The pair inside the block comment was skipped with the comment.
  EXPECT_EQ(table->lookup("inside"), std::nullopt);
  EXPECT_EQ(table->entries().size(), 10u);
}

TEST(StringsTableTest, ReadsUtf16AndByteOrderMarks) {
  const std::string utf8 = "\xEF\xBB\xBF\"k\" = \"v\";";
  EXPECT_EQ(fnd::StringsTable::parse(utf8)->lookup("k"), "v");

  // A little-endian UTF-16 byte order mark followed by each byte padded with a zero byte; the
  // value is returned re-encoded as UTF-8.
  std::string utf16le("\xFF\xFE", 2);
  for (char c : std::string("\"k\" = \"\xE9\";")) {  // the byte E9 stands for U+00E9 here
    utf16le.push_back(c);
    utf16le.push_back('\0');
  }
  auto table = fnd::StringsTable::parse(utf16le);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->lookup("k"), "\xC3\xA9");
}

TEST(StringsTableTest, MalformedTextIsAnErrorWithItsLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"\"a\" = \"b\"", "expected ';'"},
      {"\"a\" = \"b\";\n\"c\" \"d\";", "line 2"},
      {"\"a\" = \"unterminated;", "unterminated quoted string"},
      {"/* open comment", "unterminated /* comment"},
      {"\"a\" = ;", "expected a quoted string"},
      {"\"a\" = \"\\U12\";", "four hex digits"},
      {"= \"b\";", "expected a quoted string"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(fnd::StringsTable::parse(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
  // Empty text and text holding only a comment parse as empty tables, not as errors.
  EXPECT_TRUE(fnd::StringsTable::parse(""));
  EXPECT_TRUE(fnd::StringsTable::parse(" // only a comment"));
  EXPECT_FALSE(fnd::StringsTable::parse(std::string("\xFF\xFE\x22", 3)));  // odd UTF-16 length
}
