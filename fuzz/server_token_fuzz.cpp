// The server's token reader on arbitrary text, and on tokens signed with the right key around an
// arbitrary header and payload (the first byte picks which), so that the fuzzer reaches the JSON
// checks behind the signature. ReadToken never crashes; a token it accepts has a header whose
// "alg" is "HS256", a positive decimal "sub" that is the account it names and an "exp" after now,
// and no other key and no changed signature make it valid. Bearer header values and Base64url are
// read on the same input.
#include <openssl/hmac.h>

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/token.h"

namespace {

using namespace Brannoc::Server;

constexpr int64_t kNow = 1700000000;

Key MakeKey(uint8_t seed) {
  Key k{};
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<uint8_t>(seed * 31 + i);
  return k;
}

std::string Sign(const Key& key, std::string_view signingInput) {
  unsigned char mac[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size(), mac,
       &length);
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac), length));
}

void CheckAccepted(const Key& key, const std::string& token, const TokenCheck& check) {
  if (check.AccountId <= 0) std::abort();
  const std::size_t dot1 = token.find('.'), dot2 = token.find('.', dot1 + 1);
  std::string header, payload;
  if (!Base64UrlDecode(std::string_view(token).substr(0, dot1), header) ||
      !Base64UrlDecode(std::string_view(token).substr(dot1 + 1, dot2 - dot1 - 1), payload))
    std::abort();
  const auto h = nlohmann::json::parse(header, nullptr, false);
  const auto p = nlohmann::json::parse(payload, nullptr, false);
  if (!h.is_object() || !h.contains("alg") || h["alg"] != "HS256") std::abort();
  if (!p.is_object() || !p.contains("sub") || p["sub"] != std::to_string(check.AccountId)) std::abort();
  if (!p.contains("exp") || !p["exp"].is_number_integer() || p["exp"].get<int64_t>() <= kNow) std::abort();
  // Another key, or one changed letter of the signature, and it is no longer valid.
  if (ReadToken(MakeKey(2), token, kNow).Status == TokenStatus::VALID) std::abort();
  std::string changed = token;
  changed.back() = changed.back() == 'A' ? 'B' : 'A';
  if (ReadToken(key, changed, kNow).Status == TokenStatus::VALID) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Key key = MakeKey(1);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string token;
  if (data[0] & 1) {
    // header JSON, a NUL, payload JSON: signed as the server signs.
    const std::size_t nul = rest.find('\0');
    const std::string_view header = rest.substr(0, nul), payload = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    token = Base64UrlEncode(header) + "." + Base64UrlEncode(payload);
    token += "." + Sign(key, token);
  } else {
    token = std::string(rest);
  }
  const TokenCheck check = ReadToken(key, token, kNow);
  if (check.Status == TokenStatus::VALID) CheckAccepted(key, token, check);
  if (token.size() > kMaxTokenLength && check.Status != TokenStatus::MALFORMED) std::abort();

  // The Bearer header form: what it finds is the end of the value, without the spaces around it.
  const std::string_view bearer = BearerToken(rest);
  if (!bearer.empty()) {
    std::string_view trimmed = rest;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (!trimmed.ends_with(bearer) || bearer.front() == ' ' || bearer.back() == ' ') std::abort();
  }
  // Strict Base64url: what decodes encodes back to the same text.
  std::string decoded;
  if (Base64UrlDecode(rest, decoded) && Base64UrlEncode(decoded) != rest) std::abort();
  return 0;
}
