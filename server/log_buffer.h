// LogBuffer: the log lines of one serving thread, kept until they go to the LogOutput as one
// batch. Only its own thread touches it, so adding a line takes no lock; the text of all lines
// shares one string whose capacity is kept between batches, so a line costs no allocation once
// the buffer has grown.
//
//   buffer.Add(std::chrono::system_clock::now(), [&](std::string& out) { out += "GET / 200"; });
//   if (buffer.Full()) buffer.FlushTo(output);
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "server/log_output.h"

namespace Brannoc::Server {

class LogBuffer {
 public:
  // Beyond this many bytes of text the buffer should be flushed at once.
  static constexpr std::size_t kFullBytes = 64 * 1024;

  // Adds one line: fill appends its text (no line feed) to the string it is given.
  template <class Fill>
  void Add(std::chrono::system_clock::time_point time, Fill&& fill) {
    const std::size_t start = text_.size();
    fill(text_);
    lines_.push_back({time, start, text_.size() - start});
  }
  bool Empty() const { return lines_.empty(); }
  bool Full() const { return text_.size() >= kFullBytes; }
  // Hands every line to output as one batch, in the order added, and empties the buffer.
  void FlushTo(LogOutput& output);

 private:
  struct Entry {
    std::chrono::system_clock::time_point Time;
    std::size_t Start, Size;
  };
  std::string text_;
  std::vector<Entry> lines_;
  std::vector<LogLine> batch_;
};

}  // namespace Brannoc::Server
