// Small file helpers shared by every store that must survive a crash.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Replaces `path` with `data` so that after a crash at any moment the file holds either the old or
// the new contents: a temporary file in the same folder is written, flushed and synced, renamed over
// the old one, and the folder is synced. Returns an empty string on success, otherwise what failed.
[[nodiscard]] std::string WriteFileAtomic(const std::string& path, std::string_view data);

// The whole file, or nothing when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadFile(const std::string& path);

// Creates the folder and its parents; true when it exists afterwards.
[[nodiscard]] bool MakeDirectories(const std::string& path);

}  // namespace engine
