// decode: a binary settings file as JSON.
#include "tools/content/bounded_json_writer.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

// Each failing step throws a ToolError instead of returning a status, so kExitOk is reached only
// when the whole text has gone to io.Out.
int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {}, {});
  ExpectPositional(args, 1, 1, "IN.bytes");
  // Unreadable, empty or malformed input ends here with an error naming the file.
  const SettingsFile file = DecodeInput(args.Positional[0]);
  // Written whole or not at all: a cut-off JSON text would only mislead.
  BoundedJsonWriter writer(kMaxDecodeOutputBytes);
  // Nothing has reached io.Out yet, so throwing here leaves the output empty. The limit works out
  // as 16 << 20 = 16777216 bytes, a figure the help text repeats by hand, so the two must change
  // together.
  if (!writer.WriteFile(file))
    throw ToolError(args.Positional[0] + ": its JSON would be longer than " + std::to_string(kMaxDecodeOutputBytes) +
                    " bytes, the most decode writes (it refers to shared records from many places, and JSON writes a "
                    "record out at every reference); nothing written");
  io.Out << writer.Text();
  return kExitOk;
}

}  // namespace

Command DecodeCommand() {
  return {"decode", "IN.bytes", "a binary settings file as JSON",
          "Decodes IN.bytes and prints {\"type\": TYPE, \"record\": {...}}: the root's type and the record in\n"
          "its JSON form, absent values as null. A file that is not a settings file is an error.\n\n"
          "A record that the file refers to from several places is written out at each of them. Past\n"
          "16 MiB of JSON (16777216 bytes) decode prints nothing and exits with status 2.\n",
          &Run};
}

}  // namespace Brannoc::Tools
