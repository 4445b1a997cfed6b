/*
 * Checks MD5 digest text and Base64 coding of byte vectors against published answers, then over
 * generated data for properties that fixed examples would miss. The Base64 half runs both
 * directions and also pins how malformed text is refused, down to the reported position and
 * wording.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/content/data/base64.h"
#include "game/content/data/md5_utils.h"

namespace {

using Brannoc::Base64;
using Brannoc::Base64Error;
using CommonTypes::Utils::Md5Utils;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Md5UtilsTest, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, digest] : cases) EXPECT_EQ(Md5Utils::GetMD5String(Bytes(input)), digest) << input;
}

// Hashes inputs of 0 to 299 bytes, since each byte is added after the digest is taken. That
// crosses several 64-byte block boundaries, as well as the lengths where MD5 padding spills into
// an extra block.
TEST(Md5UtilsTest, DigestIsAlwaysThirtyTwoLowerCaseHexDigits) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 300; ++i) {
    const std::string digest = Md5Utils::GetMD5String(bytes);
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    // The cast keeps the low eight bits: i = 37 gives 259, stored as 3.
    bytes.push_back(static_cast<uint8_t>(i * 7));
  }
}

TEST(Base64Test, Rfc4648TestVectors) {
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64::Encode(Bytes(plain)), encoded);
    EXPECT_EQ(Base64::Decode(encoded), Bytes(plain)) << encoded;
  }
}

TEST(Base64Test, EveryByteValueRoundTrips) {
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  // The lengths are 0, 37, 74 and so on up to 222. As 37 leaves 1 when divided by 3, they cycle
  // through the three padding cases.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::vector<uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(Base64::Decode(Base64::Encode(part)), part);
  }
  // Reaches the last two symbols of the alphabet: the bits split into 111110, 111111 and 111100,
  // that is 62, 63 and 60, or "+", "/" and "8", plus one padding sign.
  EXPECT_EQ(Base64::Encode(std::vector<uint8_t>{0xFB, 0xFF}), "+/8=");
}

// Position is the zero-based offset of the offending character, except for a bad length, where it
// is the text's length. Length is judged first, so "Zg==\n" reports 5 and not its newline. In
// "Zh==" the h stands for 100001, whose low four bits belong to no byte and must be zero.
TEST(Base64Test, DecodingRejectsAnythingButCanonicalText) {
  const struct {
    const char* text;
    std::size_t position;
    const char* problem;
  } cases[] = {
      {"Zg=", 3, "not a multiple of 4"},
      {"Zg==\n", 5, "not a multiple of 4"},
      {" Zg=", 0, "not in the alphabet"},
      {"Zh==", 1, "unused bits"},
      {"Zm9=", 2, "unused bits"},
      {"Z===", 1, "padding before the end"},
      {"====", 0, "padding before the end"},
      {"Zg==Zm8=", 2, "padding before the end"},
      {"Zm9v-_==", 4, "not in the alphabet"},
      {"Zm\x80v", 2, "not in the alphabet"},
      {"Zm=v", 2, "padding before the end"},
  };
  for (const auto& c : cases) {
    try {
      (void)Base64::Decode(c.text);
      ADD_FAILURE() << "decoded " << c.text;
    } catch (const Base64Error& e) {
      EXPECT_EQ(e.Position(), c.position) << c.text << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

}  // namespace
