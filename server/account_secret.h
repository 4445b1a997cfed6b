// Account secrets: the password UserProfile/Create hands out, and the hash the storage keeps.
//
//   std::string secret = NewAccountSecret();                  // give to the player once
//   SecretHash stored = HashAccountSecret(keys.AccountKey, secret);
//   bool ok = AccountSecretMatches(keys.AccountKey, typed, stored);
//
// The secret is 256 bits from the secure random source, written as 64 hexadecimal digits. The
// storage keeps only HMAC-SHA256(account key, secret). A slow password hash (bcrypt, scrypt,
// Argon2) exists to make guessing a low-entropy human password expensive; a 256-bit random secret
// cannot be guessed at any speed, so the slow hash would only cost every token request time. The
// key makes a stolen database useless without the server's key file as well.
#pragma once

#include <string>
#include <string_view>

#include "server/server_keys.h"
#include "server/storage.h"

namespace Brannoc::Server {

std::string NewAccountSecret();
SecretHash HashAccountSecret(const Key& account_key, std::string_view secret);
// Compares the hashes in constant time (no early exit on the first differing byte).
bool AccountSecretMatches(const Key& account_key, std::string_view secret, const SecretHash& stored);

}  // namespace Brannoc::Server
