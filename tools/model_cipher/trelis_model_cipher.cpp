// Enciphers (or deciphers: the operation is its own inverse) a model container with the build's
// model cipher setting, so the engine can decipher it.
//
//   trelis_model_cipher INPUT OUTPUT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "engine/encryption.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::vector<char> plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (plain.size() > std::numeric_limits<std::uint32_t>::max()) {
    std::fprintf(stderr, "%s is too large for the model cipher (4 GiB at most)\n", argv[1]);
    return 1;
  }
  std::vector<char> enciphered;
  Encryption().encrypt(plain, enciphered);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(enciphered.data(), static_cast<std::streamsize>(enciphered.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
