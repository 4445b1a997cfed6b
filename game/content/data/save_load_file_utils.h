// SaveLoadFileUtils: the ".bytes" files of the settings folder, written so that a crash never
// leaves a half-written one.
//
//   SaveLoadFileUtils::SaveBytesToFile("GeneralSettings", folder, bytes);   // folder/GeneralSettings.bytes
//   std::optional<std::vector<uint8_t>> back = SaveLoadFileUtils::LoadBytesFromFile("GeneralSettings", folder);
//
// A write goes to a temporary file in the same folder, is flushed to the disk, and is renamed over
// the old file, and then the folder itself is flushed, so the file holds either its old content or
// its new one. File-system failures raise std::system_error naming the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Brannoc {

class SaveLoadFileUtils {
 public:
  // Creates Path (with missing parents) when needed, then replaces Path/Name.bytes with Data.
  // Name must be a plain file name (no separators, not "." or ".."): std::invalid_argument otherwise.
  static void SaveBytesToFile(std::string_view Name, const std::filesystem::path& Path, std::span<const uint8_t> Data);
  // The whole content of Path/Name.bytes; no value when that file does not exist.
  [[nodiscard]] static std::optional<std::vector<uint8_t>> LoadBytesFromFile(std::string_view Name, const std::filesystem::path& Path);

  // The same atomic replacement for any file (its folder is created when missing).
  static void WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> data);
  static void WriteFileAtomically(const std::filesystem::path& file, std::string_view text);
  // The whole content of a file; no value when it does not exist.
  [[nodiscard]] static std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file);
};

}  // namespace Brannoc
