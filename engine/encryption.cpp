/*
 * Wraps the Salsa20 routines with a fixed key and nonce. Whole-buffer calls restart the keystream
 * through init and pass the data in block_size pieces, while the block calls carry on from
 * wherever ctx stands. Enciphering and deciphering differ only in the routine handed to apply.
 */
#include "engine/encryption.h"

#include "engine/model_cipher_setting.h"

namespace {

std::array<std::uint8_t, 32> configured_key() {
  std::array<std::uint8_t, 32> key{};
  const auto& first = ukv::model_cipher_setting::key_piece_1;
  const auto& second = ukv::model_cipher_setting::key_piece_2;
  // The first 16 key bytes come from the first piece and the last 16 from the second.
  for (std::size_t i = 0; i < 16; ++i) {
    key[i] = first[i];
    key[16 + i] = second[i];
  }
  return key;
}

}  // namespace

Encryption::Encryption() : Encryption(configured_key(), ukv::model_cipher_setting::nonce) {}

Encryption::Encryption(const std::array<std::uint8_t, 32>& key_bytes, std::uint64_t nonce)
    : key(key_bytes.begin(), key_bytes.end()), iv(8) {
  // Lowest byte first, so ivsetup's little-endian reads put the nonce's low half in word 6 and its
  // high half in word 7.
  for (std::size_t i = 0; i < 8; ++i) iv[i] = static_cast<unsigned char>(nonce >> (8 * i));
}

int Encryption::init() {
  ECRYPT_keysetup(&ctx, key.data(), 256, 64);
  ECRYPT_ivsetup(&ctx, iv.data());
  return 0;
}

int Encryption::apply(const char* in, std::size_t size, char* out, Combine combine) {
  const auto n = static_cast<std::uint32_t>(size);
  const auto chunk = static_cast<std::uint32_t>(block_size);
  const std::uint32_t chunks = n / chunk;
  const std::uint32_t rest = n % chunk;
  // Each buffer restarts at keystream position 0. A partial block's keystream is discarded, so
  // splitting matches one call only while block_size is a multiple of 64, as 4096 is; 10000 bytes
  // become two 4096-byte pieces and one of 1808.
  init();
  const auto* source = reinterpret_cast<const u8*>(in);
  auto* target = reinterpret_cast<u8*>(out);
  for (std::uint32_t i = 0; i < chunks; ++i) {
    combine(&ctx, source, target, chunk);
    source += chunk;
    target += chunk;
  }
  if (rest != 0) combine(&ctx, source, target, rest);
  return 0;
}

int Encryption::encrypt(const std::vector<char>& in, std::vector<char>& out) {
  out.resize(in.size());
  return apply(in.data(), in.size(), out.data(), ECRYPT_encrypt_bytes);
}

int Encryption::decrypt(const std::vector<char>& in, std::vector<char>& out) {
  out.resize(in.size());
  return apply(in.data(), in.size(), out.data(), ECRYPT_decrypt_bytes);
}

int Encryption::decrypt(const char* in, std::size_t size, char* out) {
  return apply(in, size, out, ECRYPT_decrypt_bytes);
}

// No init here: the output depends on every call since the last init.
int Encryption::encrypt_block(unsigned char* in, unsigned char* out, unsigned int len) {
  ECRYPT_encrypt_bytes(&ctx, in, out, len);
  return 0;
}

int Encryption::decrypt_block(unsigned char* in, unsigned char* out, unsigned int len) {
  ECRYPT_decrypt_bytes(&ctx, in, out, len);
  return 0;
}
