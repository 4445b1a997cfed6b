// Loading the content folder: every file decoded and checked against the index, with a message
// that names the file and the problem.
#include <gtest/gtest.h>

#include "server/bundle_store.h"
#include "server/settings_content.h"
#include "server_fixture.h"

namespace {

using namespace Brannoc::Server;

// Each test gets folders of its own, copied afresh from the packaged settings, so a test may
// damage files without touching another test or the build's output.
class SettingsContentTest : public ::testing::Test, public Brannoc::Server::Testing::ServerFolders {
 protected:
  // Turns the outcome of a load into text to compare: the message of a ContentError, or "loaded".
  // An exception of another type is not caught here and fails the test.
  std::string LoadError() {
    try {
      SettingsContent::Load(content);
    } catch (const ContentError& e) {
      return e.what();
    }
    return "loaded";
  }
};

TEST_F(SettingsContentTest, ThePackagedFolderLoads) {
  const auto c = SettingsContent::Load(content);
  EXPECT_EQ(c->Summary(), "1 general settings, 5 level packs, 2 translations");
  EXPECT_NE(c->GameSettingsFile("GeneralSettings"), nullptr);
  // A level pack is found by its number through LevelPackFile, not by its file name among the
  // general settings.
  EXPECT_EQ(c->GameSettingsFile("LevelPack_0"), nullptr);
  EXPECT_NE(c->LevelPackFile("0"), nullptr);
  EXPECT_NE(c->LocaleDigest("ru"), nullptr);
}

TEST_F(SettingsContentTest, AFolderThatCannotBeServedSaysWhy) {
  // Kept from before the first damage: each step below spoils one thing and must put it back, or
  // the next load could report the earlier problem.
  const std::string bytes = Brannoc::Server::Testing::ReadText(content / "LevelPack_0.bytes");
  const std::string index = Brannoc::Server::Testing::ReadText(content / "ResourcesSettingsInfo.json");
  const std::string general = Brannoc::Server::Testing::ReadText(content / "GeneralSettings.bytes");

  Brannoc::Server::Testing::WriteText(content / "LevelPack_0.bytes", bytes.substr(0, bytes.size() / 2));
  EXPECT_TRUE(LoadError().starts_with("LevelPack_0.bytes: does not decode: offset ")) << LoadError();

  // These bytes are a valid file, so decoding succeeds and only the mismatch with the file name is
  // left to report.
  Brannoc::Server::Testing::WriteText(content / "LevelPack_0.bytes", general);
  EXPECT_EQ(LoadError(), "LevelPack_0.bytes: holds GeneralSettings, its name says LevelPack");

  Brannoc::Server::Testing::WriteText(content / "LevelPack_0.bytes", bytes);
  Brannoc::Server::Testing::WriteText(content / "LevelPack_5.bytes", bytes);
  EXPECT_EQ(LoadError(), "LevelPack_5.bytes: not in ResourcesSettingsInfo.json (the index is from another folder)");
  std::filesystem::remove(content / "LevelPack_5.bytes");

  std::filesystem::remove(content / "Locale_ru.bytes");
  EXPECT_EQ(LoadError(), "Locale_ru.bytes: named by ResourcesSettingsInfo.json but missing");
  std::filesystem::copy_file(Brannoc::Server::Testing::PackagedResources() / "Locale_ru.bytes", content / "Locale_ru.bytes");

  Brannoc::Server::Testing::WriteText(content / "ResourcesSettingsInfo.json", "{");
  EXPECT_TRUE(LoadError().starts_with("ResourcesSettingsInfo.json: ")) << LoadError();
  std::filesystem::remove(content / "ResourcesSettingsInfo.json");
  EXPECT_EQ(LoadError(), "ResourcesSettingsInfo.json: cannot be read");
  Brannoc::Server::Testing::WriteText(content / "ResourcesSettingsInfo.json", index);
  EXPECT_EQ(LoadError(), "loaded");
}

TEST_F(SettingsContentTest, AStaleIndexIsRefused) {
  std::string index = Brannoc::Server::Testing::ReadText(content / "ResourcesSettingsInfo.json");
  // The 8 is the length of the searched text, so at is the digest's first character. Without a
  // match npos + 8 wraps round to 7, which is why the check compares with npos + 8.
  const std::size_t at = index.find("\"md5\": \"") + 8;
  ASSERT_NE(at, std::string::npos + 8);
  // Always a real change: '0' becomes '1', anything else becomes '0'.
  index[at] = index[at] == '0' ? '1' : '0';
  Brannoc::Server::Testing::WriteText(content / "ResourcesSettingsInfo.json", index);
  EXPECT_NE(LoadError().find("(the index is out of date)"), std::string::npos) << LoadError();
}

TEST_F(SettingsContentTest, BundleListingHoldsOnlyPlatformFolders) {
  Brannoc::Server::Testing::WriteText(bundles / "Android" / ".hidden", "x");
  const auto store = BundleStore::Load(bundles);
  // Android/general, Android/general.manifest and iOS/general; the hidden file and the top-level
  // secret.txt are not counted.
  EXPECT_EQ(store->FileCount(), 3u);
  EXPECT_EQ(store->Find("Android", ".hidden"), nullptr);
  // Joined to the bundles path, "" and "." would both lead to the folder that holds secret.txt.
  EXPECT_EQ(store->Find("", "secret.txt"), nullptr);
  EXPECT_EQ(store->Find(".", "secret.txt"), nullptr);
}

}  // namespace
