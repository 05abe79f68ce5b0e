#include "engine/ecrypt_salsa20.h"

#include <cstring>

#include "engine/model_cipher_setting.h"

namespace {

// Four blocks side by side, one per lane: the rounds run on all four at once in vector registers.
typedef u32 u32x4 __attribute__((vector_size(16)));

u32 load_le32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

void store_le32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

// Inlined with constant indices the sixteen state words stay in registers; as a call taking an
// array and indices, every step went through memory and the cipher ran at half the speed.
template <int c, class Word>
[[gnu::always_inline]] inline Word rotate_left(Word v) {
  return (v << c) | (v >> (32 - c));
}

template <class Word>
[[gnu::always_inline]] inline void quarter_round(Word& a, Word& b, Word& c, Word& d) {
  b ^= rotate_left<7>(a + d);
  c ^= rotate_left<9>(b + a);
  d ^= rotate_left<13>(c + b);
  a ^= rotate_left<18>(d + c);
}

template <class Word>
[[gnu::always_inline]] inline void salsa20_rounds(Word (&x)[16]) {
  for (int round = 20; round > 0; round -= 2) {
    quarter_round(x[0], x[4], x[8], x[12]);  // columns
    quarter_round(x[5], x[9], x[13], x[1]);
    quarter_round(x[10], x[14], x[2], x[6]);
    quarter_round(x[15], x[3], x[7], x[11]);
    quarter_round(x[0], x[1], x[2], x[3]);  // rows
    quarter_round(x[5], x[6], x[7], x[4]);
    quarter_round(x[10], x[11], x[8], x[9]);
    quarter_round(x[15], x[12], x[13], x[14]);
  }
}

void salsa20_block(u8 output[64], const u32 input[16]) {
  u32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = input[i];
  salsa20_rounds(x);
  for (int i = 0; i < 16; ++i) store_le32(output + 4 * i, x[i] + input[i]);
}

// The blocks at counters n, n + 1, n + 2 and n + 3 (words 8 and 9, carried as single steps would).
void salsa20_four_blocks(u8 output[256], const u32 input[16]) {
  u32x4 start[16];
  for (int i = 0; i < 16; ++i) start[i] = u32x4{input[i], input[i], input[i], input[i]};
  start[8] += u32x4{0, 1, 2, 3};
  // A lane whose low word wrapped carries into the high word (the lanes' wrap compares as -1).
  start[9] -= reinterpret_cast<u32x4>(start[8] < u32x4{input[8], input[8], input[8], input[8]});
  u32x4 x[16];
  for (int i = 0; i < 16; ++i) x[i] = start[i];
  salsa20_rounds(x);
  for (int i = 0; i < 16; ++i) {
    const u32x4 word = x[i] + start[i];
    for (int lane = 0; lane < 4; ++lane) store_le32(output + 64 * lane + 4 * i, word[lane]);
  }
}

void xor_bytes(u8* out, const u8* in, const u8* keystream, u32 n) {
  u32 i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t a, k;
    std::memcpy(&a, in + i, 8);
    std::memcpy(&k, keystream + i, 8);
    a ^= k;
    std::memcpy(out + i, &a, 8);
  }
  for (; i < n; ++i) out[i] = in[i] ^ keystream[i];
}

void advance_counter(u32 input[16], u32 blocks) {
  const u32 before = input[8];
  input[8] += blocks;
  if (input[8] < before) input[9] += 1;
}

// "expand 32-byte k" and "expand 16-byte k"; word 4 of each comes from the cipher setting.
constexpr u32 sigma[3] = {0x61707865, 0x3320646e, 0x79622d32};
constexpr u32 tau[3] = {0x61707865, 0x3120646e, 0x79622d36};

}  // namespace

namespace ukv {

void salsa20_keysetup(ECRYPT_ctx* ctx, const u8* key, u32 key_bits, u32 constant_word_4) {
  const u32* constants = sigma;
  const u8* second_half = key;
  if (key_bits == 256) {
    second_half = key + 16;
  } else {
    constants = tau;
  }
  for (int i = 0; i < 4; ++i) {
    ctx->input[1 + i] = load_le32(key + 4 * i);
    ctx->input[11 + i] = load_le32(second_half + 4 * i);
  }
  ctx->input[0] = constants[0];
  ctx->input[5] = constants[1];
  ctx->input[10] = constants[2];
  ctx->input[15] = constant_word_4;
}

}  // namespace ukv

void ECRYPT_keysetup(ECRYPT_ctx* ctx, const u8* key, u32 key_bits, u32 /*iv_bits*/) {
  ukv::salsa20_keysetup(ctx, key, key_bits, ukv::model_cipher_setting::constant_word_4);
}

void ECRYPT_ivsetup(ECRYPT_ctx* ctx, const u8* iv) {
  ctx->input[6] = load_le32(iv);
  ctx->input[7] = load_le32(iv + 4);
  ctx->input[8] = 0;
  ctx->input[9] = 0;
}

void ECRYPT_encrypt_bytes(ECRYPT_ctx* ctx, const u8* m, u8* c, u32 bytes) {
  u8 blocks[256];
  while (bytes >= 256) {
    salsa20_four_blocks(blocks, ctx->input);
    advance_counter(ctx->input, 4);
    xor_bytes(c, m, blocks, 256);
    bytes -= 256;
    m += 256;
    c += 256;
  }
  while (bytes > 0) {
    salsa20_block(blocks, ctx->input);
    advance_counter(ctx->input, 1);
    // A partial block discards the rest of its keystream: the next call starts a new block.
    const u32 n = bytes < 64 ? bytes : 64;
    xor_bytes(c, m, blocks, n);
    bytes -= n;
    m += n;
    c += n;
  }
}

void ECRYPT_decrypt_bytes(ECRYPT_ctx* ctx, const u8* c, u8* m, u32 bytes) { ECRYPT_encrypt_bytes(ctx, c, m, bytes); }
