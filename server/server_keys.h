// ServerKeys: the server's secret keys, from the --secret-file.
//
//   ServerKeys keys = ServerKeys::LoadOrCreate("/var/lib/brannoc/secret.key");
//   std::string token = IssueToken(keys.TokenKey, id, now);
//
// The file holds 32 random bytes and nothing else. When it does not exist it is made with mode
// 0600 (only the server's user can read it). Two keys are derived from it, one to sign tokens and
// one to hash account secrets, so that neither use can be turned against the other. Servers that
// share a database must share this file: with another file, their tokens and their account checks
// disagree. The key bytes are never written anywhere else, and no message names them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

namespace Brannoc::Server {

using Key = std::array<uint8_t, 32>;

class KeyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerKeys {
  Key TokenKey{};    // HMAC-SHA256 key of the tokens' signatures
  Key AccountKey{};  // HMAC-SHA256 key of the stored account secret hashes

  // Reads the key file, or makes it (0600, 32 bytes from the system's secure random source) when
  // it does not exist. created, when given, tells which happened. Throws KeyFileError when the
  // file cannot be read or made, or does not hold exactly 32 bytes.
  static ServerKeys LoadOrCreate(const std::filesystem::path& file, bool* created = nullptr);
  // The keys derived from a 32-byte master key (for tests).
  static ServerKeys FromMaster(const Key& master);
};

// Fills out with bytes from the secure random source; throws std::runtime_error when it fails.
void SecureRandom(uint8_t* out, std::size_t size);

}  // namespace Brannoc::Server
