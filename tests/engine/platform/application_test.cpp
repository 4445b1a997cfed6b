// Application facts: folders, language, version, platform, opening addresses, quitting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/app/headless_runner.h"
#include "engine/core/app_config.h"
#include "engine/app/runtime.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Checks what the application reports about itself and how it hands addresses to the desktop. The
// folder and language tests call the resolving functions directly with a made-up environment: Env
// copies a map into a lookup that answers nullopt for a missing name, so unset and empty variables
// stay distinct. The tests of the running app start a HeadlessRunner or Runtime and read the
// static Application calls. The address tests change the real process environment instead, and put
// a recording script first on PATH in place of xdg-open.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// The expected folders are listed in the order data, config, cache, package. The package entry
// stays empty and is not compared, since neither the XDG variables nor the data folder decide it.
TEST(AppFolders, FollowTheXdgVariablesOrTheDataDirOption) {
  struct Case {
    const char* name;
    std::string data_dir;
    std::map<std::string, std::string> env;
    AppFolders expected;  // package left out
  };
  std::vector<Case> cases = {
      {"home only", "", {{"HOME", "/home/p"}},
       {"/home/p/.local/share/brannoc", "/home/p/.config/brannoc", "/home/p/.cache/brannoc", ""}},
      {"xdg variables", "",
       {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_CACHE_HOME", "/k"}},
       {"/d/brannoc", "/c/brannoc", "/k/brannoc", ""}},
      {"relative or empty xdg variables are ignored", "",
       {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "rel"}, {"XDG_CONFIG_HOME", ""}},
       {"/home/p/.local/share/brannoc", "/home/p/.config/brannoc", "/home/p/.cache/brannoc", ""}},
      {"--data-dir moves all three", "/tmp/run1",
       {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}},
       {"/tmp/run1/data", "/tmp/run1/config", "/tmp/run1/cache", ""}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig config;
    config.DataDir = c.data_dir;
    AppFolders f = ResolveAppFolders(config, Env(c.env), "");
    EXPECT_EQ(f.Data, c.expected.Data);
    EXPECT_EQ(f.Config, c.expected.Config);
    EXPECT_EQ(f.Cache, c.expected.Cache);
  }
}

// Tries the three sources from weakest to strongest: the build tree's folder, share/brannoc beside
// the executable's bin folder, then BRANNOC_PACKAGE_DIR. The order matters, because the first
// check needs share/brannoc not to exist yet.
TEST(AppFolders, PackageFolderIsTheEnvironmentsTheInstalledOneOrTheBuilds) {
  // mkdtemp writes the final name over the X characters, so the template has to be a writable
  // string.
  std::string tmpl = (fs::temp_directory_path() / "brannoc-app-XXXXXX").string();
  std::string root = mkdtemp(tmpl.data());
  ASSERT_TRUE(MakeDirectories(root + "/bin"));
  AppConfig config;
  config.DataDir = "/tmp/elsewhere";  // does not move the package
  // Not installed: the build tree's folder.
  std::string built = ResolveAppFolders(config, Env({}), root + "/bin/brannoc").Package;
  EXPECT_NE(built.find("share/brannoc"), std::string::npos) << built;
  // Installed beside the executable.
  ASSERT_TRUE(MakeDirectories(root + "/share/brannoc"));
  EXPECT_EQ(ResolveAppFolders(config, Env({}), root + "/bin/brannoc").Package, root + "/share/brannoc");
  // The installed folder still exists here, so this shows that the variable wins over it.
  EXPECT_EQ(ResolveAppFolders(config, Env({{"BRANNOC_PACKAGE_DIR", "/pkg"}}), root + "/bin/brannoc").Package, "/pkg");
  fs::remove_all(root);
}

TEST(AppFolders, TheRunningAppsFoldersAreMadeUnderItsDataDir) {
  HeadlessRunner run;
  EXPECT_EQ(Application::DataDir(), run.DataDir() + "/data");
  EXPECT_EQ(Application::CacheDir(), run.DataDir() + "/cache");
  EXPECT_TRUE(fs::is_directory(run.DataDir() + "/data"));
  EXPECT_TRUE(fs::is_directory(run.DataDir() + "/cache"));
}

// LC_ALL comes before LC_MESSAGES, and that before LANG; an empty value is passed over. The
// language is the part before "_", "." or "@", so "ru_UA.KOI8-U" gives "ru". C, POSIX, no locale
// at all and a name that is not letters give "en".
TEST(SystemLanguage, ComesFromTheLocaleEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* expected;
  };
  for (auto& c : std::vector<Case>{
           {{{"LC_ALL", "ru_RU.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ru"},
           {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}, {"LANG", "ru_RU"}}, "de"},
           {{{"LANG", "ru_UA.KOI8-U"}}, "ru"},
           {{{"LANG", "sr@latin"}}, "sr"},
           {{{"LANG", "C.UTF-8"}}, "en"},
           {{{"LANG", "POSIX"}}, "en"},
           {{}, "en"},
           {{{"LANG", "12_34"}}, "en"},
       }) {
    EXPECT_EQ(LanguageFromEnvironment(Env(c.env)), c.expected);
  }
}

TEST(SystemLanguage, TheLangOptionWins) {
  HeadlessOptions options;
  options.Lang = "ru";
  HeadlessRunner run(options);
  EXPECT_EQ(Application::SystemLanguage(), "ru");
}

TEST(ApplicationFacts, VersionIsTheProjectVersion) {
  auto cmake = ReadFile(std::string(BRANNOC_SOURCE_DIR) + "/CMakeLists.txt");
  ASSERT_TRUE(cmake);
  const std::string marker = "project(Brannoc VERSION ";
  size_t at = cmake->find(marker);
  ASSERT_NE(at, std::string::npos);
  at += marker.size();
  // The version runs to the first character that is neither a digit nor a dot, so "1.2.3
  // LANGUAGES" would give "1.2.3".
  std::string version = cmake->substr(at, cmake->find_first_not_of("0123456789.", at) - at);
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(Application::Version(), version);
  EXPECT_STREQ(Application::Platform(), "Linux");
}

TEST(ApplicationFacts, TheIdentifierComesFromTheRunningAppsConfig) {
  EXPECT_EQ(Application::Identifier(), "com.brannoc.game") << "the game's, when no app runs";
  AppConfig config;
  config.Headless = true;
  config.ApplicationId = "com.brannoc.samples.dash";
  {
    // The block ends this runtime before the HeadlessRunner below starts another with its own
    // configuration.
    Runtime runtime(config);
    EXPECT_EQ(Application::Identifier(), "com.brannoc.samples.dash");
  }
  HeadlessRunner run;
  EXPECT_EQ(Application::Identifier(), "com.brannoc.game");
}

// Quit only leaves a request and an exit code with the runtime. The process goes on, so both can
// be read straight afterwards.
TEST(ApplicationFacts, QuitAsksTheRuntimeToStop) {
  HeadlessRunner run;
  Application::Quit(3);
  EXPECT_TRUE(run.GetRuntime().QuitRequested());
  EXPECT_EQ(run.GetRuntime().ExitCode(), 3);
}

class OpenUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "brannoc-url-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    // A display variable that was unset gets no entry, so TearDown unsets it again and does not
    // leave it set but empty.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "PATH"})
      if (const char* old = std::getenv(v)) saved_[v] = old;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A stand-in for xdg-open that records the arguments it was given, one per line.
    std::ofstream(dir_ + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << dir_
                                      << "/args.tmp\"\nmv \"" << dir_ << "/args.tmp\" \"" << dir_ << "/args\"\n";
    // The temporary stream above is closed at the end of its statement, so the script is complete
    // before it is made executable and run.
    fs::permissions(dir_ + "/xdg-open", fs::perms::owner_all);
    // The folder goes in front of the old PATH and does not replace it, because the script itself
    // needs to find mv.
    setenv("PATH", (dir_ + ":" + saved_["PATH"]).c_str(), 1);
  }
  void TearDown() override {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "PATH"}) {
      if (saved_.count(v)) setenv(v, saved_[v].c_str(), 1);
      else unsetenv(v);
    }
    fs::remove_all(dir_);
  }
  // Polls every 10 ms for up to 10 s, as the handler may still be running when OpenUrl returns.
  // The script writes args.tmp and renames it to args when done, so a file that exists is a
  // complete one.
  std::optional<std::string> WaitForArgs() {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir_ + "/args") && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(dir_ + "/args");
  }
  std::string dir_;
  std::map<std::string, std::string> saved_;
};

TEST_F(OpenUrlTest, OpensWebAndStoreAddressesWithTheDesktopHandler) {
  setenv("DISPLAY", ":99", 1);
  LogCapture log;
  // Quotes and shell characters reach the handler untouched, as one argument.
  const std::string url = "https://example.org/policy.html?a=1&b='x';$(touch_nothing)";
  EXPECT_TRUE(Application::OpenUrl(url));
  // The script ends each argument with a newline, so an address split in two would show up as an
  // extra line.
  EXPECT_EQ(WaitForArgs(), url + "\n");
  // Without this the second wait would return at once with the first address.
  fs::remove(dir_ + "/args");
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(Application::OpenUrl("market://details?id=com.example.game"));
  EXPECT_EQ(WaitForArgs(), "market://details?id=com.example.game\n");
}

TEST_F(OpenUrlTest, OtherAddressesAndSessionsWithoutADesktopAreOnlyLogged) {
  // A desktop is present during the loop, so each refusal is due to the address alone: its scheme,
  // a leading dash, a space or a newline.
  setenv("DISPLAY", ":99", 1);
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://a b", "https://x\n"}) {
    // A new capture for each address keeps the count of one warning per refusal.
    LogCapture log;
    EXPECT_FALSE(Application::OpenUrl(url)) << url;
    EXPECT_EQ(log.Lines(LogLevel::WARNING).size(), 1u) << url;
  }
  unsetenv("DISPLAY");
  LogCapture log;
  EXPECT_FALSE(Application::OpenUrl("https://example.org/"));
  EXPECT_TRUE(log.Contains("No desktop session to open https://example.org/"));
  // Leaves a handler that was started after all some time to write its file before the check that
  // there is none.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(dir_ + "/args"));
}

}  // namespace
