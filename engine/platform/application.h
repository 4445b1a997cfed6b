// Application facts: where the game keeps its files, its version, the player's language, the
// platform, opening a web address and quitting.
//
//   std::string prefs = Application::ConfigDir() + "/preferences.json";
//   std::string v = Application::Version();            // "0.1.0", the build's project version
//   std::string id = Application::Identifier();        // "com.brannoc.game", from the app config
//   std::string lang = Application::SystemLanguage();  // "ru", "en", ... (--lang overrides)
//   Application::OpenUrl("https://example.org/policy.html");
//   Application::Quit();
//
// Folders (each created the first time it is asked for):
//   data     $XDG_DATA_HOME/brannoc    (default ~/.local/share/brannoc)   saved settings folders
//   config   $XDG_CONFIG_HOME/brannoc  (default ~/.config/brannoc)        preferences, credentials
//   cache    $XDG_CACHE_HOME/brannoc   (default ~/.cache/brannoc)         downloaded bundles
//   With --data-dir DIR they are DIR/data, DIR/config and DIR/cache.
//   package  read-only content: $BRANNOC_PACKAGE_DIR when set, else share/brannoc beside the
//            executable's folder (<exe>/../share/brannoc) when it exists, else the build tree's
//            share/brannoc. --data-dir does not move it: the packaged content is the same for
//            every data folder, and a test with its own data folder still needs the package.
// A relative XDG variable is ignored, as the XDG base-directory rules say.
//
// The answers come from the running app's command line (Host::Current().Config()), or from the
// defaults when no runtime exists (tools).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

struct AppConfig;

struct AppFolders {
  std::string Data{};
  std::string Config{};
  std::string Cache{};
  std::string Package{};
};

// Reads one environment variable; empty optional when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup ProcessEnvironment();

// The folders for `config` (not created). `executable` is the program's path ("" when unknown).
AppFolders ResolveAppFolders(const AppConfig& config, const EnvLookup& env, const std::string& executable);

// "ru" for ru_RU.UTF-8 and the like: the language of the first non-empty of LC_ALL, LC_MESSAGES and
// LANG, lower case; "en" for "C", "POSIX", nothing, or anything that names no language.
std::string LanguageFromEnvironment(const EnvLookup& env);

namespace Application {
std::string DataDir();
std::string ConfigDir();
std::string CacheDir();
std::string PackageDir();
const char* Version();
// The application identifier (reverse-DNS, AppConfig::application_id).
std::string Identifier();
// --lang when given, else the locale environment's language.
std::string SystemLanguage();
// "Linux" on desktop builds, "Android" on Android.
const char* Platform();
// Opens an http, https or market address with the desktop's handler (xdg-open, started without a
// shell) when a desktop session exists (DISPLAY or WAYLAND_DISPLAY is set); otherwise, and for any
// other kind of address, the address is only logged. True when a handler was started.
bool OpenUrl(const std::string& url);
// Asks the running app to stop at the end of this frame.
void Quit(int exit_code = 0);
// The folders of the running app (not created).
AppFolders Folders();
}  // namespace Application

}  // namespace engine
