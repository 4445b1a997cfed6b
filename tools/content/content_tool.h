// The content tool's commands: settings JSON to binary and back, digests, round-trip checks, the
// settings index and the package's resources.
//
//   int status = RunContentTool({"encode", "content/settings/LevelPack_0.json", "out/LevelPack_0.bytes"}, std::cout, std::cerr);
//
// Each subcommand is a Command in its own <name>_command.cpp, listed once in command_list.h.
// Exit status: 0 success, 1 when `check` finds a difference, 2 for bad input (with a message on
// the error stream naming the file and what is wrong).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/data/settings_file.h"

namespace Brannoc::Tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDifferent = 1;
inline constexpr int kExitBadInput = 2;

// The most JSON text `decode` writes. A real settings file's JSON is a few kilobytes and the
// largest pack we foresee (hundreds of levels of tens of obstacles) under a megabyte; past this a
// file is one that refers to a few shared records from very many places.
inline constexpr std::size_t kMaxDecodeOutputBytes = std::size_t{16} << 20;

// Bad input: what() names the file (or argument) and the problem, as the user will read it.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandIo {
  std::ostream& Out;
  std::ostream& Err;
};

struct Command {
  std::string_view Name;
  std::string_view Usage;    // the arguments, after the command's name
  std::string_view Summary;  // one line for the command list
  std::string_view Help;     // what it does, for `brannoc-content help NAME`
  int (*Run)(const std::vector<std::string>& args, CommandIo& io);
};

// Every subcommand, in the order of command_list.h.
const std::vector<Command>& Commands();

[[nodiscard]] int RunContentTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ---- Shared by the commands.

// The arguments of a command: words, options with a value (--type X or --type=X) and flags.
struct Arguments {
  std::vector<std::string> Positional;
  std::vector<std::pair<std::string, std::string>> Options;
  std::set<std::string> Flags;

  std::optional<std::string> Option(std::string_view name) const;
  bool Flag(std::string_view name) const { return Flags.count(std::string(name)) != 0; }
};
// Throws ToolError for an option the command does not take or one without its value.
Arguments ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& valueOptions, const std::set<std::string>& flags);
void ExpectPositional(const Arguments& args, std::size_t min, std::size_t max, std::string_view usage);

std::vector<uint8_t> ReadInput(const std::filesystem::path& file);
// Decodes a binary settings file; ToolError when it is malformed or holds no settings record.
SettingsFile DecodeInput(const std::filesystem::path& file);
// Reads a JSON source as the given kind, or as the kind its name tells.
SettingsFile ReadJsonSource(const std::filesystem::path& file, std::optional<SettingsFileType> type);
[[nodiscard]] std::optional<SettingsFileType> ParseTypeOption(const Arguments& args);
void WriteOutput(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
void WriteOutput(const std::filesystem::path& file, std::string_view text);

// The version the settings index is made for: --version, or the build's own.
std::string VersionOption(const Arguments& args);
std::string_view BuildVersion();

}  // namespace Brannoc::Tools
