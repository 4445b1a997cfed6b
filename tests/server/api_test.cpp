// Every call of the API answered at handler level, exactly as the game reads it, and the bad input
// that must be refused without changing anything.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/md5.h>


#include <nlohmann/json.hpp>

#include "server/token.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;
using Brannoc::Server::Testing::ApiFixture;
using Brannoc::Server::Testing::ReadText;

// Standard Base64 and MD5 straight from OpenSSL, not through the settings library.
std::string OpenSslBase64(const std::string& bytes) {
  // Base64 writes four characters for every three bytes begun, and EVP_EncodeBlock adds a closing
  // NUL, which is the extra 1. For 20 bytes that is 4 * (22 / 3) + 1 = 29.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL, so 29 becomes 28 here. Without this the string would
  // carry a trailing '\0' and no comparison with a response body would hold.
  out.resize(static_cast<std::size_t>(n));
  return out;
}
std::string OpenSslMd5(const std::string& bytes) {
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  char hex[33];
  // Each call writes two digits and a NUL, and the next pair overwrites that NUL. The last one
  // lands in hex[32], which is why the buffer has 33 bytes while the result takes 32.
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return std::string(hex, 32);
}

// {"Id":<id>,"Password":"<64 lower-case hexadecimal digits>"}, exactly.
bool IsAuthData(const std::string& body, int64_t id) {
  const std::string head = R"({"Id":)" + std::to_string(id) + R"(,"Password":")";
  // The 2 is the closing quote and brace. For a one-digit id the head is 20 characters, so the
  // whole body must be 86. Checking the exact length first means the head and the ending cannot
  // overlap, and the 64 characters read below are all there.
  if (body.size() != head.size() + 64 + 2 || !body.starts_with(head) || !body.ends_with("\"}")) return false;
  for (char c : body.substr(head.size(), 64))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// What a player holds after signing up: the Id and Password from Create, and the Token that
// GetToken gave for them.
struct Account {
  int64_t Id;
  std::string Password;
  std::string Token;
};

class ApiTest : public ::testing::Test, public ApiFixture {
 protected:
  // Signs up and logs in through the API itself. The checks are EXPECT because a fatal ASSERT
  // cannot be used in a function that returns a value; after a failed Create the parsing below
  // still runs on whatever body came back.
  Account NewAccount() {
    const Response created = Post("/api/UserProfile/Create");
    EXPECT_EQ(created.Status, 200);
    const auto json = nlohmann::json::parse(*created.Body);
    Account a{json.at("Id").get<int64_t>(), json.at("Password").get<std::string>(), {}};
    // The answer to Create is posted back unchanged, so this also checks that GetToken accepts the
    // very text Create hands out.
    const Response token = Post("/api/UserProfile/GetToken", *created.Body);
    EXPECT_EQ(token.Status, 200);
    a.Token = *token.Body;
    return a;
  }
  // The table as raw text, so that comparisons also cover the order of the fields and the absence
  // of spaces.
  std::string Table() { return *Get("/api/HighScore").Body; }
};

TEST_F(ApiTest, VersionIsTheConfiguredNumberAsDecimalText) {
  const Response r = Get("/api/admin/Settings/Version");
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(*r.Body, "7");
}

TEST_F(ApiTest, CreateAnswersAuthDataWithoutSpacesAndStoresOnlyAHash) {
  const Response first = Post("/api/UserProfile/Create");
  const Response second = Post("/api/UserProfile/Create");
  ASSERT_EQ(first.Status, 200);
  // Ids count from 1 in the fresh storage each test gets. Other tests rely on this when they
  // expect "Player_1" or look for an account 3.
  EXPECT_TRUE(IsAuthData(*first.Body, 1)) << *first.Body;
  EXPECT_TRUE(IsAuthData(*second.Body, 2)) << *second.Body;
  // With a one-digit id the password starts at character 20, so this compares the passwords and
  // not the ids, which differ anyway.
  EXPECT_NE(first.Body->substr(20), second.Body->substr(20));
  // The secret is nowhere in the database files (on PostgreSQL: its rows), in any form the server
  // handles it.
  const std::string password = nlohmann::json::parse(*first.Body).at("Password");
  std::string files;
  if (database.IsPostgres()) files = database.QueryText("SELECT string_agg(a::text, ' ') FROM accounts a");
  // The prefix match also takes in side files that the database keeps next to server.db under a
  // longer name, where fresh writes may still be.
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    if (entry.path().filename().string().starts_with("server.db")) files += ReadText(entry.path());
  // Searching an empty text would find no password and pass for nothing.
  EXPECT_FALSE(files.empty());
  EXPECT_EQ(files.find(password), std::string::npos);
  // Half a check is not enough: a shortened password in storage would escape the search for all 64
  // digits, but not the one for the first 16.
  EXPECT_EQ(files.find(password.substr(0, 16)), std::string::npos);
}

TEST_F(ApiTest, GetTokenAnswersAnHs256TokenForTheAccountValidForOneHour) {
  const Account a = NewAccount();
  // The fixture's clock counts microseconds and tokens count whole seconds, hence the division.
  const TokenCheck check = ReadToken(Keys.TokenKey, a.Token, NowMicros / 1000000);
  EXPECT_EQ(check.Status, TokenStatus::VALID);
  EXPECT_EQ(check.AccountId, a.Id);
  std::string header, payload;
  ASSERT_TRUE(Base64UrlDecode(a.Token.substr(0, a.Token.find('.')), header));
  // A token is header.payload.signature. The payload runs from just after the first dot up to this
  // second one, so its length is the distance between the dots less one.
  const std::size_t second = a.Token.find('.', a.Token.find('.') + 1);
  ASSERT_TRUE(Base64UrlDecode(a.Token.substr(a.Token.find('.') + 1, second - a.Token.find('.') - 1), payload));
  EXPECT_EQ(header, R"({"alg":"HS256","typ":"JWT"})");
  EXPECT_EQ(payload, R"({"sub":")" + std::to_string(a.Id) + R"(","iat":1700000000,"exp":1700003600})");
  // The end is exclusive: the token issued at 1700000000 still holds at 3599 seconds and has
  // expired at exactly 3600.
  EXPECT_EQ(ReadToken(Keys.TokenKey, a.Token, 1700003599).Status, TokenStatus::VALID);
  EXPECT_EQ(ReadToken(Keys.TokenKey, a.Token, 1700003600).Status, TokenStatus::EXPIRED);
}

TEST_F(ApiTest, GetTokenRefusesWrongCredentialsWithOneAnswer) {
  const Account a = NewAccount();
  // Both bodies have the right shape, so they get as far as the credentials and earn 401, not the
  // 400 of a malformed request. The equal answers keep a caller from learning which ids exist.
  const std::string wrong_secret = R"({"Id":)" + std::to_string(a.Id) + R"(,"Password":")" + std::string(64, '0') + R"("})";
  const std::string unknown_id = R"({"Id":999,"Password":")" + a.Password + R"("})";
  const Response wrong = Post("/api/UserProfile/GetToken", wrong_secret);
  const Response unknown = Post("/api/UserProfile/GetToken", unknown_id);
  EXPECT_EQ(wrong.Status, 401);
  EXPECT_EQ(unknown.Status, 401);
  EXPECT_EQ(*wrong.Body, *unknown.Body);
}

TEST_F(ApiTest, SetNameDecodesOneSegmentAndKeeps24Characters) {
  const Account a = NewAccount();
  // The name is read back through the high-score rows, so the account is given a score first.
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/5", a.Token).Status, 200);
  struct Case {
    std::string segment, kept;
  } cases[] = {
      {"A%20B%2FC", "A B/C"},
      {"%D0%98%D0%B3%D1%80%D0%BE%D0%BA", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA"},  // Cyrillic, 5 characters
      {std::string(30, 'x'), std::string(24, 'x')},
      // 25 two-byte characters: cut after 24 characters (48 bytes), not 24 bytes.
      {[] { std::string s; for (int i = 0; i < 25; ++i) s += "%D1%8F"; return s; }(),
       [] { std::string s; for (int i = 0; i < 24; ++i) s += "\xD1\x8F"; return s; }()},
      {"Player%2B1%3F", "Player+1?"},
  };
  // The cases run on one account, each renaming it again. A name that was not stored would show up
  // as the previous case's name.
  for (const Case& c : cases) {
    const Response r = Get("/api/UserProfile/SetName/" + c.segment, a.Token);
    EXPECT_EQ(r.Status, 200) << c.segment;
    EXPECT_EQ(Storage.TopScores(1).at(0).Name, c.kept) << c.segment;
  }
}

TEST_F(ApiTest, NewAccountsAreNamedAsTheGameNamesThem) {
  const Account a = NewAccount();
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/5", a.Token).Status, 200);
  EXPECT_EQ(Table(), R"([{"Id":1,"Name":"Player_1","Score":5}])");
}

TEST_F(ApiTest, SetHighScoreKeepsTheBestOfOldAndNew) {
  const Account a = NewAccount();
  // The scores go to one account in this order, so each kept value depends on those before it: 30
  // after 50 leaves 50, and 0 after 80 leaves 80. The last is the largest score accepted; one more
  // is refused in BadScoresAreRefused.
  for (const auto& [sent, kept] : {std::pair{"50", 50}, {"30", 50}, {"80", 80}, {"0", 80}, {"2147483647", 2147483647}}) {
    EXPECT_EQ(Get(std::string("/api/UserProfile/SetHighScore/") + sent, a.Token).Status, 200);
    EXPECT_EQ(Storage.TopScores(1).at(0).Score, kept) << sent;
  }
}

TEST_F(ApiTest, HighScoreIsBestFirstTiesByWhoReachedTheScoreFirst) {
  const Account a = NewAccount(), b = NewAccount(), c = NewAccount();
  // The clock must move between b's 100 and a's 100, because the tie is settled by time. b comes
  // first although its id, 2, is the higher one.
  NowMicros += 1000;
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/100", b.Token).Status, 200);
  NowMicros += 1000;
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/100", a.Token).Status, 200);
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/40", c.Token).Status, 200);
  EXPECT_EQ(Table(), R"([{"Id":2,"Name":"Player_2","Score":100},{"Id":1,"Name":"Player_1","Score":100},{"Id":3,"Name":"Player_3","Score":40}])");
  // Sending the same score again later does not move b behind a.
  NowMicros += 1000;
  // Only reaching a higher score renews the time that settles ties, so a resend leaves b's earlier
  // time in place.
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/100", b.Token).Status, 200);
  EXPECT_EQ(Storage.TopScores(1).at(0).Id, 2);
  // The table is read again after each write: c's name and score show at once.
  ASSERT_EQ(Get("/api/UserProfile/SetName/Zed", c.Token).Status, 200);
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/300", c.Token).Status, 200);
  // 38 characters cover c's whole row and the start of the next, enough to show that c leads and
  // that other rows follow.
  EXPECT_EQ(Table().substr(0, 38), R"([{"Id":3,"Name":"Zed","Score":300},{"I)");
  const Response r = Get("/api/HighScore");
  EXPECT_EQ(r.ContentType, "application/json; charset=utf-8");
}

TEST_F(ApiTest, HighScoreHoldsTheBest100Rows) {
  // The scores 0 to 100 make 101 rows, one too many, so the row with 0 drops out and the last one
  // kept has 1. Writing to the storage directly spares a login for each account.
  for (int i = 0; i < 101; ++i) {
    const int64_t id = Storage.CreateAccount({});
    Storage.SetHighScore(id, i, NowMicros);
  }
  const auto rows = nlohmann::json::parse(Table());
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows.front().at("Score"), 100);
  EXPECT_EQ(rows.back().at("Score"), 1);
  EXPECT_EQ(*Get("/api/HighScore").Body, Table());
}

TEST_F(ApiTest, EmptyTableIsAnEmptyArray) { EXPECT_EQ(Table(), "[]"); }

TEST_F(ApiTest, SettingsDigestListsAreTheIndexEntries) {
  // The expected lists are built from the index file in the order it has them, so a change to the
  // content needs no change here.
  const auto index = nlohmann::ordered_json::parse(ReadText(content / "ResourcesSettingsInfo.json"));
  const Response general = Get("/api/GameSettings/");
  EXPECT_EQ(general.Status, 200);
  EXPECT_EQ(*general.Body, R"([{"name":"GeneralSettings","md5":")" + index["GeneralSettings"]["md5"].get<std::string>() + R"("}])");
  // The server's list is compared with the index above; this ties the index to the actual bytes,
  // since a stale digest would otherwise agree with itself.
  EXPECT_EQ(index["GeneralSettings"]["md5"], OpenSslMd5(ReadText(content / "GeneralSettings.bytes")));
  std::string packs = "[";
  for (const auto& meta : index["LevelSettings"]) {
    // The text starts as "[", so a length above 1 means an entry is already there and a comma is
    // due.
    if (packs.size() > 1) packs += ",";
    packs += R"({"name":")" + meta["name"].get<std::string>() + R"(","md5":")" + meta["md5"].get<std::string>() + R"(","Num":)" +
             std::to_string(meta["Num"].get<int>()) + "}";
  }
  packs += "]";
  EXPECT_EQ(*Get("/api/LevelPack/").Body, packs);
}

TEST_F(ApiTest, SettingsFilesAreTheBase64OfTheirBytes) {
  EXPECT_EQ(*Get("/api/GameSettings/GeneralSettings").Body, OpenSslBase64(ReadText(content / "GeneralSettings.bytes")));
  EXPECT_EQ(*Get("/api/LevelPack/0").Body, OpenSslBase64(ReadText(content / "LevelPack_0.bytes")));
  EXPECT_EQ(*Get("/api/Locale/en").Body, OpenSslBase64(ReadText(content / "Locale_en.bytes")));
  EXPECT_EQ(*Get("/api/Locale/ru").Body, OpenSslBase64(ReadText(content / "Locale_ru.bytes")));
  // The digest is of the file's raw bytes, not of the Base64 text that the locale call answers
  // with.
  EXPECT_EQ(*Get("/api/Locale/hash/en").Body, OpenSslMd5(ReadText(content / "Locale_en.bytes")));
  EXPECT_EQ(Get("/api/Locale/hash/en").Status, 200);
}

TEST_F(ApiTest, BundlesAreServedByPlatformAndName) {
  for (const std::string prefix : {"/AssetBundles/", "/api/AssetBundles/"}) {
    const Response get = Get(prefix + "Android/general");
    EXPECT_EQ(get.Status, 200);
    EXPECT_EQ(*get.Body, "general bundle bytes");
    EXPECT_EQ(*Get(prefix + "Android/general.manifest").Body, "ManifestFileVersion: 0\n");
    EXPECT_EQ(*Get(prefix + "iOS/general").Body, "ios bytes");
    const Response head = Api.Handle({.Method = "HEAD", .Target = prefix + "Android/general", .Authorization = "", .SettingsVersion = "", .Body = ""});
    EXPECT_EQ(head.Status, 200);
    // 20 is the length of "general bundle bytes", so the handler gives HEAD the same body as GET.
    EXPECT_EQ(head.Body->size(), 20u);  // the transport sends its size as Content-Length, not the bytes
    EXPECT_EQ(Get(prefix + "Android/missing").Status, 404);
  }
}

TEST_F(ApiTest, UnknownPathsAre404AndOtherMethods405) {
  EXPECT_EQ(Get("/api/Nothing").Status, 404);
  EXPECT_EQ(Get("/HighScore").Status, 404);
  // A trailing slash makes another path here, whereas the digest lists above are asked for with
  // one.
  EXPECT_EQ(Get("/api/HighScore/").Status, 404);
  EXPECT_EQ(Get("/api/UserProfile/Create").Status, 405);
  const Response r = Post("/api/HighScore");
  EXPECT_EQ(r.Status, 405);
  ASSERT_EQ(r.Headers.size(), 1u);
  EXPECT_EQ(r.Headers[0], (std::pair<std::string, std::string>{"Allow", "GET, HEAD"}));
  EXPECT_EQ(Get("/api/HighScore?x=1").Status, 200);  // the query is not part of the path
}

// --- bad input: each answered 4xx, and the stored state is the same afterwards ----------------

class BadInputTest : public ApiTest {
 protected:
  // After this a is account 1 with 10 points and b is account 2 with 20, the state that refused
  // calls must leave alone.
  void SetUp() override {
    a = NewAccount();
    b = NewAccount();
    ASSERT_EQ(Get("/api/UserProfile/SetHighScore/10", a.Token).Status, 200);
    ASSERT_EQ(Get("/api/UserProfile/SetHighScore/20", b.Token).Status, 200);
  }
  std::vector<ScoreRow> State() { return Storage.TopScores(1000); }
  // A test must set before = State() ahead of its first call: left empty, it would not match the
  // two rows from SetUp. The search for account 3, the next id to be given out, shows that no
  // account was created along the way.
  void ExpectRefused(const Response& r, int status, const std::string& what) {
    EXPECT_EQ(r.Status, status) << what;
    EXPECT_EQ(State(), before) << what;
    EXPECT_FALSE(Storage.FindSecretHash(3).has_value()) << what;
  }
  Account a, b;
  std::vector<ScoreRow> before;
};

TEST_F(BadInputTest, PathTraversalInEveryFormNamesNothing) {
  before = State();
  // These targets are well formed but name nothing that is served, hence 404. File names fail as
  // well, since a setting is asked for without its ".bytes", and a pack number must be spelled
  // exactly: "0" is served, "00" and "+0" are not.
  const char* targets[] = {
      "/api/GameSettings/..",
      "/api/GameSettings/%2e%2e",
      "/api/GameSettings/%2E%2E%2FGeneralSettings",
      "/api/GameSettings/..%2F..%2F..%2Fetc%2Fpasswd",
      "/api/GameSettings/../GameSettings/GeneralSettings",
      "/api/GameSettings/..%5CGeneralSettings",
      "/api/GameSettings/..\\GeneralSettings",
      "/api/GameSettings/GeneralSettings%00",
      "/api/GameSettings/GeneralSettings%00.bytes",
      "/api/GameSettings/GeneralSettings.bytes",
      "/api/GameSettings/ResourcesSettingsInfo",
      "/api/GameSettings/ResourcesSettingsInfo.json",
      "/api/GameSettings/%2Fetc%2Fpasswd",
      "/api/LevelPack/00",
      "/api/LevelPack/+0",
      "/api/LevelPack/0%00",
      "/api/LevelPack/..%2FGeneralSettings",
      "/api/Locale/..%2F..%2Fen",
      "/api/Locale/hash/%2e%2e%2fLocale_en",
      "/AssetBundles/Android/..%2F..%2Fsecret.txt",
      "/AssetBundles/../secret.txt",
      "/AssetBundles/%2e%2e/secret.txt",
      "/AssetBundles/Android/%2e%2e%2f%2e%2e%2fsecret.txt",
      "/AssetBundles/Android%2F..%2F/secret.txt",
      "/AssetBundles/Android/general%00",
      "/AssetBundles/Android/.%2Fgeneral",
      "/AssetBundles/./secret.txt",
  };
  for (const char* target : targets) ExpectRefused(Get(target), 404, target);
  // These cannot be read as a path at all: the escape is cut short or has a digit that is not
  // hexadecimal, or the leading slash is absent. That is 400 rather than 404.
  for (const char* target : {"/api/GameSettings/%", "/api/GameSettings/%2", "/api/GameSettings/%zz", "/api/Locale/%G0", "no-slash"})
    ExpectRefused(Get(target), 400, target);
}

TEST_F(BadInputTest, BadNamesAreRefused) {
  before = State();
  std::string ten_kilobytes;
  // 10240 / 3 gives 3413 rounds, so 10239 characters are sent that decode to 3413 letters. The
  // name is too long both before and after decoding.
  for (int i = 0; i < 10 * 1024 / 3; ++i) ten_kilobytes += "%41";
  const std::string segments[] = {
      std::string(10 * 1024, 'n'),
      ten_kilobytes,
      std::string(33, 'x'),  // longer than the game's field allows
      "",
      "A%0AB",               // line feed
      "A%00B",               // NUL
      "%7F",                 // DEL
      "A%C2%85B",            // U+0085, a C1 control
      "%C3%28",              // not UTF-8
      "%C0%AF",              // overlong "/"
      "%ED%A0%80",           // a surrogate
      "%F4%90%80%80",        // past U+10FFFF
      "%FF",
  };
  for (const std::string& s : segments) ExpectRefused(Get("/api/UserProfile/SetName/" + s, a.Token), 400, "name " + s.substr(0, 40));
}

TEST_F(BadInputTest, BadScoresAreRefused) {
  before = State();
  // The status matters most here, because the best score is kept and a wrongly accepted 5 would
  // not show beside a's 10. 4294967306 is 2^32 + 10 and would wrap to exactly 10 in 32 bits.
  // "%2D1" is "-1" once decoded.
  for (const char* s : {"-1", "-0", "2147483648", "4294967306", "99999999999999999999999", "1e3", "+5", "0x10", " 5", "5 ", "%35%00", "", "5.0", "%2D1"})
    ExpectRefused(Get(std::string("/api/UserProfile/SetHighScore/") + s, a.Token), 400, std::string("score ") + s);
}

TEST_F(BadInputTest, BadTokensAreRefusedWith401) {
  before = State();
  const std::string header = a.Token.substr(0, a.Token.find('.'));
  const std::string signature = a.Token.substr(a.Token.rfind('.') + 1);
  // Apart from the account id this is the text GetToken signs, so only the signature can give it
  // away.
  const std::string payload_for_b = Base64UrlEncode(R"({"sub":")" + std::to_string(b.Id) + R"(","iat":1700000000,"exp":1700003600})");
  const std::string none_header = Base64UrlEncode(R"({"alg":"none","typ":"JWT"})");
  const std::string payload_a = a.Token.substr(a.Token.find('.') + 1, a.Token.rfind('.') - a.Token.find('.') - 1);
  const Key other_key{9, 9, 9};
  // The token issued 3600 seconds ago ends at this very second, which already counts as expired.
  // The one for account 999 is properly signed and in date, so its refusal has to come from
  // looking up the account.
  const std::string tokens[] = {
      "",                                                  // no token
      "garbage",
      a.Token.substr(0, a.Token.size() - 1),                // cut
      a.Token + "A",
      header + "." + payload_for_b + "." + signature,        // a's signature on a changed payload
      none_header + "." + payload_a + ".",                  // alg none
      none_header + "." + payload_a + "." + signature,
      Base64UrlEncode(R"({"alg":"HS512","typ":"JWT"})") + "." + payload_a + "." + signature,
      Base64UrlEncode(R"({"alg":"hs256","typ":"JWT"})") + "." + payload_a + "." + signature,
      IssueToken(other_key, a.Id, NowMicros / 1000000),    // another server's key
      IssueToken(Keys.TokenKey, a.Id, NowMicros / 1000000 - 3600),  // expired just now
      IssueToken(Keys.TokenKey, 999, NowMicros / 1000000),          // no such account
  };
  for (const std::string& token : tokens) {
    // 500 is above both stored scores and the name is new, so either call would change the rows if
    // it were let through.
    ExpectRefused(Get("/api/UserProfile/SetHighScore/500", token), 401, "score with token " + token);
    ExpectRefused(Get("/api/UserProfile/SetName/Mallory", token), 401, "name with token " + token);
  }
  // Not the bearer scheme.
  ExpectRefused(Api.Handle({.Method = "GET", .Target = "/api/UserProfile/SetHighScore/500", .Authorization = "Basic " + a.Token, .SettingsVersion = "", .Body = ""}),
                401, "Basic");
  const Response r = Get("/api/UserProfile/SetHighScore/500");
  ASSERT_EQ(r.Headers.size(), 1u);
  EXPECT_EQ(r.Headers[0].first, "WWW-Authenticate");
}

TEST_F(BadInputTest, ATokenChangesOnlyItsOwnAccount) {
  ASSERT_EQ(Get("/api/UserProfile/SetHighScore/999", b.Token).Status, 200);
  ASSERT_EQ(Get("/api/UserProfile/SetName/Bee", b.Token).Status, 200);
  // b now leads with its new name and score, and a still has the name and the 10 points from
  // SetUp.
  EXPECT_EQ(State(), (std::vector<ScoreRow>{{b.Id, "Bee", 999}, {a.Id, "Player_1", 10}}));
}

TEST_F(BadInputTest, BadTokenRequestsAreRefused) {
  before = State();
  const std::string bodies[] = {
      "",
      "{",
      "[]",
      "null",
      R"({"Id":"1","Password":"x"})",
      R"({"Id":1.5,"Password":"x"})",
      R"({"Id":1e400,"Password":"x"})",
      R"({"Id":99999999999999999999999,"Password":"x"})",  // beyond 64 bits: not an integer Id
      R"({"Password":"x"})",
      R"({"Id":1,"Password":5})",
      R"({"Id":1})",
  };
  for (const std::string& body : bodies) ExpectRefused(Post("/api/UserProfile/GetToken", body), 400, "body " + body);
  // Here the Id is an integer and the Password a text, so the request is well formed and fails
  // only because no such account exists: 401, not 400. 18446744073709551615 is the largest
  // unsigned 64-bit number and would turn into -1 if read as signed.
  for (const std::string body : {R"({"Id":-1,"Password":"x"})", R"({"Id":0,"Password":""})",
                                 R"({"Id":18446744073709551615,"Password":"x"})"})
    ExpectRefused(Post("/api/UserProfile/GetToken", body), 401, "body " + body);
}

}  // namespace
