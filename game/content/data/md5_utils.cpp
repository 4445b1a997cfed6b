/*
 * Hashes a byte span in one OpenSSL call and spells the 16 digest bytes as hexadecimal text,
 * throwing when the digest cannot be made.
 */
#include "game/content/data/md5_utils.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace CommonTypes::Utils {

std::string Md5Utils::GetMD5String(std::span<const uint8_t> input) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
    throw std::runtime_error("MD5 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(32, '0');
  for (unsigned int i = 0; i < 16; ++i) {
    // High half first: 0xA7 at i = 1 puts 'a' at text[2] and '7' at text[3].
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace CommonTypes::Utils
