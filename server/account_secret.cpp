/*
 * Makes the text a new player is given and the keyed hash by which it is later checked. The hash
 * covers the hexadecimal text, not the raw bytes behind it, so the same lower-case digits must
 * come back.
 */
#include "server/account_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Brannoc::Server {

std::string NewAccountSecret() {
  uint8_t bytes[32];
  SecureRandom(bytes, sizeof bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t b : bytes) {
    // High half first: 0xA7 becomes "a7".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  // Unlike a plain memset on a buffer about to go out of scope, this wipe is not optimised away.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return out;
}

SecretHash HashAccountSecret(const Key& account_key, std::string_view secret) {
  SecretHash out{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), account_key.data(), static_cast<int>(account_key.size()), reinterpret_cast<const unsigned char*>(secret.data()),
            secret.size(), out.data(), &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  return out;
}

bool AccountSecretMatches(const Key& account_key, std::string_view secret, const SecretHash& stored) {
  const SecretHash given = HashAccountSecret(account_key, secret);
  return CRYPTO_memcmp(given.data(), stored.data(), given.size()) == 0;
}

}  // namespace Brannoc::Server
