// How the app runs: the command line, parsed once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppConfig {
  // The application's identifier in reverse-DNS form: its package name on Android, and the name
  // the platform's services know it by.
  std::string application_id = "com.brannoc.game";
  bool headless = false;
  int64_t frames = -1;              // stop after this many frames; -1 runs until quit
  std::string data_dir{};           // moves the data, config and cache folders under it
  std::string server{};             // the game server's base address
  std::string lang{};               // "ru" or "en", overriding the system language
  std::optional<uint64_t> seed{};   // fixes the random source
  std::string screenshot{};         // PNG written at frame `screenshot_frame`
  int64_t screenshot_frame = -1;
  std::string script{};             // scripted input
  bool bot = false;
  int width = 540, height = 960;
  float fixed_frame_time = 1.0f / 60.0f;  // headless frame time
  std::string start_scene{};        // the first scene to load; the first registered when empty
  bool deliver_notifications = false;
  std::vector<std::string> extra{}; // arguments left for the program

  // Parses `argv`; on a bad command line returns an explanation in `error`.
  [[nodiscard]] static AppConfig Parse(int argc, const char* const* argv, std::string& error);
  static const char* Usage();
};

}  // namespace engine
