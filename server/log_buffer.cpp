/*
 * Builds views into the gathered text, so that text is cleared only after the output has returned.
 */
#include "server/log_buffer.h"

namespace Brannoc::Server {

void LogBuffer::FlushTo(LogOutput& output) {
  if (lines_.empty()) return;
  batch_.clear();
  for (const Entry& e : lines_) batch_.push_back({e.Time, std::string_view(text_).substr(e.Start, e.Size)});
  output.Write(batch_);
  batch_.clear();
  lines_.clear();
  text_.clear();
}

}  // namespace Brannoc::Server
