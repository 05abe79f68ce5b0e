#include "engine/ecrypt_salsa20.h"

#include "engine/model_cipher_setting.h"

namespace {

constexpr u32 rotate_left(u32 v, int c) { return (v << c) | (v >> (32 - c)); }

u32 load_le32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

void store_le32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

void quarter_round(u32* x, int a, int b, int c, int d) {
  x[b] ^= rotate_left(x[a] + x[d], 7);
  x[c] ^= rotate_left(x[b] + x[a], 9);
  x[d] ^= rotate_left(x[c] + x[b], 13);
  x[a] ^= rotate_left(x[d] + x[c], 18);
}

void salsa20_block(u8 output[64], const u32 input[16]) {
  u32 x[16];
  for (int i = 0; i < 16; ++i) x[i] = input[i];
  for (int round = 20; round > 0; round -= 2) {
    quarter_round(x, 0, 4, 8, 12);  // columns
    quarter_round(x, 5, 9, 13, 1);
    quarter_round(x, 10, 14, 2, 6);
    quarter_round(x, 15, 3, 7, 11);
    quarter_round(x, 0, 1, 2, 3);  // rows
    quarter_round(x, 5, 6, 7, 4);
    quarter_round(x, 10, 11, 8, 9);
    quarter_round(x, 15, 12, 13, 14);
  }
  for (int i = 0; i < 16; ++i) store_le32(output + 4 * i, x[i] + input[i]);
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
  u8 block[64];
  while (bytes > 0) {
    salsa20_block(block, ctx->input);
    ctx->input[8] += 1;
    if (ctx->input[8] == 0) ctx->input[9] += 1;
    // A partial block discards the rest of its keystream: the next call starts a new block.
    const u32 n = bytes < 64 ? bytes : 64;
    for (u32 i = 0; i < n; ++i) c[i] = m[i] ^ block[i];
    bytes -= n;
    m += n;
    c += n;
  }
}

void ECRYPT_decrypt_bytes(ECRYPT_ctx* ctx, const u8* c, u8* m, u32 bytes) { ECRYPT_encrypt_bytes(ctx, c, m, bytes); }
