/*
 * Hands each log line to the captures now alive and, unless one of them silences it, prints it to
 * standard error. Captures form a stack linked through outer_, with g_capture pointing at the
 * innermost; construction pushes and destruction pops, so they must end in the reverse order of
 * their creation. The queries look only at the capture's own entries, in the order logged.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
LogCapture* g_capture = nullptr;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::INFO: return "info";
    case LogLevel::WARNING: return "warning";
    case LogLevel::ERROR: return "error";
  }
  // Reached only by a value that is none of the enumerators.
  return "info";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text, std::string_view context) {
  LogEntry entry{level, std::string(text), std::string(context)};
  bool silenced = false;
  // Enclosing captures record the entry too, and a single silencing one anywhere in the chain
  // keeps it off standard error.
  for (LogCapture* c = g_capture; c; c = c->outer_) {
    c->entries_.push_back(entry);
    silenced = silenced || c->silence_;
  }
  if (!silenced) {
    if (entry.Context.empty())
      std::fprintf(stderr, "[%s] %s\n", LevelName(level), entry.Text.c_str());
    else
      std::fprintf(stderr, "[%s] %s (%s)\n", LevelName(level), entry.Text.c_str(), entry.Context.c_str());
  }
}

void Log::Info(std::string_view text, std::string_view context) { Write(LogLevel::INFO, text, context); }
void Log::Warning(std::string_view text, std::string_view context) { Write(LogLevel::WARNING, text, context); }
void Log::Error(std::string_view text, std::string_view context) { Write(LogLevel::ERROR, text, context); }

LogCapture::LogCapture(bool silence) : silence_(silence), outer_(g_capture) { g_capture = this; }

LogCapture::~LogCapture() {
  // Captures are scoped, so the one ending is the innermost.
  g_capture = outer_;
}

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.Text);
  return out;
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.Level == level) out.push_back(e.Text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsSubstring(std::string_view part) const {
  for (const auto& e : entries_)
    if (e.Text.find(part) != std::string::npos) return true;
  return false;
}

// Matches whole texts and ignores level and context: after "a", "ab", "a", Count("a") is 2.
size_t LogCapture::Count(std::string_view text) const {
  size_t n = 0;
  for (const auto& e : entries_)
    if (e.Text == text) ++n;
  return n;
}

}  // namespace engine
