#pragma once

#include <optional>
#include <string>
#include <string_view>

// The cipher of the stored event-log files. It is obfuscation, not secrecy: the key is the
// per-install id, which lives in the application's own user defaults beside the files, and the
// block function runs only 8 of TEA's 32 cycles. It keeps a casual reader of the documents
// folder from reading the logs as text; uploads carry the deciphered document.
//
// File form (kept so that stored files stay readable): a count byte 'A' + p, the data, p pad
// bytes; the first whole multiple of 16 bytes enciphered as 8-byte blocks in order, the rest
// stored as it is. Data is bytes held in a std::string; nullopt stands for no data.
class VEKEncryptUtil {
 public:
  // Whether the text can key the cipher: 16 characters or more once its hyphens are removed.
  static bool isUsableKey(std::string_view key);
  // The padded form; nullopt for no data.
  static std::optional<std::string> fillData(const std::optional<std::string>& data);
  // nullopt for no data or a key with fewer than 16 characters (hyphens aside).
  static std::optional<std::string> encryptData(const std::optional<std::string>& data, std::string_view key);
  // nullopt for no data, a short key, or data that cannot be a padded form (shorter than 16
  // bytes, count byte outside 'A' to 'P', or shorter than its count byte claims): the bytes
  // are never read beyond their end.
  static std::optional<std::string> decryptData(const std::optional<std::string>& data, std::string_view key);
};
