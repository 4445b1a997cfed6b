/*
 * Works out where the app keeps its files, which language the player uses, and how to hand a web
 * address to the desktop. The folder and language rules are functions of a configuration and an
 * environment lookup passed in, so they can run on made-up input. The Application functions feed
 * them the running app's configuration, or defaults without a Host, together with the real
 * environment. Nothing is cached: each call works the answer out again.
 */
#include "engine/platform/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/app_config.h"
#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"

#ifndef BRANNOC_VERSION
#define BRANNOC_VERSION "0.0.0"
#endif
#ifndef BRANNOC_BUILD_SHARE_DIR
#define BRANNOC_BUILD_SHARE_DIR ""
#endif

// POSIX leaves it to the program to declare this; OpenUrl passes it on to the process it starts.
extern char** environ;

namespace engine {

namespace fs = std::filesystem;

// The value is copied out because the pointer from getenv may become invalid when the environment
// changes.
EnvLookup ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string XdgFolder(const EnvLookup& env, const char* variable, const char* fallback) {
  // XDG_DATA_HOME=data is relative and so ignored, which gives $HOME/.local/share. Without a
  // usable HOME the base is /tmp.
  if (auto v = env(variable); v && !v->empty() && (*v)[0] == '/') return *v;
  std::string home;
  if (auto h = env("HOME"); h && !h->empty()) home = *h;
  else home = "/tmp";
  return home + "/" + fallback;
}

std::string ExecutablePath() {
  std::error_code ec;
  // On Linux this link names the running program. On an error the empty result makes
  // ResolveAppFolders skip the look beside the executable.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

AppConfig CurrentConfig() { return Host::Exists() ? Host::Current().Config() : AppConfig{}; }

std::string Ensure(std::string folder) {
  // A folder that cannot be made shows as the failure of the first file written in it, which names
  // the path; the folder's name is still the right answer here.
  if (!folder.empty()) (void)MakeDirectories(folder);
  return folder;
}

}  // namespace

AppFolders ResolveAppFolders(const AppConfig& config, const EnvLookup& env, const std::string& executable) {
  AppFolders f;
  if (!config.DataDir.empty()) {
    std::error_code ec;
    // A relative folder is resolved against the working directory of the moment; if that fails, it
    // is used as given.
    fs::path base = fs::absolute(config.DataDir, ec);
    if (ec) base = config.DataDir;
    f.Data = (base / "data").string();
    f.Config = (base / "config").string();
    f.Cache = (base / "cache").string();
  } else {
    f.Data = XdgFolder(env, "XDG_DATA_HOME", ".local/share") + "/brannoc";
    f.Config = XdgFolder(env, "XDG_CONFIG_HOME", ".config") + "/brannoc";
    f.Cache = XdgFolder(env, "XDG_CACHE_HOME", ".cache") + "/brannoc";
  }
  if (auto p = env("BRANNOC_PACKAGE_DIR"); p && !p->empty()) {
    f.Package = *p;
  } else {
    std::error_code ec;
    fs::path installed;
    // Two steps up from the program: /opt/game/bin/brannoc gives /opt/game/share/brannoc.
    if (!executable.empty()) installed = fs::path(executable).parent_path().parent_path() / "share" / "brannoc";
    if (!installed.empty() && fs::is_directory(installed, ec)) f.Package = installed.lexically_normal().string();
    else f.Package = BRANNOC_BUILD_SHARE_DIR;
  }
  return f;
}

// Cuts the locale at its first separator, so pt_BR.UTF-8 and pt-BR both give "pt".
std::string LanguageFromEnvironment(const EnvLookup& env) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable that is set decides, even when it names no language: LC_ALL=C with
    // LANG=ru_RU.UTF-8 gives "en".
    if (auto v = env(name); v && !v->empty()) {
      locale = *v;
      break;
    }
  }
  // language[_territory][.codeset][@modifier]
  std::string lang;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    lang += char(std::tolower(static_cast<unsigned char>(c)));
  }
  // Language codes have two or three letters, so "c" and "posix" fail here, and so does an empty
  // string.
  bool letters = lang.size() == 2 || lang.size() == 3;
  for (char c : lang) letters = letters && c >= 'a' && c <= 'z';
  if (!letters) return "en";  // "C", "POSIX", unset or unreadable
  return lang;
}

namespace Application {

AppFolders Folders() { return ResolveAppFolders(CurrentConfig(), ProcessEnvironment(), ExecutablePath()); }
std::string DataDir() { return Ensure(Folders().Data); }
std::string ConfigDir() { return Ensure(Folders().Config); }
std::string CacheDir() { return Ensure(Folders().Cache); }
std::string PackageDir() { return Folders().Package; }

const char* Version() { return BRANNOC_VERSION; }

std::string Identifier() { return CurrentConfig().ApplicationId; }

std::string SystemLanguage() {
  AppConfig c = CurrentConfig();
  // Returned exactly as given on the command line, without the lower-casing and cutting done for
  // locales.
  if (!c.Lang.empty()) return c.Lang;
  return LanguageFromEnvironment(ProcessEnvironment());
}

const char* Platform() {
#ifdef __ANDROID__
  return "Android";
#else
  return "Linux";
#endif
}

bool OpenUrl(const std::string& url) {
  std::string scheme;
  size_t colon = url.find(':');
  // Without a colon the scheme stays empty and the address is refused below.
  if (colon != std::string::npos)
    for (size_t i = 0; i < colon; ++i) scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
  bool control = false;
  // Spaces and control characters are refused anywhere in the address. Bytes from 0x80 up pass, so
  // unescaped UTF-8 is let through.
  for (unsigned char c : url) control = control || c < 0x20 || c == 0x7f || c == ' ';
  if ((scheme != "http" && scheme != "https" && scheme != "market") || control) {
    Log::Warning("Not opening \"" + url + "\": only http, https and market addresses are opened");
    return false;
  }
  // A variable that is set but empty counts as unset.
  auto set = [](const char* v) { return v && *v; };
  if (!set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY"))) {
    Log::Info("No desktop session to open " + url);
    return false;
  }
  // An argument vector, never a shell: the address cannot run anything, and its scheme check
  // above keeps it from being read as an option.
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns the error number itself, so errno is not consulted.
  int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ);
  if (err != 0) {
    Log::Warning("Cannot open " + url + ": xdg-open: " + std::strerror(err));
    return false;
  }
  // The handler may run for long (it can be the browser itself): reap it off the main thread.
  std::thread([pid] {
    // Without this wait the finished child would stay a zombie for as long as the app runs. The
    // pid is captured by value because the thread outlives the call, and the exit status is not
    // looked at.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  Log::Info("Opening " + url);
  return true;
}

void Quit(int exit_code) {
  // Without a running app there is nothing to stop, and the call does nothing.
  if (Host::Exists()) Host::Current().RequestQuit(exit_code);
}

}  // namespace Application

}  // namespace engine
