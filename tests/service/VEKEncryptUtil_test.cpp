/*
 * Tests the event-log file cipher: how fillData pads data, the exact stored bytes for one input,
 * that every length round-trips, and that missing data, short keys and damaged input give nothing.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "service/VEKEncryptUtil.h"

namespace {

// The round-trip test needs this key to match sameKeyOtherHyphens: with the hyphens dropped, both
// are the same 32 characters.
const std::string kKey = "01234567-89AB-CDEF-0123-456789ABCDEF";

std::string hex(const std::string& bytes) {
  // Two lowercase digits per byte, high half first; the byte is read unsigned so values above 127
  // cannot index before the table.
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) {
    text.push_back(digits[c >> 4]);
    text.push_back(digits[c & 15]);
  }
  return text;
}

std::string bytesOfLength(std::size_t n) {
  std::string data;
  for (std::size_t i = 0; i < n; ++i) {
    // Cycles a to z, so data of any length is printable and the same on every run.
    data.push_back(static_cast<char>('a' + i % 26));
  }
  return data;
}

TEST(EventLogCipher, PaddingLengthsAndCountByte) {
  struct Case {
    std::size_t dataLength;
    std::size_t paddedLength;
    char countByte;
  };
  // Byte 0 is 'A' plus the number of pad bytes, the data follows, and that letter fills the tail.
  // For example, 100 bytes get 5 'F's and make 1 + 100 + 5 = 106, while 15 bytes need none and
  // stay at 16 with 'A'.
  for (const Case c : {Case{0, 16, 'P'}, Case{1, 16, 'O'}, Case{15, 16, 'A'}, Case{16, 18, 'B'}, Case{30, 46, 'P'},
                       Case{31, 32, 'A'}, Case{32, 34, 'B'}, Case{100, 106, 'F'}}) {
    SCOPED_TRACE(c.dataLength);
    const std::string data = bytesOfLength(c.dataLength);
    const auto padded = VEKEncryptUtil::fillData(data);
    ASSERT_TRUE(padded);
    ASSERT_EQ(padded->size(), c.paddedLength);
    EXPECT_EQ((*padded)[0], c.countByte);
    EXPECT_EQ(padded->substr(1, c.dataLength), data);
    EXPECT_EQ(padded->substr(1 + c.dataLength), std::string(c.paddedLength - 1 - c.dataLength, c.countByte));
  }
  EXPECT_EQ(VEKEncryptUtil::fillData(std::nullopt), std::nullopt);
}

TEST(EventLogCipher, StoredFormIsPinned) {
  // Bytes of a stored file: files written by earlier versions must stay readable.
  const auto enciphered = VEKEncryptUtil::encryptData(std::string(R"({"a":1,"bb":"xyz"})"), kKey);
  ASSERT_TRUE(enciphered);
  // The hex form shows every differing byte when this fails; the 22 bytes are 1 count byte, 18
  // data bytes and 3 'D's.
  EXPECT_EQ(hex(*enciphered), "d74734a48d96f1233a67ab361802f0b07a227d444444");
  // 18 data bytes pad to 22: the last 6 bytes (data tail and pad) are stored in the clear.
  EXPECT_EQ(enciphered->substr(16), "z\"}DDD");
}

TEST(EventLogCipher, ClearTailOfSixteenBytes) {
  const std::string data = bytesOfLength(16);
  const auto enciphered = VEKEncryptUtil::encryptData(data, kKey);
  ASSERT_TRUE(enciphered);
  ASSERT_EQ(enciphered->size(), 18u);
  // One count byte, 16 data bytes and one 'B' make 18. Only the first 16 are changed, so byte 16
  // is the data's last letter 'p' and byte 17 is the pad letter.
  EXPECT_EQ(enciphered->substr(16), (std::string{data.back(), 'B'}));
  EXPECT_NE(enciphered->substr(1, 15), data.substr(0, 15));
}

TEST(EventLogCipher, RoundTripsEveryLengthAndHyphenPlacement) {
  const std::string sameKeyOtherHyphens = "0123-456789ABCDEF0123456789ABCDEF";
  // Lengths 0 to 70 cross four 16-byte boundaries and reach every pad count.
  for (std::size_t n = 0; n <= 70; ++n) {
    SCOPED_TRACE(n);
    const std::string data = bytesOfLength(n);
    const auto enciphered = VEKEncryptUtil::encryptData(data, kKey);
    ASSERT_TRUE(enciphered);
    EXPECT_EQ(VEKEncryptUtil::decryptData(enciphered, kKey), data);
    EXPECT_EQ(VEKEncryptUtil::decryptData(enciphered, sameKeyOtherHyphens), data);
  }
  // The explicit length keeps the leading NUL, so bytes that are not text are covered too.
  const std::string binary("\0\xff\x41\x50 log", 8);
  EXPECT_EQ(VEKEncryptUtil::decryptData(VEKEncryptUtil::encryptData(binary, kKey), kKey), binary);
}

TEST(EventLogCipher, MissingDataAndShortKeysGiveNothing) {
  EXPECT_EQ(VEKEncryptUtil::encryptData(std::nullopt, kKey), std::nullopt);
  EXPECT_EQ(VEKEncryptUtil::decryptData(std::nullopt, kKey), std::nullopt);
  EXPECT_EQ(VEKEncryptUtil::encryptData(std::string("x"), "0123456789ABCDE"), std::nullopt);
  EXPECT_EQ(VEKEncryptUtil::decryptData(std::string(32, 'x'), "0123456789ABCDE"), std::nullopt);
  // Long enough only with its hyphens.
  EXPECT_EQ(VEKEncryptUtil::encryptData(std::string("x"), "0123-4567-89AB-CD"), std::nullopt);

  // The length is counted in characters: eight two-byte letters are 16 bytes but 8 characters.
  std::string eightWide;
  for (int i = 0; i < 8; ++i) {
    eightWide += "\u00e9";
  }
  EXPECT_EQ(VEKEncryptUtil::encryptData(std::string("x"), eightWide), std::nullopt);
  EXPECT_EQ(VEKEncryptUtil::decryptData(std::string(32, 'x'), eightWide), std::nullopt);
  // Sixteen such letters reach 16 characters and work as a key, although they take 32 bytes.
  const std::string sixteenWide = eightWide + eightWide;
  const std::string data = "{\"a\":1}";
  EXPECT_EQ(VEKEncryptUtil::decryptData(VEKEncryptUtil::encryptData(data, sixteenWide), sixteenWide), data);
}

TEST(EventLogCipher, UndecipherableInputIsReportedNotReadPastItsEnd) {
  EXPECT_EQ(VEKEncryptUtil::decryptData(std::string(), kKey), std::nullopt);
  const auto enciphered = VEKEncryptUtil::encryptData(bytesOfLength(40), kKey);
  ASSERT_TRUE(enciphered);
  // 15 bytes, one short of a block, give nothing.
  EXPECT_EQ(VEKEncryptUtil::decryptData(enciphered->substr(0, 15), kKey), std::nullopt);

  // A wrong key turns the count byte into noise: either reported, or bytes that are not the data.
  const auto wrong = VEKEncryptUtil::decryptData(enciphered, "FEDCBA98-7654-3210-0123-456789ABCDEF");
  EXPECT_NE(wrong, bytesOfLength(40));

  // Whatever the bytes, deciphering stays inside them (run under the sanitizers).
  std::mt19937 random(7);
  // The fixed seed keeps the 500 inputs of 0 to 63 bytes the same on every run. Any result must be
  // shorter than its input, since at least the count byte is taken off.
  for (int round = 0; round < 500; ++round) {
    std::string noise(random() % 64, '\0');
    for (char& c : noise) {
      c = static_cast<char>(random());
    }
    const auto result = VEKEncryptUtil::decryptData(noise, kKey);
    if (result) {
      EXPECT_LT(result->size(), noise.size());
    }
  }
}

}  // namespace
