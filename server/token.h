// Tokens: the JSON Web Tokens (RFC 7519) UserProfile/GetToken hands out and the calls that change
// an account check.
//
//   std::string token = IssueToken(keys.TokenKey, id, now_seconds);
//   TokenCheck check = ReadToken(keys.TokenKey, bearer_text, now_seconds);
//   if (check.Status == TokenStatus::VALID) { /* check.AccountId */ }
//
// A token is header.payload.signature in Base64url without padding: the header
// {"alg":"HS256","typ":"JWT"}, the payload {"sub":"<Id>","iat":<now>,"exp":<now + 3600>} and
// HMAC-SHA256 of "header.payload". The reader accepts HS256 only: "none" and every other algorithm
// are refused whatever the signature says, since a token that picks its own algorithm lets anyone
// sign. It compares the signature in constant time and refuses an expired token. It never throws:
// ReadToken is what the fuzz target calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/server_keys.h"

namespace Brannoc::Server {

inline constexpr int64_t kTokenLifetimeSeconds = 3600;
// Longer texts are refused before any decoding (ours are about 150 characters).
inline constexpr std::size_t kMaxTokenLength = 1024;

enum class TokenStatus {
  VALID,
  MALFORMED,     // not three Base64url parts, or the JSON is not what a token holds
  BAD_ALGORITHM,  // "alg" is not "HS256" (this includes "none")
  BAD_SIGNATURE,  // signed with another key, or the header or payload changed after signing
  EXPIRED,       // now is at or past "exp"
};

struct TokenCheck {
  TokenStatus Status = TokenStatus::MALFORMED;
  int64_t AccountId = 0;  // "sub", when Status is VALID
};

std::string IssueToken(const Key& token_key, int64_t account_id, int64_t now_seconds);
TokenCheck ReadToken(const Key& token_key, std::string_view token, int64_t now_seconds);

// The token of an "Authorization" header value "Bearer <token>" (the scheme in any letter case,
// one or more spaces); empty when the value is not of that form.
std::string_view BearerToken(std::string_view authorization);

// The words the log uses for a status ("valid", "malformed", ...).
std::string_view TokenStatusName(TokenStatus status);

// Base64url without padding (RFC 4648 section 5). Decoding is strict: only the 64 letters, no
// padding, and the unused bits of the last letter zero, so one text means one byte string.
std::string Base64UrlEncode(std::string_view bytes);
bool Base64UrlDecode(std::string_view text, std::string& out);

}  // namespace Brannoc::Server
