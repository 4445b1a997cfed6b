// brannoc-server: see server/README.md and `brannoc-server --help`.
#include <chrono>
#include <ctime>
#include <iostream>
#include <mutex>

#include "server/server_app.h"

int main(int argc, char** argv) {
  using namespace Brannoc::Server;
  std::vector<std::string> args(argv + 1, argv + argc);
  ServerOptions options;
  try {
    options = ParseServerOptions(args);
  } catch (const OptionsError& e) {
    std::cerr << "brannoc-server: " << e.what() << "\n";
    return 2;
  }
  if (options.Help) {
    std::cout << ServerHelp();
    return 0;
  }
  // One line per event on standard error, with the time in UTC.
  auto log = [mutex = std::make_shared<std::mutex>()](const std::string& line) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                  tm.tm_sec, static_cast<int>(millis));
    std::lock_guard lock(*mutex);
    std::cerr << stamp << " " << line << "\n";
  };
  try {
    ServerApp app(options, log, std::cout);
    app.Run();
  } catch (const std::exception& e) {
    std::cerr << "brannoc-server: cannot start: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
