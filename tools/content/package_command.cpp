// package: a folder of JSON settings sources to the package's resources folder.
#include <algorithm>
#include <set>
#include <variant>

#include "game/content/data/resources_settings_info_creator.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

// Whether a source's content agrees with its name, which the game and the index rely on.
std::optional<std::string> NameMismatch(const std::string& stem, const SettingsFile& file) {
  // The name is rebuilt from Num and compared as text, so the number must be in plain decimal: Num
  // 7 gives "LevelPack_7", and a stem of "LevelPack_07" is a mismatch. substr(10) drops the ten
  // characters of "LevelPack_"; the stem must have that prefix, since substr throws for a start
  // past the end.
  if (file.Type == SettingsFileType::LEVEL_PACK) {
    const auto& pack = std::get<std::shared_ptr<BrannocTypeDefs::Settings::LevelPack>>(file.Content);
    if ("LevelPack_" + std::to_string(pack->Num) != stem) return "its Num is " + std::to_string(pack->Num) + ", its name says " + stem.substr(10);
  } else if (file.Type == SettingsFileType::LOCALE_DATA) {
    // The code must match exactly, letter case included. substr(7) drops "Locale_", and the
    // message prints a null code without quotes to tell it from text.
    const auto& locale = std::get<std::shared_ptr<CommonTypes::Settings::LocaleData>>(file.Content);
    if ("Locale_" + locale->LanguageCode.ValueOr("") != stem)
      return "its LanguageCode is " + (locale->LanguageCode ? "\"" + *locale->LanguageCode + "\"" : std::string("null")) +
             ", its name says \"" + stem.substr(7) + "\"";
  }
  // General settings carry nothing that is compared with their name, so they pass.
  return std::nullopt;
}

// Decides what the clean-up in Run may delete from the output folder: the index, and .bytes files
// whose stem names a settings type other than the index. Anything else there is left alone, so
// widening this test widens what gets deleted.
bool IsPackagedSettingsFile(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  if (name == ResourcesSettingsInfoCreator::kIndexFileName) return true;
  if (file.extension() != ".bytes") return false;
  const auto type = SettingsFile::TypeFromFileName(file.stem().string());
  return type && *type != SettingsFileType::RESOURCES_SETTINGS_MD5_INFO;
}

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {"--version"}, {});
  ExpectPositional(args, 2, 2, "SRC_DIR OUT_DIR");
  const std::filesystem::path source = args.Positional[0];
  const std::filesystem::path output = args.Positional[1];
  // Resolved early so that a bad --version stops the command before the output folder is changed.
  const std::string version = VersionOption(args);
  std::error_code error;
  if (!std::filesystem::is_directory(source, error)) throw ToolError(source.string() + ": not a folder");

  std::vector<std::filesystem::path> sources;
  for (const auto& entry : std::filesystem::directory_iterator(source))
    if (entry.path().extension() == ".json" && entry.is_regular_file()) sources.push_back(entry.path());
  // Directory iteration has no set order; sorting makes messages and writes come out the same on
  // each run. The order is that of text, so LevelPack_10 comes before LevelPack_2.
  std::sort(sources.begin(), sources.end());
  // An empty source folder must stop here: with no sources, the clean-up below would remove every
  // packaged settings file from the output.
  if (sources.empty()) throw ToolError(source.string() + ": no .json settings sources");

  // Read and check every source before writing anything, and report every problem at once.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  bool bad = false;
  for (const auto& path : sources) {
    const std::string stem = path.stem().string();
    // The try is inside the loop so that one bad source is reported and the next is still checked.
    try {
      const auto type = SettingsFile::TypeFromFileName(stem);
      if (!type || *type == SettingsFileType::RESOURCES_SETTINGS_MD5_INFO)
        throw ToolError(path.string() + ": not a settings source name (expected GeneralSettings, LevelPack_N or Locale_xx; the index is made, not written)");
      const SettingsFile file = ReadJsonSource(path, type);
      if (const auto mismatch = NameMismatch(stem, file)) throw ToolError(path.string() + ": " + *mismatch);
      // The encoded bytes are kept until all sources have passed, so the writing phase does not go
      // back to the JSON.
      files.emplace_back(stem, file.Encode());
    } catch (const ToolError& e) {
      io.Err << "brannoc-content package: " << e.what() << "\n";
      bad = true;
    }
  }
  if (bad) return kExitBadInput;

  try {
    std::filesystem::create_directories(output);
  } catch (const std::filesystem::filesystem_error& e) {
    throw ToolError(output.string() + ": cannot create: " + e.code().message());
  }
  // Settings files left from sources that are gone would be indexed and shipped: remove them.
  std::set<std::string> made;
  // Names are stored with their extension because the clean-up compares them with whole file
  // names.
  for (const auto& [stem, bytes] : files) made.insert(stem + ".bytes");
  for (const auto& entry : std::filesystem::directory_iterator(output)) {
    const std::string name = entry.path().filename().string();
    // The index is never in `made`, so an index from an earlier run is removed too, and a failure
    // before the new one is saved leaves no outdated index behind.
    if (entry.is_regular_file() && IsPackagedSettingsFile(entry.path()) && !made.count(name)) std::filesystem::remove(entry.path());
  }
  for (const auto& [stem, bytes] : files) {
    WriteOutput(output / (stem + ".bytes"), bytes);
    io.Out << (output / (stem + ".bytes")).string() << ": " << bytes.size() << " bytes\n";
  }

  bool failed = false;
  auto log = [&](bool isError, const std::string& line) {
    io.Err << "brannoc-content package: " << line << "\n";
    failed = failed || isError;
  };
  // The index is made from the output folder, not from `files`, so this has to follow both the
  // clean-up and the writes. The `true` saves it to the folder.
  auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(output, true, version, log);
  io.Out << (output / ResourcesSettingsInfoCreator::kIndexFileName).string() << ": " << index->LevelSettings->Count() << " level packs, "
         << index->LocaleSettings->Count() << " translations, " << index->BundlesList->Count() << " bundles, version " << version << "\n";
  // An error reported while indexing changes only the status; the settings files written above
  // stay in place.
  return failed ? kExitBadInput : kExitOk;
}

}  // namespace

Command PackageCommand() {
  return {"package", "SRC_DIR OUT_DIR [--version V]", "JSON sources to the package's resources folder",
          "Encodes every JSON source of SRC_DIR (GeneralSettings.json, LevelPack_N.json, Locale_xx.json)\n"
          "to OUT_DIR/<name>.bytes and writes the settings index OUT_DIR/ResourcesSettingsInfo.json, as the\n"
          "package ships them. A pack's Num and a translation's LanguageCode must match the file's name.\n"
          "Nothing is written when any source is wrong. Settings files in OUT_DIR that no source makes any\n"
          "more are removed.\n\n"
          "  --version V  the application version in the index (default: this build's)\n\n"
          "The build runs it on content/settings into <build>/share/brannoc/resources.\n",
          &Run};
}

}  // namespace Brannoc::Tools
