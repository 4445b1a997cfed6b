// index: the settings index of a folder of settings files.
#include "game/content/data/record_json.h"
#include "game/content/data/resources_settings_info_creator.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {"--version"}, {"--save"});
  ExpectPositional(args, 1, 1, "DIR");
  const std::filesystem::path folder = args.Positional[0];
  std::error_code error;
  // The error_code overload returns false for a folder that is missing or cannot be examined
  // instead of throwing, so both cases get this message.
  if (!std::filesystem::is_directory(folder, error)) throw ToolError(folder.string() + ": not a folder");
  bool failed = false;
  // The index creator reports through this callback while it works. `failed` is sticky: once one
  // line is an error, later informational lines cannot reset it. Only error lines carry the
  // folder's name.
  auto log = [&](bool isError, const std::string& line) {
    io.Err << (isError ? "brannoc-content index: " + folder.string() + ": " : "brannoc-content index: ") << line << "\n";
    failed = failed || isError;
  };
  // The version is resolved as an argument of this call, so an unusable --version throws before
  // the creator runs or saves anything.
  auto index = ResourcesSettingsInfoCreator::CreateResourcesSettingsInfoPuzzle(folder, args.Flag("--save"), VersionOption(args), log);
  io.Out << RecordJson::Dump(RecordJson::ToJson(index));
  // The index has been printed by now even when a file was reported, so a caller must look at the
  // status, not at whether there was output.
  return failed ? kExitBadInput : kExitOk;
}

}  // namespace

Command IndexCommand() {
  return {"index", "DIR [--save] [--version V]", "the settings index of a folder of settings files",
          "Reads DIR's GeneralSettings.bytes, Locale_*.bytes and LevelPack_*.bytes and prints the settings\n"
          "index (ResourcesSettingsMd5Info) as JSON: each file's name and the MD5 digest of its\n"
          "re-encoding, the level packs' numbers, every bundle the packs name (each once, in order of\n"
          "first appearance) and the version. Files are taken in name order, packs by number.\n\n"
          "  --save       also write it to DIR/ResourcesSettingsInfo.json\n"
          "  --version V  the application version (default: this build's)\n\n"
          "A file that does not decode is reported and left out, and the exit status is 2.\n",
          &Run};
}

}  // namespace Brannoc::Tools
