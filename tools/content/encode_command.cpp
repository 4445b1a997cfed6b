// encode: a JSON settings source to its binary file.
#include "game/content/data/md5_utils.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  // Listing --type as a value option accepts both "--type LevelPack" and "--type=LevelPack".
  const Arguments args = ParseArguments(raw, {"--type"}, {});
  ExpectPositional(args, 2, 2, "IN.json OUT.bytes");
  const std::filesystem::path in = args.Positional[0];
  const std::filesystem::path out = args.Positional[1];
  // Without --type the option parses to nullopt, and ReadJsonSource then goes by the file's name.
  const SettingsFile file = ReadJsonSource(in, ParseTypeOption(args));
  std::vector<uint8_t> bytes;
  try {
    // Encoding finishes in memory before OUT is touched, so a record that cannot be encoded leaves
    // an existing output file as it was. The error names the input, since that is where the
    // content came from.
    bytes = file.Encode();
  } catch (const std::exception& e) {
    throw ToolError(in.string() + ": cannot encode: " + e.what());
  }
  WriteOutput(out, bytes);
  // The size and digest come from the bytes in memory; the written file is not read back.
  io.Out << out.string() << ": " << SettingsFile::TypeName(file.Type) << ", " << bytes.size() << " bytes, md5 "
         << CommonTypes::Utils::Md5Utils::GetMD5String(bytes) << "\n";
  return kExitOk;
}

}  // namespace

Command EncodeCommand() {
  return {"encode", "[--type TYPE] IN.json OUT.bytes", "a JSON settings source to its binary settings file",
          "Reads IN.json as a settings record and writes its binary encoding to OUT.bytes (replacing it\n"
          "atomically), then prints the output's size and MD5 digest.\n\n"
          "  --type TYPE  GeneralSettings, LevelPack, LocaleData or ResourcesSettingsMd5Info. Without it the\n"
          "               type comes from IN's name: GeneralSettings, LevelPack_N, Locale_xx,\n"
          "               ResourcesSettingsInfo.\n\n"
          "Keys are the records' field names; a missing key keeps the field's default, an unknown key is\n"
          "ignored, null is an absent value.\n",
          &Run};
}

}  // namespace Brannoc::Tools
