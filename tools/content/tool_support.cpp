// Helpers the content tool's commands share: arguments, reading and writing files, and turning
// every failure into a ToolError that names the file.
#include <system_error>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/save_load_file_utils.h"
#include "tools/content/content_tool.h"

#ifndef BRANNOC_VERSION
// Used only when the build does not define the version itself.
#define BRANNOC_VERSION "0.0.0"
#endif

namespace Brannoc::Tools {

// The first match wins: after "--type A --type B" this returns A.
std::optional<std::string> Arguments::Option(std::string_view name) const {
  for (const auto& [key, value] : Options)
    if (key == name) return value;
  return std::nullopt;
}

// Sorts the words in one pass from left to right, so options and positional words may be mixed.
// With --type as a value option, {"--type", "LevelPack", "a.json", "b.bytes"} gives one option and
// two positional words.
Arguments ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& valueOptions, const std::set<std::string>& flags) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // Everything after "--" is positional, even words starting with a dash, which is how such a
      // file name can be passed.
      parsed.Positional.insert(parsed.Positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // A lone "-" and an empty word count as positional. The size test comes first, so arg[0] is
    // read only when there is one.
    if (arg.size() < 2 || arg[0] != '-') {
      parsed.Positional.push_back(arg);
      continue;
    }
    const auto equals = arg.find('=');
    // Without an '=' `equals` is npos, and substr then yields the whole word.
    const std::string name = arg.substr(0, equals);
    if (valueOptions.count(name)) {
      if (equals != std::string::npos) {
        // The split is at the first '=', so "--name=a=b" has the value "a=b".
        parsed.Options.emplace_back(name, arg.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        // The next word is taken as the value even if it starts with a dash; ++i keeps the loop
        // from reading it again.
        parsed.Options.emplace_back(name, args[++i]);
      } else {
        throw ToolError("option " + name + " needs a value");
      }
    } else if (flags.count(arg)) {
      // Flags are matched by the whole word, so "--save=1" is rejected as unknown.
      parsed.Flags.insert(arg);
    } else {
      throw ToolError("unknown option " + arg);
    }
  }
  return parsed;
}

// Both bounds are inclusive.
void ExpectPositional(const Arguments& args, std::size_t min, std::size_t max, std::string_view usage) {
  if (args.Positional.size() < min || args.Positional.size() > max)
    throw ToolError("expected " + std::string(usage) + " (got " + std::to_string(args.Positional.size()) + " arguments)");
}

std::vector<uint8_t> ReadInput(const std::filesystem::path& file) {
  std::optional<std::vector<uint8_t>> bytes;
  try {
    // A null result is reported as a missing file, a system_error as a failed read.
    bytes = SaveLoadFileUtils::ReadFile(file);
  } catch (const std::system_error& e) {
    throw ToolError(file.string() + ": cannot read: " + e.code().message());
  }
  if (!bytes) throw ToolError(file.string() + ": no such file");
  // The explicit move is needed: *bytes is not a local variable by name, so a plain return would
  // copy the buffer.
  return std::move(*bytes);
}

SettingsFile DecodeInput(const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = ReadInput(file);
  if (bytes.empty()) throw ToolError(file.string() + ": empty file, not a settings file");
  try {
    std::optional<SettingsFile> decoded = SettingsFile::Decode(bytes);
    if (!decoded)
      throw ToolError(file.string() + ": holds no settings record (its root is not GeneralSettings, LevelPack, LocaleData or "
                                      "ResourcesSettingsMd5Info, or it names a class outside the settings classes)");
    return std::move(*decoded);
  } catch (const CommonTypes::Utils::BinaryDecodeError& e) {
    // Only decoding errors are caught; the ToolError thrown inside the try passes through with its
    // own message.
    throw ToolError(file.string() + ": " + e.what());
  }
}

std::optional<SettingsFileType> ParseTypeOption(const Arguments& args) {
  const auto option = args.Option("--type");
  if (!option) return std::nullopt;
  const auto type = SettingsFile::TypeFromName(*option);
  if (!type)
    throw ToolError("unknown type \"" + *option + "\" (expected GeneralSettings, LevelPack, LocaleData or ResourcesSettingsMd5Info)");
  return type;
}

// A type given by the caller wins over the file's name. It is settled before the file is read, so
// an unrecognised name is reported even if the file does not exist.
SettingsFile ReadJsonSource(const std::filesystem::path& file, std::optional<SettingsFileType> type) {
  if (!type) type = SettingsFile::TypeFromFileName(file.stem().string());
  if (!type)
    throw ToolError(file.string() + ": cannot tell the settings type from the file name (expected GeneralSettings, LevelPack_N, "
                                    "Locale_xx or ResourcesSettingsInfo); give --type");
  const std::vector<uint8_t> bytes = ReadInput(file);
  try {
    return SettingsFile::FromJson(*type, RecordJson::ParseText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  } catch (const JsonError& e) {
    throw ToolError(file.string() + ": " + e.what());
  }
}

void WriteOutput(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  try {
    SaveLoadFileUtils::WriteFileAtomically(file, bytes);
  } catch (const std::system_error& e) {
    throw ToolError(file.string() + ": cannot write: " + e.code().message());
  }
}

void WriteOutput(const std::filesystem::path& file, std::string_view text) {
  // Goes through the byte overload so that text gets the same atomic write and error message.
  WriteOutput(file, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string_view BuildVersion() { return BRANNOC_VERSION; }

// An explicit empty value, as in "--version=", is refused instead of falling back to the build's
// version.
std::string VersionOption(const Arguments& args) {
  const auto version = args.Option("--version");
  if (version && version->empty()) throw ToolError("--version needs a non-empty value");
  return version ? *version : std::string(BuildVersion());
}

}  // namespace Brannoc::Tools
