/*
 * Issues and checks HS256 tokens, with the Base64url coding they are built on. IssueToken joins an
 * encoded header and payload and appends their HMAC; ReadToken walks the same path backwards,
 * checking shape, algorithm, signature, claims and expiry in that order. Both go through Sign, so
 * they agree on what the signature covers. BearerToken cuts the token text out of a header value
 * before it is read.
 */
#include "server/token.h"

#include <array>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Brannoc::Server {
namespace {

// A letter's position is its 6-bit value; the ranges in Base64UrlDecode must mirror this order.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::array<uint8_t, 32> Sign(const Key& key, std::string_view input) {
  std::array<uint8_t, 32> out{};
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, exactly the size of out.
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(input.data()), input.size(), out.data(),
       &length);
  return out;
}

// The JSON object a part decodes to; false for anything else.
bool DecodeJsonObject(std::string_view part, nlohmann::json& out) {
  std::string bytes;
  if (!Base64UrlDecode(part, bytes)) return false;
  // With exceptions off, bad JSON gives a discarded value, for which is_object is false, so broken
  // text and non-objects are refused alike.
  out = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  return out.is_object();
}

}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  // The exact unpadded length: 1 byte needs 2 letters, 2 need 3, 3 need 4, and a 32-byte signature
  // needs 43.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The uint8_t casts come first because char may be signed; a byte of 0x80 or more would
    // otherwise spread ones over the higher bits.
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One byte left fills two letters, the second padded with four zero bits: "M" (0x4D) splits into
  // 19 and 16, giving "TQ".
  if (bytes.size() - i == 1) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

bool Base64UrlDecode(std::string_view text, std::string& out) {
  out.clear();
  // A lone last letter carries 6 bits, too few for a byte, so no encoder produces this length.
  if (text.size() % 4 == 1) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  // The low count bits are still waiting for a full byte; older bits above them shift out
  // harmlessly. "TQ" gives "M" with 0000 left over, while "TR" leaves 0001 and is refused.
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return false;
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // The bits left over belong to no byte: they must be zero.
  return (bits & ((1u << count) - 1)) == 0;
}

std::string IssueToken(const Key& token_key, int64_t account_id, int64_t now_seconds) {
  // The ordered type keeps the claims in insertion order; plain json would sort them by name.
  nlohmann::ordered_json payload;
  // Written as a string because ReadToken refuses a numeric "sub".
  payload["sub"] = std::to_string(account_id);
  payload["iat"] = now_seconds;
  payload["exp"] = now_seconds + kTokenLifetimeSeconds;
  std::string input = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(payload.dump());
  const auto signature = Sign(token_key, input);
  return input + "." + Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

TokenCheck ReadToken(const Key& token_key, std::string_view token, int64_t now_seconds) {
  // Starts as MALFORMED, so each bare "return check" below reports that status.
  TokenCheck check;
  if (token.size() > kMaxTokenLength) return check;
  const std::size_t dot1 = token.find('.');
  if (dot1 == std::string_view::npos) return check;
  const std::size_t dot2 = token.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) return check;
  const std::string_view header = token.substr(0, dot1), payload = token.substr(dot1 + 1, dot2 - dot1 - 1), signature = token.substr(dot2 + 1);

  nlohmann::json header_json;
  if (!DecodeJsonObject(header, header_json)) return check;
  const auto alg = header_json.find("alg");
  // The is_string test must precede get_ref, which throws on a value of another type.
  if (alg == header_json.end() || !alg->is_string() || alg->get_ref<const std::string&>() != "HS256") {
    check.Status = TokenStatus::BAD_ALGORITHM;
    return check;
  }

  std::string given;
  if (!Base64UrlDecode(signature, given)) return check;
  // Signs the text as received, both encoded parts and the dot between them, so nothing depends on
  // how the JSON would be written again. The payload is not parsed until this signature matches.
  const auto expected = Sign(token_key, token.substr(0, dot2));
  // The length is public (every HS256 signature has 32 bytes); the bytes are compared in
  // constant time so that the time taken says nothing about how much of a forgery was right.
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0) {
    check.Status = TokenStatus::BAD_SIGNATURE;
    return check;
  }

  nlohmann::json payload_json;
  if (!DecodeJsonObject(payload, payload_json)) return check;
  const auto sub = payload_json.find("sub");
  const auto exp = payload_json.find("exp");
  if (sub == payload_json.end() || !sub->is_string() || exp == payload_json.end() || !exp->is_number_integer()) return check;
  const std::string& sub_text = sub->get_ref<const std::string&>();
  int64_t id = 0;
  // Eighteen digits stay below 10^18, so the sum in the loop cannot overflow int64_t. Refusing a
  // leading zero rules out both Id 0 and second spellings such as "007".
  if (sub_text.empty() || sub_text.size() > 18 || sub_text.front() == '0') return check;
  for (char c : sub_text) {
    if (c < '0' || c > '9') return check;
    id = id * 10 + (c - '0');
  }
  // A token issued at 1000 has "exp" 4600: it is still valid at 4599 and expired at 4600.
  if (now_seconds >= exp->get<int64_t>()) {
    check.Status = TokenStatus::EXPIRED;
    return check;
  }
  check.Status = TokenStatus::VALID;
  check.AccountId = id;
  return check;
}

std::string_view BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer";
  // Ensures at least one character after the scheme, so rest.front() below has something to read.
  if (authorization.size() <= kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if ((authorization[i] | 0x20) != kScheme[i]) return {};
  std::string_view rest = authorization.substr(kScheme.size());
  // Without this, "Bearerabc" would pass as the token "abc".
  if (rest.front() != ' ') return {};
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  // A view into the caller's text, valid no longer than that text; it is empty if nothing but
  // spaces followed the scheme.
  return rest;
}

std::string_view TokenStatusName(TokenStatus status) {
  switch (status) {
    case TokenStatus::VALID: return "valid";
    case TokenStatus::MALFORMED: return "malformed";
    case TokenStatus::BAD_ALGORITHM: return "bad algorithm";
    case TokenStatus::BAD_SIGNATURE: return "bad signature";
    case TokenStatus::EXPIRED: return "expired";
  }
  // Reached just for a value outside the enumerators. Leaving out a default case lets compilers
  // warn when a new status has no name here.
  return "?";
}

}  // namespace Brannoc::Server
