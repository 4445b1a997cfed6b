// The preference store: round trips, damaged files, and a writer killed in the middle of saving.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "engine/app/headless_runner.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/preferences.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "brannoc-prefs-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(PreferenceStore, ValuesSurviveASaveAndALoad) {
  TempDir dir;
  std::string path = dir.Path() + "/sub/preferences.json";
  {
    PreferenceStore s(path);
    EXPECT_TRUE(s.Load());  // no file yet: empty
    s.SetInt("MAX_POINTS", 120);
    s.SetInt("NEGATIVE", -7);
    s.SetFloat("VOLUME", 0.1f);
    s.SetString("USER_PROFILE", "{\"Id\":42,\"Name\":\"Ёлка \\\"q\\\"\"}");
    s.SetString("EMPTY", "");
    ASSERT_EQ(s.Save(), "");
  }
  PreferenceStore s(path);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.GetInt("MAX_POINTS", 0), 120);
  EXPECT_EQ(s.GetInt("NEGATIVE", 0), -7);
  EXPECT_EQ(s.GetFloat("VOLUME", 0), 0.1f);  // exactly the same float
  EXPECT_EQ(s.GetString("USER_PROFILE"), "{\"Id\":42,\"Name\":\"Ёлка \\\"q\\\"\"}");
  EXPECT_TRUE(s.HasKey("EMPTY"));
  EXPECT_EQ(s.GetString("EMPTY", "default"), "");
  EXPECT_FALSE(s.HasKey("MISSING"));
  EXPECT_EQ(s.GetInt("MISSING", 5), 5);
}

TEST(PreferenceStore, AKeyHoldsOneKindAndOtherKindsReadAsTheDefault) {
  TempDir dir;
  PreferenceStore s(dir.Path() + "/p.json");
  s.SetString("K", "text");
  EXPECT_EQ(s.GetInt("K", 9), 9);
  s.SetInt("K", 3);
  EXPECT_EQ(s.GetString("K", "d"), "d");
  EXPECT_EQ(s.GetInt("K", 0), 3);
  EXPECT_EQ(s.GetFloat("K", 1.5f), 1.5f);
  s.DeleteKey("K");
  EXPECT_FALSE(s.HasKey("K"));
  s.SetInt("A", 1);
  s.SetFloat("B", 2);
  s.DeleteAll();
  EXPECT_FALSE(s.HasKey("A"));
  EXPECT_FALSE(s.HasKey("B"));
  ASSERT_EQ(s.Save(), "");
  PreferenceStore again(s.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_FALSE(again.HasKey("A"));
}

TEST(PreferenceStore, NonFiniteFloatsAreRefused) {
  TempDir dir;
  PreferenceStore s(dir.Path() + "/p.json");
  s.SetFloat("F", 1);
  LogCapture log;
  s.SetFloat("F", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s.GetFloat("F", 0), 1.0f);
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
}

TEST(PreferenceStore, DamagedFilesAreSetAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    std::string contents;
  };
  std::vector<Case> cases = {
      {"empty file", ""},
      {"cut short", "{\"ints\": {\"MAX_POINTS\": 12"},
      {"not an object", "[1, 2, 3]"},
      {"a section that is no object", "{\"ints\": 5}"},
      {"a value of the wrong kind", "{\"ints\": {\"A\": \"text\"}}"},
      {"an int out of range", "{\"ints\": {\"A\": 99999999999}}"},
      {"binary rubbish", std::string("\x00\xff\xfe{", 4)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.Path() + "/preferences.json";
    ASSERT_EQ(WriteFileAtomic(path, c.contents), "");
    PreferenceStore s(path);
    LogCapture log;
    EXPECT_FALSE(s.Load());
    ASSERT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
    EXPECT_NE(log.Lines(LogLevel::ERROR)[0].find("kept as " + path + ".corrupt"), std::string::npos)
        << log.Lines(LogLevel::ERROR)[0];
    EXPECT_EQ(ReadFile(path + ".corrupt"), c.contents);  // kept byte for byte
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(s.GetInt("A", 4), 4);
    // The game goes on: the next save writes a sound file.
    s.SetInt("A", 1);
    ASSERT_EQ(s.Save(), "");
    PreferenceStore again(path);
    EXPECT_TRUE(again.Load());
    EXPECT_EQ(again.GetInt("A", 0), 1);
  }
}

TEST(PreferenceStore, ASecondDamagedFileDoesNotReplaceTheFirst) {
  TempDir dir;
  std::string path = dir.Path() + "/preferences.json";
  LogCapture log;
  ASSERT_EQ(WriteFileAtomic(path, "first"), "");
  EXPECT_FALSE(PreferenceStore(path).Load());
  ASSERT_EQ(WriteFileAtomic(path, "second"), "");
  EXPECT_FALSE(PreferenceStore(path).Load());
  EXPECT_EQ(ReadFile(path + ".corrupt"), "first");
  EXPECT_EQ(ReadFile(path + ".2.corrupt"), "second");
}

// A file where the store's folder should be: the save fails naming the folder, and the changes stay
// for the next save.
TEST(PreferenceStore, AFolderThatCannotBeMadeFailsTheSaveAndKeepsTheChanges) {
  TempDir dir;
  const std::string blocker = dir.Path() + "/config";
  ASSERT_EQ(WriteFileAtomic(blocker, "a file"), "");
  const std::string path = blocker + "/app/preferences.json";
  PreferenceStore s(path);
  s.SetInt("A", 1);
  LogCapture log;
  EXPECT_EQ(s.Save(), "cannot create the folder " + blocker + "/app");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Preferences not saved: cannot create the folder " + blocker + "/app"});

  fs::remove(blocker);
  EXPECT_EQ(s.Save(), "");
  PreferenceStore again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetInt("A", 0), 1);
}

TEST(PreferenceStore, UnknownSectionsFromANewerBuildAreIgnored) {
  TempDir dir;
  std::string path = dir.Path() + "/preferences.json";
  ASSERT_EQ(WriteFileAtomic(path, R"({"ints": {"A": 1}, "doubles": {"B": 2}})"), "");
  PreferenceStore s(path);
  EXPECT_TRUE(s.Load());
  EXPECT_EQ(s.GetInt("A", 0), 1);
}

// A writer saving over and over is killed at a random moment; every time, the file still loads and
// holds either the last value the writer finished saving or the one it was saving.
TEST(PreferenceStore, SurvivesAWriterKilledInTheMiddleOfSaving) {
  TempDir dir;
  const std::string path = dir.Path() + "/preferences.json";
  constexpr int kSaves = 1000;

  // Runs a writer; it reports each finished save through the pipe. Returns its pid.
  auto start_writer = [&](int report_fd) {
    pid_t pid = fork();
    if (pid == 0) {
      PreferenceStore s(path);
      if (!s.Load()) _exit(4);  // the file the last writer left must load
      int base = s.GetInt("counter", 0);
      for (int i = 1; i <= kSaves; ++i) {
        int v = base + i;
        s.SetInt("counter", v);
        s.SetFloat("half", float(v) / 2);
        // A text whose length changes, so that a torn write could not pass for a whole one.
        s.SetString("text", "value-" + std::to_string(v) + std::string(size_t(v % 97), '#'));
        if (!s.Save().empty()) _exit(2);
        if (write(report_fd, &v, sizeof v) != sizeof v) _exit(3);
      }
      _exit(0);
    }
    return pid;
  };
  auto last_reported = [](int fd) {
    int v = 0, last = -1;
    while (read(fd, &v, sizeof v) == sizeof v) last = v;
    return last;
  };

  // One undisturbed run tells how long 1,000 saves take on this machine.
  auto t0 = std::chrono::steady_clock::now();
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = start_writer(fds[1]);
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(last_reported(fds[0]), kSaves);
    close(fds[0]);
  }
  auto full_run = std::chrono::steady_clock::now() - t0;
  auto full_us = std::max<int64_t>(1000, std::chrono::duration_cast<std::chrono::microseconds>(full_run).count());
  // Kill within the first 1.5 s at most: on a loaded machine 1,000 synced saves can take many
  // seconds, and every moment of a save is as likely in the first second as in the last.
  const int64_t window_us = std::min<int64_t>(full_us, 1500000);

  std::mt19937 rng(20240611);
  int killed_midway = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    PreferenceStore before(path);
    ASSERT_TRUE(before.Load());
    int old_value = before.GetInt("counter", -1);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = start_writer(fds[1]);
    close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, window_us)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++killed_midway;
    int finished = last_reported(fds[0]);
    close(fds[0]);
    int expected_old = finished >= 0 ? finished : old_value;

    LogCapture log;
    PreferenceStore after(path);
    ASSERT_TRUE(after.Load()) << "the file did not load after the kill";
    EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty());
    int v = after.GetInt("counter", -1);
    EXPECT_TRUE(v == expected_old || v == expected_old + 1) << "found " << v << ", last finished save " << expected_old;
    EXPECT_EQ(after.GetFloat("half", -1), float(v) / 2);
    EXPECT_EQ(after.GetString("text"), "value-" + std::to_string(v) + std::string(size_t(v % 97), '#'));
  }
  // Stray temporary files may remain from killed writers; nothing else in the folder.
  for (auto& e : fs::directory_iterator(dir.Path())) {
    std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "preferences.json" || name.rfind(".preferences.json.", 0) == 0) << name;
  }
  // And the next load removes them.
  ASSERT_TRUE(PreferenceStore(path).Load());
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"preferences.json"});
  RecordProperty("killed_midway", killed_midway);
}

// Temporary files of saves killed after writing 256 KB each: a load removes them (the folder
// would otherwise fill up one killed save at a time) and leaves every other file alone.
TEST(PreferenceStore, ALoadRemovesTheTemporariesOfKilledSavesAndNothingElse) {
  TempDir dir;
  const std::string path = dir.Path() + "/preferences.json";
  {
    PreferenceStore s(path);
    s.SetInt("A", 1);
    ASSERT_EQ(s.Save(), "");
  }
  for (int i = 0; i < 5; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      PreferenceStore s(path);
      s.SetString("BIG", std::string(256 << 10, 'v'));
      // The save as far as its last write, then the process ends without a word.
      auto* out = new AtomicFileWriter(path);
      _exit(out->Write(s.ToJson()) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> others = {"preferences.json.corrupt", "notes.txt", ".preferences.json.bak"};
  for (auto& name : others) ASSERT_EQ(WriteFileAtomic(dir.Path() + "/" + name, "keep"), "");
  auto names = [&] {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(dir.Path())) out.insert(e.path().filename().string());
    return out;
  };
  ASSERT_EQ(names().size(), 9u);

  PreferenceStore s(path);
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.GetInt("A", 0), 1);
  EXPECT_EQ(names(), (std::set<std::string>{"preferences.json", "preferences.json.corrupt", "notes.txt",
                                            ".preferences.json.bak"}));
}

TEST(Preferences, TheRunningAppsStoreIsSavedWhenTheAppPausesAndWhenItStops) {
  std::string path;
  {
    HeadlessRunner run;
    path = Application::ConfigDir() + "/preferences.json";
    EXPECT_EQ(path, run.DataDir() + "/config/preferences.json");
    Preferences::SetInt("CURRENT_POINTS", 40);
    Preferences::SetString("VisitedTime", "{}");
    EXPECT_FALSE(fs::exists(path));
    run.GetRuntime().SetApplicationPaused(true);
    PreferenceStore on_disk(path);
    ASSERT_TRUE(on_disk.Load());
    EXPECT_EQ(on_disk.GetInt("CURRENT_POINTS", 0), 40);
    EXPECT_EQ(on_disk.GetString("VisitedTime"), "{}");
  }
}

TEST(Preferences, LoadedWhenTheRuntimeStarts) {
  // A runner's folder goes with it, so this one writes the file before its runtime starts.
  std::string tmpl = (fs::temp_directory_path() / "brannoc-prefs-XXXXXX").string();
  std::string dir = mkdtemp(tmpl.data());
  ASSERT_TRUE(MakeDirectories(dir + "/config"));
  ASSERT_EQ(WriteFileAtomic(dir + "/config/preferences.json", R"({"ints": {"MAX_POINTS": 77}})"), "");
  {
    AppConfig config;
    config.Headless = true;
    config.DataDir = dir;
    Runtime runtime(config);
    EXPECT_EQ(Preferences::GetInt("MAX_POINTS", 0), 77);
    Preferences::SetInt("MAX_POINTS", 78);
  }
  PreferenceStore s(dir + "/config/preferences.json");
  ASSERT_TRUE(s.Load());
  EXPECT_EQ(s.GetInt("MAX_POINTS", 0), 78);  // saved when the runtime stopped
  fs::remove_all(dir);
}

}  // namespace
