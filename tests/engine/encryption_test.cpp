/*
 * Tests for the Salsa20 core and the Encryption class built on it. The core tests check key and IV
 * setup, the block counter carry, and that four-block runs produce the same stream as single
 * blocks. The Encryption tests check that the key and nonce come from the cipher setting, that
 * data round-trips, and how 4096-byte chunking, empty input and repeated calls behave. Most checks
 * encrypt zeros through the keystream helper, because XOR with zero exposes the raw keystream.
 * Each call restarts the stream, so outputs of different lengths can be compared as prefixes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/encryption.h"
#include "engine/model_cipher_setting.h"

namespace {

// Plaintext that is not constant: byte i is (i * 131 + 7) mod 256, so byte 0 is 7 and byte 1 is
// 138.
std::vector<char> bytes(std::size_t n) {
  std::vector<char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<char>((i * 131 + 7) & 0xff);
  return v;
}

// Zeros XOR the keystream give the keystream itself. Since every encrypt call starts again from
// the beginning, calling this twice on one object gives a shared prefix.
std::vector<char> keystream(Encryption& e, std::size_t n) {
  std::vector<char> out;
  e.encrypt(std::vector<char>(n, 0), out);
  return out;
}

TEST(Salsa20Core, PublishedFourthWordGivesThePublishedKeystream) {
  // 256-bit key 80 00 .. 00, nonce 0: the first 64 bytes of the published Salsa20/20 stream.
  u8 key[32] = {0x80};
  const u8 iv[8] = {};
  ECRYPT_ctx ctx;
  // The fourth constant word is passed in explicitly. With the published value in place of
  // constant_word_4, the core must reproduce the published stream, so that word is the only
  // departure from the standard.
  ukv::salsa20_keysetup(&ctx, key, 256, 0x6b206574);
  ECRYPT_ivsetup(&ctx, iv);
  u8 zeros[64] = {};
  u8 stream[64];
  ECRYPT_encrypt_bytes(&ctx, zeros, stream, 64);
  const u8 expected[16] = {0xE3, 0xBE, 0x8F, 0xDD, 0x8B, 0xEC, 0xA2, 0xE3,
                           0xEA, 0x8E, 0xF9, 0x47, 0x5B, 0x29, 0xA6, 0xE7};
  // Only the first 16 and the last 4 bytes of the 64-byte block are compared.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(stream[i], expected[i]) << "byte " << i;
  const u8 expected_tail[4] = {0x7E, 0xF1, 0xA1, 0x17};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stream[60 + i], expected_tail[i]) << "byte " << 60 + i;
}

TEST(Salsa20Core, KeySetupLaysOutTheStateAndOnlyWordFifteenIsOurs) {
  std::array<u8, 32> key{};
  std::iota(key.begin(), key.end(), u8{1});
  ECRYPT_ctx ctx;
  // Words 0, 5 and 10 hold the standard constants and word 15 holds constant_word_4. Key bytes are
  // packed little-endian into words 1-4 and 11-14, so key bytes 1, 2, 3, 4 become 0x04030201.
  ECRYPT_keysetup(&ctx, key.data(), 256, 64);
  EXPECT_EQ(ctx.input[0], 0x61707865u);
  EXPECT_EQ(ctx.input[5], 0x3320646eu);
  EXPECT_EQ(ctx.input[10], 0x79622d32u);
  EXPECT_EQ(ctx.input[15], ukv::model_cipher_setting::constant_word_4);
  EXPECT_EQ(ctx.input[1], 0x04030201u);
  EXPECT_EQ(ctx.input[11], 0x14131211u);
  // Same low three bytes as the published word, another top byte.
  EXPECT_EQ(ukv::model_cipher_setting::constant_word_4 & 0x00ffffffu, 0x00206574u);
  EXPECT_NE(ukv::model_cipher_setting::constant_word_4, 0x6b206574u);

  // In the 128-bit form, words 5 and 10 switch to the other constant pair and word 11 repeats key
  // bytes 1-4, while word 15 keeps the custom word.
  ECRYPT_keysetup(&ctx, key.data(), 128, 64);  // 16-byte form: key bytes 0-15 twice
  EXPECT_EQ(ctx.input[5], 0x3120646eu);
  EXPECT_EQ(ctx.input[10], 0x79622d36u);
  EXPECT_EQ(ctx.input[11], 0x04030201u);
  EXPECT_EQ(ctx.input[15], ukv::model_cipher_setting::constant_word_4);

  const u8 iv[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The counter words are preset to 99, so the checks below prove that ivsetup resets them to
  // zero.
  ctx.input[8] = ctx.input[9] = 99;
  ECRYPT_ivsetup(&ctx, iv);
  EXPECT_EQ(ctx.input[6], 0x04030201u);
  EXPECT_EQ(ctx.input[7], 0x08070605u);
  EXPECT_EQ(ctx.input[8], 0u);
  EXPECT_EQ(ctx.input[9], 0u);
}

TEST(Salsa20Core, BlockCounterCarriesIntoTheHighWord) {
  Encryption e;
  e.init();
  // The low counter word is at its maximum. Encrypting a single byte still uses a whole block, so
  // the counter wraps to 0 and carries 1 into word 9.
  e.ctx.input[8] = 0xffffffffu;
  unsigned char in[1] = {0};
  unsigned char out[1];
  e.encrypt_block(in, out, 1);
  EXPECT_EQ(e.ctx.input[8], 0u);
  EXPECT_EQ(e.ctx.input[9], 1u);
}

// Long runs are made four blocks at a time; the stream must be the one that single blocks give,
// across the low counter word's wrap too.
TEST(Salsa20Core, LongRunsGiveTheSameStreamAsSingleBlocks) {
  // Starts where the low word wraps at different lanes of a run of four, and in a single block.
  for (const u32 start : {0u, 0xfffffffdu, 0xfffffffeu, 0xffffffffu, 0xfffffff4u}) {
    Encryption runs;
    Encryption single;
    runs.init();
    single.init();
    runs.ctx.input[8] = single.ctx.input[8] = start;
    // Thirteen whole blocks plus a 5-byte tail. From 0xfffffff4, the wrap lands on block 12, after
    // three runs of four.
    std::vector<unsigned char> zeros(64 * 13 + 5, 0), a(zeros.size()), b(zeros.size());
    runs.encrypt_block(zeros.data(), a.data(), static_cast<unsigned>(zeros.size()));
    // The reference feeds at most 64 bytes per call; the counters must also agree once both
    // streams are done.
    for (std::size_t at = 0; at < zeros.size(); at += 64) {
      const auto n = static_cast<unsigned>(std::min<std::size_t>(64, zeros.size() - at));
      single.encrypt_block(zeros.data() + at, b.data() + at, n);
    }
    EXPECT_EQ(a, b) << start;
    EXPECT_EQ(runs.ctx.input[8], single.ctx.input[8]);
    EXPECT_EQ(runs.ctx.input[9], single.ctx.input[9]);
  }
}

// The default constructor assembles the 32-byte key from two 16-byte pieces and takes the 8-byte
// IV from the nonce.
TEST(Encryption, KeyAndNonceComeFromTheCipherSetting) {
  Encryption e;
  ASSERT_EQ(e.key.size(), 32u);
  ASSERT_EQ(e.iv.size(), 8u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(e.key[i], ukv::model_cipher_setting::key_piece_1[i]);
    EXPECT_EQ(e.key[16 + i], ukv::model_cipher_setting::key_piece_2[i]);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    // IV byte i is bits 8i to 8i+7 of the nonce, low byte first.
    EXPECT_EQ(e.iv[i], static_cast<unsigned char>(ukv::model_cipher_setting::nonce >> (8 * i)));
  }
  EXPECT_EQ(e.block_size, 4096u);
}

TEST(Encryption, RoundTripsInBothDirections) {
  // The sizes cover empty input, both sides of the 64-byte block boundary, the 4096-byte chunk,
  // and a length beyond one chunk.
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                              std::size_t{4096}, std::size_t{10000}}) {
    const auto plain = bytes(n);
    Encryption e;
    std::vector<char> enciphered;
    std::vector<char> back;
    EXPECT_EQ(e.encrypt(plain, enciphered), 0);
    EXPECT_EQ(e.decrypt(enciphered, back), 0);
    EXPECT_EQ(back, plain) << n;
    // Both directions XOR the same keystream, so decrypting first and then encrypting also
    // restores the input.
    EXPECT_EQ(e.decrypt(plain, enciphered), 0);
    EXPECT_EQ(e.encrypt(enciphered, back), 0);
    EXPECT_EQ(back, plain) << n;
    if (n > 0) {
      EXPECT_NE(enciphered, plain) << n;
    }
  }
}

// A non-empty vector is passed in to show that decrypt resizes the output to zero. The counter
// stays at 0 because no block is generated.
TEST(Encryption, EmptyInputGivesEmptyOutputAndLeavesTheCounterAtZero) {
  Encryption e;
  std::vector<char> out(5, 'x');
  EXPECT_EQ(e.decrypt({}, out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(e.ctx.input[8], 0u);
}

TEST(Encryption, ChunkingIsInvisibleAt4096And4097) {
  Encryption e;
  // Both shorter passes must be prefixes of the 8192-byte pass, which shows chunk boundaries at
  // 4096 do not shift the stream.
  const auto one_pass = keystream(e, 8192);
  const auto at_4096 = keystream(e, 4096);
  const auto at_4097 = keystream(e, 4097);
  EXPECT_TRUE(std::equal(at_4096.begin(), at_4096.end(), one_pass.begin()));
  EXPECT_TRUE(std::equal(at_4097.begin(), at_4097.end(), one_pass.begin()));

  // One single keystream pass without the 4096-byte chunking.
  std::vector<unsigned char> zeros(4097, 0);
  std::vector<unsigned char> direct(4097);
  // init rewinds the counter, so encrypt_block starts at block 0 just as encrypt does.
  e.init();
  e.encrypt_block(zeros.data(), direct.data(), 4097);
  EXPECT_TRUE(std::equal(at_4097.begin(), at_4097.end(), direct.begin(),
                         [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
}

TEST(Encryption, RepeatedDecryptsRestartTheKeystream) {
  Encryption e;
  const auto in = bytes(300);
  std::vector<char> first;
  std::vector<char> second;
  e.decrypt(in, first);
  e.decrypt(in, second);
  EXPECT_EQ(first, second);
}

// The 100-byte call uses block 0 and 36 bytes of block 1. The unused 28 bytes of block 1 are
// dropped, and the next call begins at block 2, which is whole[128].
TEST(Encryption, ABlockCallDiscardsTheRestOfItsLastKeystreamBlock) {
  Encryption e;
  const auto whole = keystream(e, 192);  // blocks 0, 1, 2
  std::vector<unsigned char> zeros(128, 0);
  std::vector<unsigned char> out(128);
  e.init();
  e.encrypt_block(zeros.data(), out.data(), 100);
  e.decrypt_block(zeros.data() + 100, out.data() + 100, 28);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], static_cast<unsigned char>(whole[i])) << i;
  // The 28-byte call starts block 2, not the unused tail of block 1.
  for (int i = 0; i < 28; ++i) ASSERT_EQ(out[100 + i], static_cast<unsigned char>(whole[128 + i])) << i;
  // The dropped tail of block 1 differs from block 2, so the previous check could not pass by
  // chance.
  EXPECT_NE(std::vector<unsigned char>(out.begin() + 100, out.end()),
            std::vector<unsigned char>(whole.begin() + 100, whole.begin() + 128));
}

TEST(Encryption, AnotherKeyGivesAnotherKeystream) {
  Encryption ours;
  // This constructor takes an explicit 32-byte key and nonce in place of the cipher setting.
  Encryption other(std::array<std::uint8_t, 32>{1, 2, 3}, 42);
  EXPECT_NE(keystream(ours, 64), keystream(other, 64));
}

}  // namespace
