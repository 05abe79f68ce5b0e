// The model cipher: Salsa20/20 (with our fourth constant word) over the whole model container.
// Enciphering and deciphering are the same exclusive or with the keystream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecrypt_salsa20.h"

class Encryption {
 public:
  // Key and nonce of the build's model cipher setting.
  Encryption();
  // Another key and nonce (the fourth constant word stays the build's); the cipher tool and the
  // tests use it.
  Encryption(const std::array<std::uint8_t, 32>& key_bytes, std::uint64_t nonce);

  int init();
  // Whole buffers, each from keystream position 0.
  int encrypt(const std::vector<char>& in, std::vector<char>& out);
  int decrypt(const std::vector<char>& in, std::vector<char>& out);
  // The same into memory the caller provides (size bytes at out), so that nothing is copied or
  // cleared first.
  int decrypt(const char* in, std::size_t size, char* out);
  // Continue the running keystream from wherever ctx stands.
  int encrypt_block(unsigned char* in, unsigned char* out, unsigned int len);
  int decrypt_block(unsigned char* in, unsigned char* out, unsigned int len);

  std::vector<unsigned char> key;
  std::vector<unsigned char> iv;
  std::size_t block_size = 4096;
  ECRYPT_ctx ctx{};

 private:
  using Combine = void (*)(ECRYPT_ctx*, const u8*, u8*, u32);
  int apply(const char* in, std::size_t size, char* out, Combine combine);
};
