// The credential store: secrets round-trip, never lie on disk in the clear, and are never logged.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/app/headless_runner.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/credential_store.h"
#include "engine/platform/preferences.h"

// Every rename and link of this program, with the mode its source file had at that moment: the
// last look at a saved file before it takes its name.
namespace {
// Tests the file-backed and in-memory credential stores by what they return and by the files they
// leave on disk. The program defines its own rename and link, which take the place of the C
// library's; each notes the source file's mode through Record and then calls the real function.
// One test empties that list with TakePlacements, runs saves and checks the modes. The other file
// tests work in a temporary folder and often open a second store on it, so that values must come
// from disk and not from the first object.
struct Placement {
  std::string from, to;
  int mode;
};
std::mutex g_placed_mutex;
std::vector<Placement> g_placed;
// Has to run before the real call, because after a rename the source name is gone. The mode is -1
// when the source cannot be examined, which equals no expected mode. The lock covers renames made
// on other threads.
void Record(const char* from, const char* to) {
  struct stat st {};
  int mode = lstat(from, &st) == 0 ? int(st.st_mode & 0777) : -1;
  std::lock_guard<std::mutex> lock(g_placed_mutex);
  g_placed.push_back({from, to, mode});
}
// Hands over the list and leaves it empty in one locked step, so a call whose result is dropped
// serves to forget earlier placements.
std::vector<Placement> TakePlacements() {
  std::lock_guard<std::mutex> lock(g_placed_mutex);
  return std::exchange(g_placed, {});
}
}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
  // RTLD_NEXT finds the next definition after this one, the C library's; a plain call to rename
  // would come back here without end. The static is looked up once.
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
  Record(from, to);
  return real(from, to);
}

// Watched as well because link also gives a finished file its final name, and unlike rename it
// fails if that name is taken.
extern "C" int link(const char* from, const char* to) noexcept {
  static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "link"));
  Record(from, to);
  return real(from, to);
}

namespace {

using namespace engine;
namespace fs = std::filesystem;

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "brannoc-cred-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    folder_ = dir_ + "/config";  // made by the store
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the permission bits alone, or -1 if the file is missing, so a missing file fails a
  // comparison with 0600.
  static int Mode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
  }
  std::string dir_, folder_;
  // Mixes ASCII, multi-byte characters and a long run of one letter. The tests also search for the
  // "pa55" prefix alone, which catches a partial leak.
  const std::string secret_ = "pa55-Секрет-" + std::string(40, 'z');
};

TEST_F(CredentialStoreTest, SecretsRoundTripAcrossInstances) {
  {
    FileCredentialStore s(folder_);
    EXPECT_FALSE(s.Load("account").has_value());
    ASSERT_TRUE(s.Save("account", secret_));
    // The length is given because the value begins with a NUL: 1 + 6 + 1 = 8 bytes, where a plain
    // literal would give an empty string.
    ASSERT_TRUE(s.Save("other", std::string("\0binary\xff", 8)));
    ASSERT_TRUE(s.Save("account", secret_ + "2"));  // replaced
  }
  FileCredentialStore s(folder_);
  EXPECT_EQ(s.Load("account"), secret_ + "2");
  EXPECT_EQ(s.Load("other"), std::string("\0binary\xff", 8));
  EXPECT_FALSE(s.Load("nobody").has_value());
  ASSERT_TRUE(s.Delete("account"));
  EXPECT_FALSE(FileCredentialStore(folder_).Load("account").has_value());
  EXPECT_EQ(FileCredentialStore(folder_).Load("other"), std::string("\0binary\xff", 8));
  // Deleting a name that was never saved counts as success.
  EXPECT_TRUE(s.Delete("nobody"));
}

TEST_F(CredentialStoreTest, FilesHoldNoSecretInTheClearAndOnlyTheOwnerMayReadThem) {
  LogCapture log;
  FileCredentialStore s(folder_);
  ASSERT_TRUE(s.Save("account", secret_));
  EXPECT_EQ(Mode(s.KeyPath()), 0600);
  EXPECT_EQ(Mode(s.SealedPath()), 0600);
  EXPECT_EQ(fs::file_size(s.KeyPath()), 32u);
  // Goes through whatever files the folder holds, so an additional file with readable content
  // would fail too.
  for (auto& e : fs::directory_iterator(folder_)) {
    auto bytes = ReadFile(e.path().string());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find(secret_), std::string::npos) << e.path();
    EXPECT_EQ(bytes->find("pa55"), std::string::npos) << e.path();
    EXPECT_EQ(bytes->find("account"), std::string::npos) << "names are sealed too: " << e.path();
  }
  // Two saves of the same secret seal differently (a fresh nonce each time).
  auto first = ReadFile(s.SealedPath());
  ASSERT_TRUE(s.Save("account", secret_));
  EXPECT_NE(ReadFile(s.SealedPath()), first);
  EXPECT_EQ(s.Load("account"), secret_);
  for (auto& line : log.Lines()) EXPECT_EQ(line.find("pa55"), std::string::npos) << line;
}

// The key and the sealed secrets are 0600 from their temporary file's creation on, whatever the
// umask: at the moment each takes its name, and afterwards.
TEST_F(CredentialStoreTest, NoFileOfASecretIsEverReadableByOthers) {
  // With a umask of 0 nothing is masked off: a file created with 0666 stays 0666, where a umask of
  // 077 would turn it into 0600 and hide the mistake. The 0600 must therefore come from the store
  // itself.
  mode_t old_umask = umask(0);
  // Drops what earlier tests in this process placed.
  TakePlacements();
  FileCredentialStore s(folder_);
  ASSERT_TRUE(s.Save("account", secret_));
  ASSERT_TRUE(s.Save("other", secret_));
  ASSERT_TRUE(s.Delete("other"));
  umask(old_umask);
  std::set<std::string> placed;
  for (auto& p : TakePlacements()) {
    if (p.to != s.KeyPath() && p.to != s.SealedPath()) continue;
    placed.insert(p.to);
    EXPECT_EQ(p.mode, 0600) << p.from << " became " << p.to;
  }
  // Proves that both files were seen taking their names; otherwise the loop could pass without
  // checking anything.
  EXPECT_EQ(placed, (std::set<std::string>{s.KeyPath(), s.SealedPath()}));
  EXPECT_EQ(Mode(s.KeyPath()), 0600);
  EXPECT_EQ(Mode(s.SealedPath()), 0600);
}

// Saves killed half-way (children that end without finishing or cleaning up) leave temporary
// copies of the sealed file and of a new key; the store removes them, and nothing else.
TEST_F(CredentialStoreTest, TemporariesOfKilledSavesAreRemoved) {
  { ASSERT_TRUE(FileCredentialStore(folder_).Save("account", secret_)); }
  FileCredentialStore paths(folder_);
  // Two interrupted saves of the sealed file and one of the key leave three temporaries.
  for (const std::string& target : {paths.SealedPath(), paths.SealedPath(), paths.KeyPath()}) {
    pid_t pid = fork();
    if (pid == 0) {
      // Allocated and never deleted, so no destructor gets the chance to remove the temporary
      // file.
      auto* out = new AtomicFileWriter(target, FileAccess::OWNER_ONLY);  // never finished
      // _exit skips exit handlers and static destructors, and keeps the child from running on into
      // the rest of the tests. Its status tells the parent whether the 256 KiB were written.
      _exit(out->Write(std::string(256 << 10, 'k')) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // This file and the next have names close to the store's own but are not its temporaries, so
  // they must survive.
  ASSERT_EQ(WriteFileAtomic(folder_ + "/credentials.sealed.corrupt", "kept"), "");
  ASSERT_EQ(WriteFileAtomic(folder_ + "/.credentials.sealed.notours", "kept"), "");
  auto names = [&] {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(folder_)) out.insert(e.path().filename().string());
    return out;
  };
  // The key, the sealed file, three temporaries and the two lookalikes make seven.
  ASSERT_EQ(names().size(), 7u);

  FileCredentialStore s(folder_);
  EXPECT_EQ(s.Load("account"), secret_);
  EXPECT_EQ(names(), (std::set<std::string>{"credentials.key", "credentials.sealed", "credentials.sealed.corrupt",
                                            ".credentials.sealed.notours"}));
}

TEST_F(CredentialStoreTest, AKeyFileOthersCanReadIsLimitedToItsOwner) {
  { ASSERT_TRUE(FileCredentialStore(folder_).Save("account", secret_)); }
  FileCredentialStore s(folder_);
  // The store object already exists when the mode changes, so it is Load that has to notice and
  // put back 0600.
  chmod(s.KeyPath().c_str(), 0644);
  LogCapture log;
  EXPECT_EQ(s.Load("account"), secret_);
  EXPECT_EQ(Mode(s.KeyPath()), 0600);
  EXPECT_EQ(log.Lines(LogLevel::WARNING).size(), 1u);
}

// Each case saves a secret, damages the folder, and expects Load to return nothing, log one error
// and keep the unreadable file under a .corrupt name.
TEST_F(CredentialStoreTest, SealedFilesThatDoNotOpenAreSetAside) {
  struct Case {
    const char* name;
    std::function<void(FileCredentialStore&)> damage;
  };
  std::vector<Case> cases = {
      {"one byte flipped", [](FileCredentialStore& s) {
         auto b = *ReadFile(s.SealedPath());
         // Changes a single bit in the middle of the file, which must be enough for the store to
         // refuse it.
         b[b.size() / 2] ^= 1;
         ASSERT_EQ(WriteFileAtomic(s.SealedPath(), b), "");
       }},
      {"cut short", [](FileCredentialStore& s) { ASSERT_EQ(WriteFileAtomic(s.SealedPath(), ReadFile(s.SealedPath())->substr(0, 20)), ""); }},
      {"the key was lost", [](FileCredentialStore& s) { fs::remove(s.KeyPath()); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from nothing, so a .corrupt file from the previous case cannot satisfy the check
    // below.
    fs::remove_all(folder_);
    { ASSERT_TRUE(FileCredentialStore(folder_).Save("account", secret_)); }
    {
      FileCredentialStore s(folder_);
      c.damage(s);
    }
    // A new object that has not loaded anything yet, so it meets the damage when it reads the
    // files.
    FileCredentialStore s(folder_);
    LogCapture log;
    EXPECT_FALSE(s.Load("account").has_value());
    EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
    EXPECT_TRUE(fs::exists(s.SealedPath() + ".corrupt"));
    // And the store works again afterwards.
    ASSERT_TRUE(s.Save("account", "new"));
    EXPECT_EQ(FileCredentialStore(folder_).Load("account"), "new");
  }
}

TEST_F(CredentialStoreTest, ADamagedKeyIsReplaced) {
  FileCredentialStore first(folder_);
  ASSERT_TRUE(first.Save("x", "y"));
  ASSERT_EQ(WriteFileAtomic(first.KeyPath(), "short"), "");
  // With no sealed file left, the five-byte key is the only fault, and Save must replace it before
  // sealing.
  fs::remove(first.SealedPath());
  LogCapture log;
  FileCredentialStore s(folder_);
  ASSERT_TRUE(s.Save("account", secret_));
  EXPECT_EQ(fs::file_size(s.KeyPath()), 32u);
  EXPECT_EQ(Mode(s.KeyPath()), 0600);
  EXPECT_EQ(FileCredentialStore(folder_).Load("account"), secret_);
}

TEST(Credentials, TheRunningAppKeepsSecretsInItsConfigFolderApartFromThePreferences) {
  HeadlessRunner run;
  ASSERT_TRUE(Credentials::Save("account", "hunter2-secret"));
  // Saved after the secret, so the preferences file is written while the secret is already held.
  Preferences::SetInt("X", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(Credentials::Load("account"), "hunter2-secret");
  EXPECT_TRUE(fs::exists(Application::ConfigDir() + "/credentials.sealed"));
  auto prefs = ReadFile(Application::ConfigDir() + "/preferences.json");
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->find("hunter2"), std::string::npos);

  // The new store starts empty, so the secret still sealed on disk is no longer found; the calls
  // below go to memory.
  Credentials::SetStore(std::make_unique<MemoryCredentialStore>());
  EXPECT_FALSE(Credentials::Load("account").has_value());
  ASSERT_TRUE(Credentials::Save("account", "m"));
  EXPECT_EQ(Credentials::Load("account"), "m");
  ASSERT_TRUE(Credentials::Delete("account"));
  EXPECT_FALSE(Credentials::Load("account").has_value());
}

}  // namespace
