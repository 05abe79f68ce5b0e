// Salsa20/20 keystream in the eSTREAM reference interface. The fourth constant word of the
// state is the one of our model cipher setting, so the keystream differs from the published
// cipher unless that word is the published one.
#pragma once

#include <cstdint>

using u8 = std::uint8_t;
using u32 = std::uint32_t;

struct ECRYPT_ctx {
  u32 input[16];
};

// Words 0-5 and 10-15; a key length of exactly 256 bits selects the 32-byte key form.
void ECRYPT_keysetup(ECRYPT_ctx* ctx, const u8* key, u32 key_bits, u32 iv_bits);
// Words 6-7 from the nonce, block counter (words 8-9) reset to 0.
void ECRYPT_ivsetup(ECRYPT_ctx* ctx, const u8* iv);
void ECRYPT_encrypt_bytes(ECRYPT_ctx* ctx, const u8* m, u8* c, u32 bytes);
void ECRYPT_decrypt_bytes(ECRYPT_ctx* ctx, const u8* c, u8* m, u32 bytes);

namespace ukv {
// Key set-up with an explicit fourth constant word (ECRYPT_keysetup passes the configured one).
void salsa20_keysetup(ECRYPT_ctx* ctx, const u8* key, u32 key_bits, u32 constant_word_4);
}  // namespace ukv
