/*
 * Pads event-log bytes behind a count byte, then enciphers the leading whole 16-byte units with a
 * reduced-cycle block cipher keyed by four words taken from a key text. encryptData runs fillData
 * and then enciphers each 8-byte block in place. decryptData deciphers the same span, reads the
 * count byte and strips it along with the pad. Both reject any key that keyWords rejects, so
 * isUsableKey lets callers check beforehand.
 */
#include "service/VEKEncryptUtil.h"

#include <array>
#include <cstdint>

namespace {

// Added to the running sum once per cycle. decipherBlock starts from kCycles times this value and
// subtracts it each cycle, so both functions walk the same sums in opposite order.
constexpr std::uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 8;
constexpr std::size_t kUnit = 16;
// Count bytes run from 'A' (no pad) to 'P' (15 pad bytes), one for each possible pad length.
constexpr unsigned char kCountBase = 'A';
constexpr unsigned char kCountMax = 'A' + 15;

using Key = std::array<std::uint32_t, 4>;

// Little-endian: the bytes 0x30 0x31 0x32 0x33 give 0x33323130. The caller must keep at + 3 inside
// the string.
std::uint32_t readWord(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void writeWord(std::string& bytes, std::size_t at, std::uint32_t word) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<char>((word >> (8 * i)) & 0xFFu);
  }
}

// Characters of UTF-8 text: every byte that does not continue a multi-byte sequence starts one.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes have the bit pattern 10xxxxxx, and every other byte is counted.
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
      ++count;
    }
  }
  return count;
}

// The first 16 bytes of the key text without its hyphens, as four little-endian words; nullopt
// when the text holds fewer than 16 characters. Sixteen characters are at least 16 bytes, so the
// words come from the first 16 characters' bytes, however wide those characters are.
std::optional<Key> keyWords(std::string_view keyText) {
  if (characterCount(keyText) < kUnit) {
    return std::nullopt;
  }
  std::string stripped;
  for (const char c : keyText) {
    if (c != '-') {
      stripped.push_back(c);
    }
  }
  // Removing hyphens can drop the text below 16 characters, so the count is checked again on what
  // is left.
  if (characterCount(stripped) < kUnit) {
    return std::nullopt;
  }
  return Key{readWord(stripped, 0), readWord(stripped, 4), readWord(stripped, 8), readWord(stripped, 12)};
}

void encipherBlock(std::uint32_t& left, std::uint32_t& right, const Key& k) {
  std::uint32_t sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    sum += kDelta;
    left += ((right << 4) + k[0]) ^ (right + sum) ^ ((right >> 5) + k[1]);
    right += ((left << 4) + k[2]) ^ (left + sum) ^ ((left >> 5) + k[3]);
  }
}

void decipherBlock(std::uint32_t& left, std::uint32_t& right, const Key& k) {
  std::uint32_t sum = kDelta * static_cast<std::uint32_t>(kCycles);
  for (int i = 0; i < kCycles; ++i) {
    // Undoes one cycle of encipherBlock by reversing its two steps: right first with the same sum,
    // then left, then the sum steps back. Unsigned wrap-around makes each subtraction exact.
    right -= ((left << 4) + k[2]) ^ (left + sum) ^ ((left >> 5) + k[3]);
    left -= ((right << 4) + k[0]) ^ (right + sum) ^ ((right >> 5) + k[1]);
    sum -= kDelta;
  }
}

template <class BlockFunction>
void runBlocks(std::string& bytes, const Key& key, BlockFunction block) {
  // Only whole 16-byte units are touched, as two 8-byte blocks each. A 26-byte form enciphers
  // bytes 0 to 15 and leaves the last 10 as they are.
  const std::size_t whole = bytes.size() / kUnit * kUnit;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint32_t left = readWord(bytes, at);
    std::uint32_t right = readWord(bytes, at + 4);
    block(left, right, key);
    writeWord(bytes, at, left);
    writeWord(bytes, at + 4, right);
  }
}

}  // namespace

bool VEKEncryptUtil::isUsableKey(std::string_view key) { return keyWords(key).has_value(); }

std::optional<std::string> VEKEncryptUtil::fillData(const std::optional<std::string>& data) {
  if (!data) {
    return std::nullopt;
  }
  const std::size_t n = data->size();
  // Short data is padded to exactly 16 bytes: 5 bytes give pad 10, count 'K', 16 bytes in all.
  // Longer data gets (n + 1) % 16 pad bytes: 20 bytes give pad 5, count 'F', and a 26-byte form.
  const std::size_t pad = n < kUnit ? kUnit - 1 - n : (n + 1) % kUnit;
  const char count = static_cast<char>(kCountBase + pad);
  std::string padded;
  padded.reserve(n + 1 + pad);
  padded.push_back(count);
  padded.append(*data);
  padded.append(pad, count);
  return padded;
}

std::optional<std::string> VEKEncryptUtil::encryptData(const std::optional<std::string>& data, std::string_view key) {
  const auto words = keyWords(key);
  if (!data || !words) {
    return std::nullopt;
  }
  // data was checked above, so fillData cannot return nullopt here.
  std::string bytes = *fillData(data);
  runBlocks(bytes, *words, encipherBlock);
  return bytes;
}

std::optional<std::string> VEKEncryptUtil::decryptData(const std::optional<std::string>& data, std::string_view key) {
  const auto words = keyWords(key);
  if (!data || !words || data->size() < kUnit) {
    return std::nullopt;
  }
  std::string bytes = *data;
  runBlocks(bytes, *words, decipherBlock);
  // The size check above guarantees that byte 0 exists and lies in the deciphered span.
  const auto count = static_cast<unsigned char>(bytes[0]);
  if (count < kCountBase || count > kCountMax) {
    return std::nullopt;  // a wrong key or bytes that were never a stored log
  }
  const std::size_t pad = count - kCountBase;
  if (bytes.size() < 1 + pad) {
    return std::nullopt;
  }
  return bytes.substr(1, bytes.size() - 1 - pad);
}
