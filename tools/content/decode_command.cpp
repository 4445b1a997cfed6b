// decode: a binary settings file as JSON.
#include "tools/content/content_tool.h"

namespace Brannoc::ContentTool {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {}, {});
  ExpectPositional(args, 1, 1, "IN.bytes");
  const SettingsFile file = DecodeInput(args.Positional[0]);
  RecordJson::Value json = RecordJson::Value::object();
  json["type"] = std::string(SettingsFile::TypeName(file.Type));
  json["record"] = file.ToJson();
  io.out << RecordJson::Dump(json);
  return kExitOk;
}

}  // namespace

Command DecodeCommand() {
  return {"decode", "IN.bytes", "a binary settings file as JSON",
          "Decodes IN.bytes and prints {\"type\": TYPE, \"record\": {...}}: the root's type and the record in\n"
          "its JSON form, absent values as null. A file that is not a settings file is an error.\n",
          &Run};
}

}  // namespace Brannoc::ContentTool
