// Tokens: the reader refuses every token that is not ours, current and HS256; the key file is made
// 0600 with 32 bytes and read back; account secrets match only themselves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "server/account_secret.h"
#include "server/token.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;

const Key kKey{7, 7, 7};

// The good token is issued and read at the same second, 1000. The cases also fix the order of the
// checks: a foreign algorithm is reported before the signature is judged, even when the signature
// is empty.
TEST(TokenTest, ReaderSaysWhyATokenIsRefused) {
  const std::string good = IssueToken(kKey, 42, 1000);
  // Cuts out the i-th dot-separated part. In "h.p.s", part(1) starts at 2 and ends before the dot
  // at 3. For the last part find gives npos, and substr clips the huge length to the end of the
  // string.
  const auto part = [&](int i) {
    std::size_t start = 0;
    for (int k = 0; k < i; ++k) start = good.find('.', start) + 1;
    return good.substr(start, good.find('.', start) - start);
  };
  const std::string header = part(0), payload = part(1), signature = part(2);
  // A 32-byte signature encodes to 43 characters, so one more still decodes, to 33 bytes, and
  // fails as a signature and not as malformed text. The last case was issued 3600 seconds before
  // the reading time: a token of exactly that age is already expired.
  struct Case {
    std::string token;
    TokenStatus status;
  } cases[] = {
      {good, TokenStatus::VALID},
      {"", TokenStatus::MALFORMED},
      {header + "." + payload, TokenStatus::MALFORMED},
      {good + ".", TokenStatus::MALFORMED},
      {header + "=." + payload + "." + signature, TokenStatus::MALFORMED},
      {header + "." + payload + "." + signature + "A", TokenStatus::BAD_SIGNATURE},  // 33 bytes
      {std::string(kMaxTokenLength + 1, 'a'), TokenStatus::MALFORMED},
      {Base64UrlEncode(R"({"alg":"none"})") + "." + payload + ".", TokenStatus::BAD_ALGORITHM},
      {Base64UrlEncode(R"({"alg":"none"})") + "." + payload + "." + signature, TokenStatus::BAD_ALGORITHM},
      {Base64UrlEncode(R"({"alg":"RS256"})") + "." + payload + "." + signature, TokenStatus::BAD_ALGORITHM},
      {Base64UrlEncode(R"({"typ":"JWT"})") + "." + payload + "." + signature, TokenStatus::BAD_ALGORITHM},
      {Base64UrlEncode(R"({"alg":["HS256"]})") + "." + payload + "." + signature, TokenStatus::BAD_ALGORITHM},
      {Base64UrlEncode(R"({"alg":"HS256"})") + "." + payload + "." + signature, TokenStatus::BAD_SIGNATURE},  // header changed
      {header + "." + Base64UrlEncode(R"({"sub":"43","iat":1000,"exp":4600})") + "." + signature, TokenStatus::BAD_SIGNATURE},
      {header + "." + payload + "." + (signature[0] == 'A' ? 'B' : 'A') + signature.substr(1), TokenStatus::BAD_SIGNATURE},
      {IssueToken(Key{8}, 42, 1000), TokenStatus::BAD_SIGNATURE},
      {IssueToken(kKey, 42, 1000 - 3600), TokenStatus::EXPIRED},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadToken(kKey, c.token, 1000).Status, c.status) << c.token;
  EXPECT_EQ(ReadToken(kKey, good, 1000).AccountId, 42);
}

// The signatures here are right, so MALFORMED can only come from the payload check: sub must be a
// string of digits without sign or leading zero, exp a number, and both must be present in an
// object.
TEST(TokenTest, PayloadsWeWouldNeverSignAreMalformedEvenWhenSigned) {
  auto sign = [](const std::string& payload) {
    // A token signed with our key but with a payload of another shape.
    const std::string input = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64UrlEncode(payload);
    const std::string token = IssueToken(kKey, 1, 0);
    (void)token;
    unsigned char mac[32];
    unsigned int n = 0;
    // The MAC covers the two encoded parts with the dot between them, not the raw JSON.
    HMAC(EVP_sha256(), kKey.data(), 32, reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &n);
    return input + "." + Base64UrlEncode(std::string(reinterpret_cast<char*>(mac), n));
  };
  for (const char* payload : {R"({"sub":42,"exp":9999})", R"({"sub":"042","exp":9999})", R"({"sub":"-1","exp":9999})", R"({"sub":"","exp":9999})",
                              R"({"sub":"42"})", R"({"sub":"42","exp":"9999"})", R"([1,2])", "not json"})
    EXPECT_EQ(ReadToken(kKey, sign(payload), 1000).Status, TokenStatus::MALFORMED) << payload;
  // The control case: the same helper with a well-formed payload passes, so its signing does not
  // cause the refusals above. The payload has no iat, so the reader does not insist on one.
  EXPECT_EQ(ReadToken(kKey, sign(R"({"sub":"42","exp":9999})"), 1000).Status, TokenStatus::VALID);
}

TEST(TokenTest, Base64UrlIsStrict) {
  std::string out;
  // The bits 11111011 11111111 split into 62, 63 and 60, the last group filled up with two zero
  // bits: "-", "_" and "8". A final "9" is 61, which sets one of those filler bits.
  EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
  EXPECT_TRUE(Base64UrlDecode("-_8", out));
  EXPECT_EQ(out, "\xfb\xff");
  EXPECT_FALSE(Base64UrlDecode("-_9", out));  // unused bits set
  EXPECT_FALSE(Base64UrlDecode("-_8=", out));
  EXPECT_FALSE(Base64UrlDecode("+/8", out));
  // One character holds six bits, too few for a byte.
  EXPECT_FALSE(Base64UrlDecode("A", out));
}

TEST(TokenTest, BearerTokenReadsTheSchemeInAnyCase) {
  EXPECT_EQ(BearerToken("Bearer abc"), "abc");
  EXPECT_EQ(BearerToken("bearer   abc "), "abc");
  EXPECT_EQ(BearerToken("Bearerabc"), "");
  EXPECT_EQ(BearerToken("Basic abc"), "");
  EXPECT_EQ(BearerToken("Bearer "), "");
}

TEST(ServerKeysTest, AMissingKeyFileIsMade0600With32BytesAndReadBack) {
  Brannoc::Server::Testing::TempFolder temp;
  const auto file = temp.Path() / "secret.key";
  bool created = false;
  const ServerKeys made = ServerKeys::LoadOrCreate(file, &created);
  EXPECT_TRUE(created);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // The flag still holds true from the first call, so this also checks that loading an existing
  // file sets it to false.
  const ServerKeys read = ServerKeys::LoadOrCreate(file, &created);
  EXPECT_FALSE(created);
  EXPECT_EQ(read.TokenKey, made.TokenKey);
  EXPECT_EQ(read.AccountKey, made.AccountKey);
  // One 32-byte file yields both keys, which must not be equal.
  EXPECT_NE(made.TokenKey, made.AccountKey);
  // A file of another size is refused, never padded or cut.
  Brannoc::Server::Testing::WriteText(file, std::string(31, 'k'));
  EXPECT_THROW(ServerKeys::LoadOrCreate(file), KeyFileError);
  Brannoc::Server::Testing::WriteText(file, std::string(33, 'k'));
  EXPECT_THROW(ServerKeys::LoadOrCreate(file), KeyFileError);
}

TEST(AccountSecretTest, SecretsAreRandomAndMatchOnlyThemselves) {
  const Key key{1};
  const std::string a = NewAccountSecret(), b = NewAccountSecret();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // The hash depends on the key as well as the secret, so the right secret under another key must
  // not match.
  const SecretHash stored = HashAccountSecret(key, a);
  EXPECT_TRUE(AccountSecretMatches(key, a, stored));
  EXPECT_FALSE(AccountSecretMatches(key, b, stored));
  EXPECT_FALSE(AccountSecretMatches(key, a.substr(0, 63), stored));
  EXPECT_FALSE(AccountSecretMatches(Key{2}, a, stored));
}

}  // namespace
