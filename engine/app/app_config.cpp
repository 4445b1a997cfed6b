/*
 * Turns command-line arguments into an AppConfig. Parse walks the arguments once from left to
 * right, and an option that needs a value takes the next argument through a small helper. The
 * first problem ends the walk with a text in `error`, so a caller must look at `error` before
 * using the config, which then holds just the options read so far. An option given twice keeps its
 * last value.
 */
#include "engine/app/app_config.h"

#include <cstdlib>
#include <cstring>

namespace engine {

const char* AppConfig::Usage() {
  return "Options:\n"
         "  --headless              no window and no audio; fixed 1/60 s frames\n"
         "  --frames N              stop after N frames\n"
         "  --data-dir DIR          keep saved data, settings, preferences and caches under DIR\n"
         "  --server URL            the game server's base address\n"
         "  --lang ru|en            the interface language (default: the system's)\n"
         "  --seed N                fix the random source\n"
         "  --screenshot FILE       write a PNG of the frame given by --at-frame\n"
         "  --at-frame N            the frame for --screenshot (default 60)\n"
         "  --script FILE           scripted input (see the README)\n"
         "  --bot                   tap whenever the way ahead is clear\n"
         "  --size WxH              window size in pixels (default 540x960)\n"
         "  --deliver-notifications show due reminders and exit\n"
         "  --help                  this text\n";
}

namespace {
// Accepts a whole decimal number with nothing after it: "12" gives 12, while "12x" and "" are
// refused and leave `out` as it was.
bool ParseInt(const char* s, int64_t& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 10);
  if (*end) return false;
  out = v;
  return true;
}
}  // namespace

AppConfig AppConfig::Parse(int argc, const char* const* argv, std::string& error) {
  AppConfig c;
  error.clear();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option, whatever it looks like: in `--server --bot` the address
    // is "--bot". Null means `error` is already set.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      // Moving `i` here makes the loop's own step pass over the value instead of reading it as an
      // option.
      return argv[++i];
    };
    int64_t n = 0;
    if (a == "--headless") c.headless = true;
    else if (a == "--bot") c.bot = true;
    else if (a == "--deliver-notifications") c.deliver_notifications = true;
    else if (a == "--frames") {
      const char* v = value("a number of frames");
      if (!v) break;
      if (!ParseInt(v, n) || n < 0) { error = "--frames needs a number of frames, not '" + std::string(v) + "'"; break; }
      c.frames = n;
    } else if (a == "--seed") {
      const char* v = value("a number");
      if (!v) break;
      if (!ParseInt(v, n)) { error = "--seed needs a number, not '" + std::string(v) + "'"; break; }
      // A negative seed wraps around: -1 becomes 2^64 - 1.
      c.seed = uint64_t(n);
    } else if (a == "--at-frame") {
      const char* v = value("a frame number");
      if (!v) break;
      if (!ParseInt(v, n) || n < 0) { error = "--at-frame needs a frame number, not '" + std::string(v) + "'"; break; }
      c.screenshot_frame = n;
    } else if (a == "--data-dir") {
      const char* v = value("a folder");
      if (!v) break;
      c.data_dir = v;
    } else if (a == "--server") {
      const char* v = value("an address");
      if (!v) break;
      c.server = v;
    } else if (a == "--lang") {
      const char* v = value("ru or en");
      if (!v) break;
      if (std::strcmp(v, "ru") != 0 && std::strcmp(v, "en") != 0) { error = "--lang takes ru or en, not '" + std::string(v) + "'"; break; }
      c.lang = v;
    } else if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) break;
      c.screenshot = v;
    } else if (a == "--script") {
      const char* v = value("a file name");
      if (!v) break;
      c.script = v;
    } else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) break;
      c.start_scene = v;
    } else if (a == "--size") {
      const char* v = value("WIDTHxHEIGHT");
      if (!v) break;
      int w = 0, h = 0;
      char x = 0, extra = 0;
      // Exactly three matches means the last %c found nothing: "540x960" gives 3, "540x960p" gives
      // 4 and "540" gives 1.
      if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 16 || h < 16 || w > 16384 || h > 16384) {
        error = "--size takes WIDTHxHEIGHT, like 540x960, not '" + std::string(v) + "'";
        break;
      }
      c.width = w;
      c.height = h;
    } else if (a == "--help" || a == "-h") {
      // Not a failure: App::Main compares `error` with this word and returns 0, where other texts
      // make it return 2.
      error = "help";
      break;
    } else {
      error = "unknown option '" + a + "'";
      break;
    }
  }
  // --at-frame refuses negative numbers, so a negative one here means it was not given. Done after
  // the loop, so the two options may come in either order.
  if (error.empty() && !c.screenshot.empty() && c.screenshot_frame < 0) c.screenshot_frame = 60;
  return c;
}

}  // namespace engine
