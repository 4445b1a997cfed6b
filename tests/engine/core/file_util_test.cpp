// Atomic saves: the modes their files have at every moment, and the clean-up of temporary files
// that interrupted saves leave behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "engine/core/file_util.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class FileUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "brannoc-files-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  static int Mode(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
  }
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

// The mode while the contents are written, once they are synced, and after the rename; a loose
// umask must not widen an owner-only file at any of these moments.
TEST_F(FileUtilTest, AFileKeepsItsModeFromCreationToRename) {
  struct Case {
    FileAccess access;
    int final_mode;
  };
  mode_t old_umask = umask(0);
  for (auto c : {Case{FileAccess::OWNER_ONLY, 0600}, Case{FileAccess::EVERYONE, 0644}}) {
    SCOPED_TRACE(c.final_mode);
    const std::string path = dir_ + "/saved";
    AtomicFileWriter out(path, c.access);
    ASSERT_TRUE(out.IsOpen()) << out.Error();
    EXPECT_EQ(Mode(out.TemporaryPath()), 0600) << "created private";
    ASSERT_TRUE(out.Write(std::string(300000, 's')));
    EXPECT_EQ(Mode(out.TemporaryPath()), 0600) << "written private";
    ASSERT_TRUE(out.Sync());
    EXPECT_EQ(Mode(out.TemporaryPath()), c.final_mode) << "just before the rename";
    ASSERT_EQ(out.Commit(), "");
    EXPECT_EQ(Mode(path), c.final_mode);
    EXPECT_EQ(Names(), std::set<std::string>{"saved"});
  }
  umask(old_umask);
}

TEST_F(FileUtilTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  const std::string path = dir_ + "/saved";
  ASSERT_EQ(WriteFileAtomic(path, "old"), "");
  {
    AtomicFileWriter out(path);
    ASSERT_TRUE(out.Write("half of the new"));
  }  // given up: not committed
  EXPECT_EQ(ReadFile(path), "old");
  // A folder in the way of the rename: the save fails, saying so.
  fs::create_directories(dir_ + "/blocked/inside");
  std::string err = WriteFileAtomic(dir_ + "/blocked", "new");
  EXPECT_EQ(err.rfind("cannot replace " + dir_ + "/blocked: ", 0), 0u) << err;
  EXPECT_EQ(Names(), (std::set<std::string>{"blocked", "saved"}));
}

// Only temporary files of the given file, of our own naming, that no save holds, are removed.
TEST_F(FileUtilTest, StaleTemporariesOfTheFileAreRemovedAndNothingElse) {
  const std::string path = dir_ + "/preferences.json";
  ASSERT_EQ(WriteFileAtomic(path, "{}"), "");
  // Saves killed half-way (a child that exits without committing or cleaning up).
  for (int i = 0; i < 3; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      auto* out = new AtomicFileWriter(path);  // never destroyed: the process ends as if killed
      out->Write(std::string(256 << 10, 'v'));
      _exit(out->IsOpen() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(Names().size(), 4u);
  const std::set<std::string> others = {
      "preferences.json",         "preferences.json.corrupt", ".preferences.json.abc12",
      ".preferences.json.abc1234", ".preferences.json.ab-12x", ".other.json.Abc123",
      "preferences.json.Abc123",  "notes.txt"};
  for (auto& name : others) {
    if (name != "preferences.json") {
      ASSERT_EQ(WriteFileAtomic(dir_ + "/" + name, "keep"), "");
    }
  }
  // A link of our naming is not followed, and what it leads to stays.
  fs::create_directory(dir_ + "/elsewhere");
  ASSERT_EQ(WriteFileAtomic(dir_ + "/elsewhere/target", "target"), "");
  fs::create_symlink(dir_ + "/elsewhere/target", dir_ + "/.preferences.json.Link99");
  // A save in progress keeps its temporary file.
  AtomicFileWriter running(path);
  ASSERT_TRUE(running.Write("{\"ints\": {}}"));

  EXPECT_EQ(RemoveStaleTemporaryFiles(path), 3);

  std::set<std::string> expected = others;
  expected.insert({"elsewhere", ".preferences.json.Link99", fs::path(running.TemporaryPath()).filename().string()});
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(ReadFile(dir_ + "/elsewhere/target"), "target");
  ASSERT_EQ(running.Commit(), "");
  EXPECT_EQ(ReadFile(path), "{\"ints\": {}}");
  EXPECT_EQ(RemoveStaleTemporaryFiles(dir_ + "/missing/preferences.json"), 0);
}

TEST_F(FileUtilTest, ReadFileGivesTheWholeFile) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (auto& c : std::vector<Case>{{"empty", ""},
                                   {"binary", std::string("\0\x01\xff", 3)},
                                   {"larger than one read", std::string((1 << 20) + 7, 'r')}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WriteFileAtomic(dir_ + "/f", c.bytes), "");
    EXPECT_EQ(ReadFile(dir_ + "/f"), c.bytes);
  }
  EXPECT_FALSE(ReadFile(dir_ + "/none").has_value());
  EXPECT_FALSE(ReadFile(dir_).has_value());  // a folder
}

}  // namespace
