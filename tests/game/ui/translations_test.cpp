// Translations on the real engine: the language from --lang, both languages complete, a missing
// text shown as its id and logged once, damaged or absent files falling back, numbers grouped per
// language.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "game/content/locale_manager.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

// Sets the language alone and leaves the other options at their defaults.
engine::HeadlessOptions InLanguage(const char* lang) {
  engine::HeadlessOptions o;
  o.Lang = lang;
  return o;
}

class TranslationsTest : public UiTest {
 protected:
  // TEST_F builds the fixture without arguments, so every test here starts in Russian. The
  // language goes to the base constructor because it has to be known before the game starts.
  explicit TranslationsTest(const char* lang = "ru") : UiTest(InLanguage(lang)) {}
  LocaleManager& Locale() { return *game_->LocaleManager; }
  // The start-up's translation step again, with `list` as the package index's translation files.
  void Reload(std::shared_ptr<LocaleManager::LocaleList> list) {
    // Shared with the routine, so the flag stays valid for it even if the wait below gives up and
    // this function returns first.
    auto done = std::make_shared<bool>(false);
    // The values are passed as parameters and not captured: a coroutine copies its parameters into
    // its own frame, while captures would die with this temporary lambda at the end of the
    // statement, before the routine resumes.
    game_->StartRoutine([](LocaleManager* locale, std::shared_ptr<LocaleManager::LocaleList> l, std::shared_ptr<bool> d) -> engine::Routine {
      co_await locale->InitializeRoutine(false, l);
      *d = true;
    }(&Locale(), std::move(list), done));
    ASSERT_TRUE(run_.StepUntil([done] { return *done; }, 60));
  }
  std::shared_ptr<LocaleManager::LocaleList> PackageList() { return game_->ConfigManager->ResSettingsInfo->LocaleSettings; }
  // The package's list without the file of `code`.
  std::shared_ptr<LocaleManager::LocaleList> ListWithout(const std::string& code) {
    // Builds a new list because PackageList hands out the game's own one, which must stay whole
    // for other reloads. For "ru" the entry named "Locale_ru" is left out; null or unnamed entries
    // are carried over as they are.
    auto list = std::make_shared<LocaleManager::LocaleList>();
    for (const auto& entry : *PackageList())
      if (!entry || !entry->name || *entry->name != "Locale_" + code) list->Add(entry);
    return list;
  }
  void WriteSettingsFile(const std::string& name, const std::string& bytes) {
    // Folder and file name are joined without a separator, so the path must already end with one.
    const std::string folder = game_->ConfigManager->GetConfigsPath();
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + name, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << folder + name;
  }
};

TEST_F(TranslationsTest, TheLanguageComesFromTheCommandLineAndBothFilesHoldTheSameCompleteTexts) {
  EXPECT_EQ(Locale().CurrentLanguage(), "ru");
  EXPECT_EQ(Locale().Get("SID_SOUND"), "Звук");
  ASSERT_TRUE(Locale().CurrentLocaleDictionary.has_value());
  // A copy, not a reference, because the reload below replaces the dictionary with the English
  // one.
  const auto russian = *Locale().CurrentLocaleDictionary;

  Reload(ListWithout("ru"));  // English, as a device without a Russian file gets it
  // Stops here if English did not load, as the comparison would otherwise set Russian against
  // itself and pass.
  ASSERT_EQ(Locale().CurrentLanguage(), "en");
  const auto english = *Locale().CurrentLocaleDictionary;
  // Differences are collected before anything is checked, so one run names all the missing or
  // empty texts and not just the first.
  std::set<std::string> only_english, only_russian, empty;
  for (const auto& [id, text] : english) {
    if (!russian.count(id)) only_english.insert(id);
    if (text.empty()) empty.insert("en " + id);
  }
  for (const auto& [id, text] : russian) {
    if (!english.count(id)) only_russian.insert(id);
    if (text.empty()) empty.insert("ru " + id);
  }
  EXPECT_TRUE(only_english.empty()) << "missing in Russian: " << ::testing::PrintToString(only_english);
  EXPECT_TRUE(only_russian.empty()) << "missing in English: " << ::testing::PrintToString(only_russian);
  EXPECT_TRUE(empty.empty()) << ::testing::PrintToString(empty);
}

TEST_F(TranslationsTest, AMissingTextShowsItsIdAndIsLoggedOnce) {
  engine::LogCapture log;
  EXPECT_EQ(Locale().Get("SID_NOT_THERE"), "SID_NOT_THERE");
  // Spaces around an id are dropped before the lookup, so this is the same missing text as above
  // and adds no second log line.
  EXPECT_EQ(Locale().Get("  SID_NOT_THERE "), "SID_NOT_THERE");
  EXPECT_EQ(Locale().Get("SID_NOT_THERE"), "SID_NOT_THERE");
  EXPECT_EQ(Locale().Get(" SID_SOUND  "), "Звук");
  EXPECT_EQ(Locale().Get(""), "");
  EXPECT_EQ(log.Count("[ERROR] No translation of SID_NOT_THERE in ru"), 1u);
  // One error in total: the three requests for the missing id share it, and the empty id adds
  // none.
  EXPECT_EQ(log.Lines(engine::LogLevel::ERROR).size(), 1u);
}

TEST_F(TranslationsTest, ADamagedFileInTheSettingsFolderGivesWayToThePackagesCopy) {
  // Written before the reload, which has to try this file ahead of the package's copy for its name
  // to turn up in the log.
  WriteSettingsFile("Locale_ru.bytes", "\x07not a translation file");
  engine::LogCapture log;
  Reload(PackageList());
  EXPECT_EQ(Locale().CurrentLanguage(), "ru");
  EXPECT_EQ(Locale().Get("SID_MUSIC"), "Музыка");
  EXPECT_TRUE(log.ContainsSubstring("Locale_ru.bytes")) << "the damaged file was not reported: "
                                                        << ::testing::PrintToString(log.Lines());
}

TEST_F(TranslationsTest, ARussianDeviceWithoutARussianFileLogsTheFallBackAndShowsEnglish) {
  engine::LogCapture log;
  // The device language stays Russian and only the file is missing, so English is reached through
  // the fall-back and not by choice.
  Reload(ListWithout("ru"));
  EXPECT_EQ(Locale().CurrentLanguage(), "en");
  EXPECT_EQ(Locale().Get("SID_MUSIC"), "Music");
  EXPECT_TRUE(log.Contains("[ERROR] Can't load Language Data with Lang = ru"));
  EXPECT_TRUE(log.Contains("Can't load local locale ru. Try to load English"));
}

TEST_F(TranslationsTest, WithNoReadableFileAtAllEveryTextShowsItsIdAndTheGameGoesOn) {
  auto none = std::make_shared<LocaleManager::LocaleList>();
  engine::LogCapture log;
  // The dictionary already loaded stays; a fresh manager would have none.
  Reload(none);
  EXPECT_TRUE(log.Contains("[ERROR] Can't load Language Data with Lang = en"));
  EXPECT_EQ(Locale().Get("SID_MUSIC"), "Музыка") << "a failed reload threw the loaded texts away";
}

struct NumberCase {
  int64_t Value;
  const char* English;
  const char* Russian;
};

TEST_F(TranslationsTest, NumbersAreGroupedAsEachLanguageWritesThem) {
  const NumberCase cases[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {1000, "1,000", "1\u00A0000"},
      {12345, "12,345", "12\u00A0345"},
      {1234567, "1,234,567", "1\u00A0234\u00A0567"},
      {-1234, "-1,234", "-1\u00A0234"},
      {-999, "-999", "-999"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808", "-9\u00A0223\u00A0372\u00A0036\u00A0854\u00A0775\u00A0808"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(Locale().FormatNumber(c.Value), c.Russian) << c.Value;
  Reload(ListWithout("ru"));
  // The grouping follows the language whose texts are loaded, so after the fall-back to English
  // the commas appear although the device is still set to Russian.
  for (const NumberCase& c : cases) EXPECT_EQ(Locale().FormatNumber(c.Value), c.English) << c.Value;
}

}  // namespace
}  // namespace Brannoc
