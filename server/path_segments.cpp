/*
 * Splits a request path at "/" and decodes "%XX" inside each segment as it is gathered, giving up
 * on the first malformed escape.
 */
#include "server/path_segments.h"

namespace Brannoc::Server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string> segments;
  std::string current;
  // The index runs one step past the end so that the last segment is stored too: "/a/" gives "a"
  // and "", and "/" gives one empty segment.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      segments.push_back(std::move(current));
      current.clear();
      continue;
    }
    if (path[i] != '%') {
      current += path[i];
      continue;
    }
    // Both digits must lie inside the path: "/%41" has size 4 and passes with i = 1 (3 < 4), while
    // "/%4" has size 3 and is refused.
    if (i + 2 >= path.size()) return std::nullopt;
    const int hi = HexValue(path[i + 1]), lo = HexValue(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    current += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return segments;
}

}  // namespace Brannoc::Server
