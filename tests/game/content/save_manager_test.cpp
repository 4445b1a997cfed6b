// The saved state on the real engine: preference keys, the profile's JSON and password, visits,
// and damaged saves (a preferences file that is not a document, a profile that does not decode).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/platform/credential_store.h"
#include "engine/platform/local_date_time.h"
#include "engine/platform/preferences.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

namespace fs = std::filesystem;
namespace Prefs = engine::Preferences;

// Runs the saved state through whole starts of the game. A test that needs a certain stored state
// writes it before StartUp, because the start reads it, and a test that stops the app calls
// StartUp again before it uses save.
class SaveManagerTest : public GameFixture {
 protected:
  // Fetches the pointer anew after each start, since it belongs to the current Game instance.
  void StartUp() {
    RunStartUp();
    save = Game::Instance()->SaveManager.Get();
    ASSERT_NE(save, nullptr);
  }
  void WritePreferences(const std::string& text) {
    fs::create_directories(ConfigDir());
    std::ofstream(ConfigDir() + "/preferences.json") << text;
  }
  // Returns an empty string when the file cannot be opened.
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  SaveManager* save = nullptr;
};

TEST_F(SaveManagerTest, TheProfileIsStoredAsItsJsonAndThePasswordOnlyInTheCredentialStore) {
  StartUp();
  auto user = std::make_shared<UserProfile>();
  user->Id = 42;
  user->Password = "s3cret-pw";
  // Shows up below as CurrentPack 1 and CurrentLevel 3.
  user->SetNewLevel(1, 3);
  user->LevelTotal = 15;
  user->Name = "Игрок \"one\"";
  save->SaveUserProfile(user);
  // The exact text fixes the key order and the escaping: quotes get a backslash, Cyrillic letters
  // stay as they are, and there is no key for the password.
  EXPECT_EQ(Prefs::GetString(SaveManager::USER_PROFILE),
            "{\"Id\":42,\"CurrentPack\":1,\"CurrentLevel\":3,\"LevelTotal\":15,\"Inventory\":[],\"Characters\":[],"
            "\"Choreography\":[],\"Name\":\"Игрок \\\"one\\\"\"}");
  EXPECT_EQ(engine::Credentials::Load(SaveManager::PASSWORD_CREDENTIAL).value_or(""), "s3cret-pw");
  StopApp();
  // Looks at the file on disk too, not only at the value that the preferences return.
  EXPECT_EQ(Read(ConfigDir() + "/preferences.json").find("s3cret-pw"), std::string::npos);

  StartUp();
  auto back = save->LoadUserProfile();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Id, 42);
  // The JSON has no password, so this value can only have come from the credential store.
  EXPECT_EQ(back->Password, "s3cret-pw");
  EXPECT_EQ(back->CurrentPack, 1);
  EXPECT_EQ(back->CurrentLevel, 3);
  EXPECT_EQ(back->LevelTotal, 15);
  EXPECT_EQ(back->Name, "Игрок \"one\"");
}

TEST_F(SaveManagerTest, APasswordLeftInTheStoredTextMovesToTheCredentialStore) {
  // The profile is JSON inside a JSON string, hence the doubled escaping. It has an unknown key,
  // "Extra", and lacks several known ones, and must load all the same.
  WritePreferences(R"({"strings": {"USER_PROFILE": "{\"Id\":7,\"Password\":\"old-pw\",\"CurrentPack\":2,\"Extra\":1}"}})");
  StartUp();
  // The start-up loaded it: the password has moved and the text was written without it.
  EXPECT_EQ(engine::Credentials::Load(SaveManager::PASSWORD_CREDENTIAL).value_or(""), "old-pw");
  EXPECT_EQ(Prefs::GetString(SaveManager::USER_PROFILE).find("Password"), std::string::npos);
  ASSERT_TRUE(Game::Instance()->User);
  EXPECT_EQ(Game::Instance()->User->Id, 7);
  EXPECT_EQ(Game::Instance()->User->Password, "old-pw");
  EXPECT_EQ(Game::Instance()->User->CurrentPack, 2);
}

TEST_F(SaveManagerTest, AProfileThatDoesNotDecodeIsKeptAsideAndTheBestScoreSurvives) {
  // The same text as the USER_PROFILE string in the next line, without its outer escaping; the
  // copy kept aside must equal it exactly.
  const std::string bad = R"({"Id":"forty-two","CurrentPack":1})";
  WritePreferences(R"({"ints": {"MAX_POINTS": 50, "CURRENT_POINTS": 5}, "strings": {"USER_PROFILE": "{\"Id\":\"forty-two\",\"CurrentPack\":1}"}})");
  StartUp();
  EXPECT_TRUE(Log().Contains("The saved profile (preference \"USER_PROFILE\") does not decode: Id: expected a whole number, found string; "
                             "it is kept as \"USER_PROFILE.corrupt\""));
  EXPECT_EQ(Prefs::GetString(SaveManager::USER_PROFILE_CORRUPT), bad);
  // A new profile replaces it, and the saved points are still read.
  ASSERT_TRUE(Game::Instance()->User);
  // CurrentPack was readable as 1 in the damaged text. The 0 shows that a profile is rejected
  // whole and not taken over field by field.
  EXPECT_EQ(Game::Instance()->User->CurrentPack, 0);
  // The points have integer keys of their own, so damage to the profile text does not touch them.
  EXPECT_EQ(Game::Instance()->MaxPoints(), 50);
  EXPECT_EQ(Game::Instance()->CurrentPoints(), 5);
}

TEST_F(SaveManagerTest, AProfileThatDoesNotDecodeKeepsItsAccountPasswordAside) {
  // Here Id is fine and only CurrentPack has the wrong type, so the damaged text still names a
  // real account, 7, whose password must not be lost.
  WritePreferences(R"({"strings": {"USER_PROFILE": "{\"Id\":7,\"CurrentPack\":\"two\"}"}})");
  {
    // Puts the password in place before the game runs; the block ends this store object before the
    // start-up.
    engine::FileCredentialStore store(ConfigDir());
    ASSERT_TRUE(store.Save(SaveManager::PASSWORD_CREDENTIAL, "old-pw"));
  }
  StartUp();
  // The new profile (no account yet) was saved; the old account's password is not gone with it.
  ASSERT_TRUE(Game::Instance()->User);
  EXPECT_EQ(Game::Instance()->User->Id, 0);
  EXPECT_EQ(Prefs::GetString(SaveManager::USER_PROFILE_CORRUPT), R"({"Id":7,"CurrentPack":"two"})");
  EXPECT_EQ(engine::Credentials::Load(SaveManager::PASSWORD_CREDENTIAL_CORRUPT).value_or(""), "old-pw");
  StopApp();
  // A new store object on the same folder shows that the password kept aside is on disk and
  // outlives the app.
  engine::FileCredentialStore store(ConfigDir());
  EXPECT_EQ(store.Load(SaveManager::PASSWORD_CREDENTIAL_CORRUPT).value_or(""), "old-pw");
}

TEST_F(SaveManagerTest, ADamagedPreferencesFileIsSetAsideAndTheGameStartsOnDefaults) {
  // The text breaks off inside the "ints" object. The 5 is not rescued: MaxPoints below is 0, and
  // the broken text is kept unchanged in the ".corrupt" file.
  WritePreferences("{\"ints\": {\"MAX_POINTS\": 5");
  StartUp();
  EXPECT_TRUE(fs::exists(ConfigDir() + "/preferences.json.corrupt"));
  EXPECT_EQ(Read(ConfigDir() + "/preferences.json.corrupt"), "{\"ints\": {\"MAX_POINTS\": 5");
  ASSERT_TRUE(Game::Instance()->User);
  EXPECT_EQ(Game::Instance()->MaxPoints(), 0);
}

TEST_F(SaveManagerTest, SavingAnAbsentProfileLeavesTheStoredOneUnchanged) {
  StartUp();
  const std::string before = Prefs::GetString(SaveManager::USER_PROFILE);
  // The start has already saved a profile. Without this check the comparison below could pass with
  // two empty strings.
  ASSERT_FALSE(before.empty());
  save->SaveUserProfile(nullptr);
  EXPECT_EQ(Prefs::GetString(SaveManager::USER_PROFILE), before);
}

TEST_F(SaveManagerTest, SmallValuesReadTheirKeysWithTheStatedDefaultsAndForms) {
  StartUp();
  // A stored 2 reads as false, so the getter does not simply test for a value other than zero.
  Prefs::SetInt(SaveManager::RATE_GAME, 2);
  EXPECT_FALSE(save->GetRateGame());
  save->SetRateGame();
  EXPECT_EQ(Prefs::GetInt(SaveManager::RATE_GAME), 1);
  EXPECT_TRUE(save->GetRateGame());

  // Three states are stored: 0 while nothing has been chosen, 1 for off and 2 for on. Code that
  // reads the key directly must not take 1 for "on".
  EXPECT_EQ(save->GetVibration(), 0);
  save->SetVibration(false);
  EXPECT_EQ(Prefs::GetInt(SaveManager::VIBRATION), 1);
  save->SetVibration(true);
  EXPECT_EQ(Prefs::GetInt(SaveManager::VIBRATION), 2);

  // Makes sure the key is absent whatever the start-up stored; an absent time reads as a default
  // LocalDateTime.
  Prefs::DeleteKey(SaveManager::RATE_GAME_TIME);
  EXPECT_EQ(save->GetRateGameTime(), engine::LocalDateTime{});
  // Month, day, minute and second have one digit each, to show that the stored form pads them to
  // two.
  save->SetClock(std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2024, 5, 2, 11, 7, 9}));
  save->SetRateGameTime();
  EXPECT_EQ(Prefs::GetString(SaveManager::RATE_GAME_TIME), "2024-05-02 11:07:09");
  EXPECT_EQ(save->GetRateGameTime(), (engine::LocalDateTime{2024, 5, 2, 11, 7, 9}));
}

TEST_F(SaveManagerTest, VisitsLessThanThirtyMinutesApartCountOnce) {
  StartUp();
  auto clock = std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2024, 5, 2, 9, 0, 0});
  save->SetClock(clock);
  // Clears both keys so that a visit recorded during the start-up cannot change the counts.
  Prefs::DeleteKey(SaveManager::VISITED_TIME);
  Prefs::DeleteKey(SaveManager::LAST_ACTIVE_TIME);
  save->AddVisitedTime(clock->Now());
  // 09:10 is only ten minutes after the first visit, so the counter for hour 9 stays at 1.
  clock->Advance(std::chrono::minutes(10));
  save->AddVisitedTime(clock->Now());
  EXPECT_EQ(Prefs::GetString(SaveManager::VISITED_TIME), "{\"visitedTimes\":[0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}");
  // 09:41 is 31 minutes after the second call and 41 after the first, so it counts from either one
  // and brings hour 9 to 2.
  clock->Advance(std::chrono::minutes(31));
  save->AddVisitedTime(clock->Now());
  EXPECT_EQ(Prefs::GetString(SaveManager::VISITED_TIME), "{\"visitedTimes\":[0,0,0,0,0,0,0,0,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}");
  EXPECT_EQ(Prefs::GetString(SaveManager::LAST_ACTIVE_TIME), "2024-05-02 09:41:00");
}

TEST_F(SaveManagerTest, ALastVisitAtTheSmallestDateTimeIsLongAgoAndTheVisitCounts) {
  StartUp();
  auto clock = std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2024, 5, 2, 9, 0, 0});
  save->SetClock(clock);
  Prefs::DeleteKey(SaveManager::VISITED_TIME);
  // The gap to 2024 is about 2023 years. Signed 64-bit nanoseconds reach only about 292 years, so
  // a difference taken in that unit would overflow and could look like a recent visit.
  Prefs::SetString(SaveManager::LAST_ACTIVE_TIME, "0001-01-01 00:00:00");
  save->AddVisitedTime(clock->Now());
  EXPECT_EQ(Prefs::GetString(SaveManager::VISITED_TIME), "{\"visitedTimes\":[0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}");
  EXPECT_EQ(Prefs::GetString(SaveManager::LAST_ACTIVE_TIME), "2024-05-02 09:00:00");
}

TEST_F(SaveManagerTest, TheMostVisitedHourTakesTheFirstLargestCounter) {
  StartUp();
  // An absent or unreadable histogram gives the default hour 11, whereas a readable one of all
  // zeros gives 0, the first of its equal counters. In the tie, hours 9 and 20 both hold 3 and the
  // earlier one wins. A list with a single counter gives 0, not the default.
  struct Case {
    const char* name;
    const char* stored;  // nullptr: absent
    int hour;
  } cases[] = {
      {"fresh install", nullptr, 11},
      {"not a document", "{\"visitedTimes\":", 11},
      {"all zeros", "{\"visitedTimes\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}", 0},
      {"tie at 9 and 20", "{\"visitedTimes\":[0,0,0,0,0,0,0,0,1,3,0,0,0,0,0,0,0,0,0,2,3,0,0,0]}", 9},
      {"fewer than two counters", "{\"visitedTimes\":[5]}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets or deletes the key, so none of them sees the value of the case before.
    if (c.stored) Prefs::SetString(SaveManager::VISITED_TIME, c.stored);
    else Prefs::DeleteKey(SaveManager::VISITED_TIME);
    EXPECT_EQ(save->GetMostVisitedTime(), c.hour);
  }
}

TEST_F(SaveManagerTest, AHistogramOfTheWrongLengthIsReplacedWhenAVisitIsRecorded) {
  StartUp();
  auto clock = std::make_shared<engine::FakeWallClock>(engine::LocalDateTime{2024, 5, 2, 22, 0, 0});
  save->SetClock(clock);
  Prefs::DeleteKey(SaveManager::LAST_ACTIVE_TIME);
  // Three counters cannot stand for 24 hours. The old values are dropped, not padded: the result
  // has 24 counters with a single 1, at hour 22.
  Prefs::SetString(SaveManager::VISITED_TIME, "{\"visitedTimes\":[4,4,4]}");
  save->AddVisitedTime(clock->Now());
  EXPECT_EQ(Prefs::GetString(SaveManager::VISITED_TIME), "{\"visitedTimes\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0]}");
}

}  // namespace
}  // namespace Brannoc
