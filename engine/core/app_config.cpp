/*
 * Turns the command line into an AppConfig and holds the help text. Parse walks the arguments once
 * from left to right, and an option that needs a value also consumes the argument after it.
 * Numeric counts and seeds go through two strict parsers before they reach the config. The first
 * mistake stops the walk and is reported through `error`; the config returned still holds what was
 * read before it, so a caller has to look at `error` first.
 */
#include "engine/core/app_config.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

// The defaults quoted here are plain text: 540x960 repeats Width and Height in AppConfig, and 60
// repeats the number at the end of Parse, so they have to change together.
const char* AppConfig::Usage() {
  return "Options:\n"
         "  --headless              no window and no audio; fixed 1/60 s frames\n"
         "  --frames N              stop after N frames\n"
         "  --data-dir DIR          keep saved data, settings, preferences and caches under DIR\n"
         "  --server URL            the game server's base address\n"
         "  --server-ca FILE        trust this certificate authority (PEM) for a development\n"
         "                          server on this machine\n"
         "  --collector URL         the analytics collector's base address (default: --server)\n"
         "  --lang ru|en            the interface language (default: the system's)\n"
         "  --seed N                fix the random source\n"
         "  --screenshot FILE       write a PNG of the frame given by --at-frame; without\n"
         "                          --frames the run ends after that frame\n"
         "  --at-frame N            the frame for --screenshot (default 60)\n"
         "  --script FILE           scripted input (see the README)\n"
         "  --record FILE           write the run's taps, keys and seed as a script that\n"
         "                          --script replays frame for frame (headless runs)\n"
         "  --bot                   tap whenever the way ahead is clear\n"
         "  --size WxH              window size in pixels (default 540x960)\n"
         "  --scene NAME            the first scene to load (default: the first registered)\n"
         "  --deliver-notifications show due reminders and exit\n"
         "  --exit-when-playable    quit as soon as the start screen takes a tap (start-up timing)\n"
         "  --help                  this text\n";
}

namespace {
// Whole decimal numbers only; a value out of range is an error, not the nearest number.
bool ParseInt(const char* s, int64_t& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // Leftover text refuses the value: "12x" stops at the x, and "abc" stops at its first letter
  // with nothing read.
  if (*end || errno == ERANGE) return false;
  out = v;
  return true;
}

// A seed takes any 64-bit value; a negative one counts down from the top of the range.
bool ParseSeed(const char* s, uint64_t& out) {
  if (!s || !*s) return false;
  if (*s == '-') {
    int64_t n = 0;
    if (!ParseInt(s, n)) return false;
    // The cast wraps modulo 2^64, so -1 becomes 18446744073709551615.
    out = uint64_t(n);
    return true;
  }
  // strtoull skips leading spaces and accepts a minus sign, so " -1" would wrap round silently;
  // asking for a digit first refuses it.
  if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (*end || errno == ERANGE) return false;
  out = v;
  return true;
}
}  // namespace

AppConfig AppConfig::Parse(int argc, const char* const* argv, std::string& error) {
  AppConfig c;
  error.clear();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves `i` on to the value, so the loop does not read it as an option. The next argument is
    // taken whatever it looks like: in "--frames -5" the -5 gets as far as the range check and is
    // refused there.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    int64_t n = 0;
    if (a == "--headless") c.Headless = true;
    else if (a == "--bot") c.Bot = true;
    else if (a == "--deliver-notifications") c.DeliverNotifications = true;
    else if (a == "--exit-when-playable") c.ExitWhenPlayable = true;
    else if (a == "--frames") {
      const char* v = value("a number of frames");
      // The break leaves the for loop, so the message set by `value` is the one the caller sees.
      if (!v) break;
      // Zero is accepted; refusing negatives keeps -1 free to mean that no limit was given.
      if (!ParseInt(v, n) || n < 0) { error = "--frames needs a number of frames, not '" + std::string(v) + "'"; break; }
      c.Frames = n;
    } else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) break;
      uint64_t seed = 0;
      if (!ParseSeed(v, seed)) { error = "--seed needs a number, not '" + std::string(v) + "'"; break; }
      c.Seed = seed;
    } else if (a == "--at-frame") {
      const char* v = value("a frame number");
      if (!v) break;
      // Frames count from 1: a screenshot of frame 0 would never be taken.
      if (!ParseInt(v, n) || n < 1) { error = "--at-frame needs a frame number, not '" + std::string(v) + "'"; break; }
      c.ScreenshotFrame = n;
    } else if (a == "--data-dir") {
      const char* v = value("a folder");
      if (!v) break;
      c.DataDir = v;
    } else if (a == "--server") {
      const char* v = value("an address");
      if (!v) break;
      c.Server = v;
    } else if (a == "--server-ca") {
      const char* v = value("a certificate file");
      if (!v) break;
      c.ServerCa = v;
    } else if (a == "--collector") {
      const char* v = value("an address");
      if (!v) break;
      c.Collector = v;
    } else if (a == "--lang") {
      const char* v = value("ru or en");
      if (!v) break;
      if (std::strcmp(v, "ru") != 0 && std::strcmp(v, "en") != 0) { error = "--lang takes ru or en, not '" + std::string(v) + "'"; break; }
      c.Lang = v;
    } else if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) break;
      c.Screenshot = v;
    } else if (a == "--script") {
      const char* v = value("a file name");
      if (!v) break;
      c.Script = v;
    } else if (a == "--record") {
      const char* v = value("a file name");
      if (!v) break;
      c.Record = v;
    } else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) break;
      c.StartScene = v;
    } else if (a == "--size") {
      const char* v = value("WIDTHxHEIGHT");
      if (!v) break;
      int w = 0, h = 0;
      char x = 0, extra = 0;
      // Exactly three conversions must succeed: "540x" gives two, and "540x960p" gives four
      // because `extra` catches the p. Both sides must lie within 16 to 16384, ends included.
      if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 || w > 16384 || h > 16384) {
        error = "--size takes WIDTHxHEIGHT, like 540x960, not '" + std::string(v) + "'";
        break;
      }
      c.Width = w;
      c.Height = h;
    } else if (a == "--help" || a == "-h") {
      // Help leaves the same way as a mistake, but with the bare word "help", which a caller can
      // compare for.
      error = "help";
      break;
    } else {
      error = "unknown option '" + a + "'";
      break;
    }
  }
  // Done after the loop so that --screenshot and --at-frame may come in either order. A negative
  // frame means none was given, since --at-frame takes nothing below 1.
  if (error.empty() && !c.Screenshot.empty() && c.ScreenshotFrame < 0) c.ScreenshotFrame = 60;
  return c;
}

}  // namespace engine
