// The engine's one log: info, warning and error lines, each with an optional context: the name
// of what the line is about (an object's name, a file, a module).
//
//   Log::Info("Loaded level 3");
//   Log::Warning("No hero in scene", object->Name());   // the name goes with the line
//
// Tests capture what is logged and assert on the exact texts:
//   LogCapture capture;                       // also keeps the lines off standard error
//   ...;
//   EXPECT_TRUE(capture.Contains("Loaded level 3"));
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { INFO, WARNING, ERROR };

struct LogEntry {
  LogLevel Level = LogLevel::INFO;
  std::string Text{};
  std::string Context{};  // what the line is about, empty when nothing in particular
};

namespace Log {
void Info(std::string_view text, std::string_view context = {});
void Warning(std::string_view text, std::string_view context = {});
void Error(std::string_view text, std::string_view context = {});
void Write(LogLevel level, std::string_view text, std::string_view context = {});
// Writes also go to standard error unless a capture is silencing them.
}  // namespace Log

// Records every entry logged while it lives. Captures nest; the innermost one silences output
// when `silence` is true.
class LogCapture {
 public:
  explicit LogCapture(bool silence = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return entries_; }
  std::vector<std::string> Lines() const;                 // texts only, in order
  std::vector<std::string> Lines(LogLevel level) const;
  bool Contains(std::string_view text) const;             // an entry with exactly this text
  bool ContainsSubstring(std::string_view part) const;
  size_t Count(std::string_view text) const;
  void Clear() { entries_.clear(); }

 private:
  friend void Log::Write(LogLevel, std::string_view, std::string_view);
  std::vector<LogEntry> entries_;
  bool silence_;
  LogCapture* outer_;
};

}  // namespace engine
