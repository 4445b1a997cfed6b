// md5: the digest that names a settings file's content.
#include "game/content/data/md5_utils.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {}, {});
  ExpectPositional(args, 1, 1, "IN.bytes");
  const SettingsFile file = DecodeInput(args.Positional[0]);
  // The record is encoded again instead of hashing the file as read, so the digest follows this
  // encoder's form of the record. Input bytes laid out differently from that form do not give the
  // digest of the file itself.
  io.Out << CommonTypes::Utils::Md5Utils::GetMD5String(file.Encode()) << "\n";
  return kExitOk;
}

}  // namespace

Command Md5Command() {
  return {"md5", "IN.bytes", "the MD5 digest the game compares for a settings file",
          "Prints the MD5 digest (32 lower-case hexadecimal digits) of the re-encoding of the record that\n"
          "IN.bytes decodes to: the digest the game and the settings index use. For a file written by\n"
          "this tool it equals the digest of the file's own bytes.\n",
          &Run};
}

}  // namespace Brannoc::Tools
