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
  std::string ApplicationId = "com.brannoc.game";
  bool Headless = false;
  int64_t Frames = -1;              // stop after this many frames; -1 runs until quit
  std::string DataDir{};           // moves the data, config and cache folders under it
  std::string Server{};             // the game server's base address
  std::string ServerCa{};           // an extra certificate authority (PEM) for a development server
  std::string Collector{};          // where analytics batches go (default: Server)
  std::string Lang{};               // "ru" or "en", overriding the system language
  std::optional<uint64_t> Seed{};   // fixes the random source
  std::string Screenshot{};         // PNG written at frame `screenshot_frame`
  int64_t ScreenshotFrame = -1;
  std::string Script{};             // scripted input
  std::string Record{};             // the run's input and seed, written as a script
  bool Bot = false;
  int Width = 540, Height = 960;
  float FixedFrameTime = 1.0f / 60.0f;  // headless frame time
  std::string StartScene{};        // the first scene to load; the first registered when empty
  bool DeliverNotifications = false;
  bool ExitWhenPlayable = false;    // quit once the game first takes a tap to start (start-up timing)
  std::vector<std::string> Extra{}; // arguments left for the program

  // Parses `argv`; on a bad command line returns an explanation in `error`.
  [[nodiscard]] static AppConfig Parse(int argc, const char* const* argv, std::string& error);
  static const char* Usage();
};

}  // namespace engine
