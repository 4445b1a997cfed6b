/*
 * Writes byte files by name into temporary folders and reads them back, to pin down how saving and
 * loading behave at the edges. A name stands for "name.bytes" in the given folder. An absent file
 * gives an empty optional, a name that would leave the folder throws invalid_argument, and a
 * failure of the file system throws system_error. Saves must leave no temporary file behind,
 * whether they succeed or fail.
 */
#include "game/content/data/save_load_file_utils.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

using Brannoc::SaveLoadFileUtils;
using Brannoc::Testing::TempFolder;

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(SaveLoadFileUtilsTest, SavesIntoNewFoldersAndLoadsBack) {
  TempFolder temp;
  const auto folder = temp.Path() / "v0.1.0" / "deep";
  // Neither "v0.1.0" nor "deep" exists yet, so the save has to create both levels.
  SaveLoadFileUtils::SaveBytesToFile("GeneralSettings", folder, Bytes("first"));
  EXPECT_TRUE(std::filesystem::exists(folder / "GeneralSettings.bytes"));
  EXPECT_EQ(SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", folder), Bytes("first"));

  // Replacing a longer file with a shorter one leaves only the new content, and no temporary file.
  SaveLoadFileUtils::SaveBytesToFile("GeneralSettings", folder, Bytes("2"));
  EXPECT_EQ(SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", folder), Bytes("2"));
  SaveLoadFileUtils::SaveBytesToFile("Empty", folder, {});
  // An empty file loads as a present but empty vector, which is different from the empty optional
  // of an absent file.
  EXPECT_EQ(SaveLoadFileUtils::LoadBytesFromFile("Empty", folder), std::vector<uint8_t>{});
  // Only GeneralSettings.bytes and Empty.bytes may be there; a forgotten temporary file would make
  // it three.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 2u);
}

TEST(SaveLoadFileUtilsTest, LoadSeesOnlyTheBytesFile) {
  TempFolder temp;
  std::ofstream(temp.Path() / "GeneralSettings.json") << "{}";
  std::ofstream(temp.Path() / "GeneralSettings") << "x";
  EXPECT_FALSE(SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", temp.Path()));
  // A missing folder counts as an absent file and does not throw.
  EXPECT_FALSE(SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", temp.Path() / "missing"));
}

TEST(SaveLoadFileUtilsTest, NamesThatLeaveTheFolderAreRefused) {
  TempFolder temp;
  // The backslash is refused on every platform, even where it is an ordinary character in a file
  // name.
  for (const char* name : {"", ".", "..", "../evil", "a/b", "a\\b"}) {
    EXPECT_THROW(SaveLoadFileUtils::SaveBytesToFile(name, temp.Path(), Bytes("x")), std::invalid_argument) << name;
    EXPECT_THROW((void)SaveLoadFileUtils::LoadBytesFromFile(name, temp.Path()), std::invalid_argument) << name;
  }
  // This is where "../evil" would have landed.
  EXPECT_FALSE(std::filesystem::exists(temp.Path().parent_path() / "evil.bytes"));
}

TEST(SaveLoadFileUtilsTest, FileSystemFailuresReachTheCaller) {
  TempFolder temp;
  std::ofstream(temp.Path() / "file") << "x";
  // A folder that cannot exist: its parent is a file.
  EXPECT_THROW(SaveLoadFileUtils::SaveBytesToFile("GeneralSettings", temp.Path() / "file" / "sub", Bytes("x")), std::system_error);
  // A name that is a folder cannot be read or replaced.
  std::filesystem::create_directories(temp.Path() / "Dir.bytes");
  EXPECT_THROW((void)SaveLoadFileUtils::LoadBytesFromFile("Dir", temp.Path()), std::system_error);
  EXPECT_THROW(SaveLoadFileUtils::SaveBytesToFile("Dir", temp.Path(), Bytes("x")), std::system_error);
  // The failed saves above must also have removed any temporary file they had begun.
  std::size_t leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
    if (entry.path().filename().string().find(".tmp.") != std::string::npos) ++leftovers;
  EXPECT_EQ(leftovers, 0u);
}

}  // namespace
