/*
 * Sends batches and single lines to one sink under a lock, and writes times as UTC text.
 */
#include "server/log_output.h"

#include <cstdio>

namespace Brannoc::Server {

LogSink EachLine(LineLog line_log) {
  // Stays empty so that Write skips it; a wrapped empty callback would throw at the first line.
  if (!line_log) return {};
  return [line_log = std::move(line_log)](std::span<const LogLine> lines) {
    for (const LogLine& line : lines) line_log(std::string(line.Text));
  };
}

void LogOutput::Write(std::span<const LogLine> lines) {
  if (lines.empty()) return;
  // Held while the sink runs, so the sink must not log through this object.
  std::lock_guard lock(mutex_);
  if (sink_) sink_(lines);
}

void LogOutput::Line(std::string_view text) {
  const LogLine line{std::chrono::system_clock::now(), text};
  Write(std::span(&line, 1));
}

void AppendUtcTime(std::string& out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Rounds down before 1970 too: -1 ms gives 1969-12-31 and 23:59:59.999.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<milliseconds>(time - day)};
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                              static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  out.append(text, static_cast<std::size_t>(n));
}

}  // namespace Brannoc::Server
