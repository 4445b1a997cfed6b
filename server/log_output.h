// LogOutput: where the server's log lines go, a batch at a time. The serving threads gather
// their request lines in buffers of their own (log_buffer.h) and hand them over in batches, so a
// request takes no lock shared with the other threads; the start-up and reload messages come one
// line at a time through Line().
//
//   LogOutput log([](std::span<const LogLine> lines) { for (auto& l : lines) Print(l.Text); });
//   log.Line("reloaded");
//
// The sink is called by one caller at a time (LogOutput holds a lock around each batch, not each
// line), with each thread's lines in the order that thread wrote them; every line is whole.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace Brannoc::Server {

struct LogLine {
  std::chrono::system_clock::time_point Time;  // when the line was written
  std::string_view Text;                       // without a line feed; valid during the sink's call
};

using LogSink = std::function<void(std::span<const LogLine> lines)>;
using LineLog = std::function<void(const std::string& line)>;

// A sink that calls line_log for each line's text, in order.
LogSink EachLine(LineLog line_log);

class LogOutput {
 public:
  // A null sink drops every line.
  explicit LogOutput(LogSink sink) : sink_(std::move(sink)) {}
  LogOutput(const LogOutput&) = delete;
  LogOutput& operator=(const LogOutput&) = delete;

  // Hands a batch to the sink. Safe from any thread.
  void Write(std::span<const LogLine> lines);
  // One line, stamped now. Safe from any thread.
  void Line(std::string_view text);

 private:
  std::mutex mutex_;
  LogSink sink_;
};

// Appends time as "2024-05-01T12:34:56.789Z" (UTC, milliseconds). Pure arithmetic: no time zone
// lookup, so no lock of the C library.
void AppendUtcTime(std::string& out, std::chrono::system_clock::time_point time);

}  // namespace Brannoc::Server
