// check: whether settings files re-encode to exactly their own bytes.
#include <algorithm>

#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {}, {});
  if (args.Positional.empty()) throw ToolError("expected IN.bytes... (got no files)");
  bool bad = false;
  bool different = false;
  for (const std::string& name : args.Positional) {
    // Caught file by file, so that one unreadable file does not stop the check of those after it.
    try {
      const std::vector<uint8_t> bytes = ReadInput(name);
      const SettingsFile file = DecodeInput(name);
      const std::vector<uint8_t> again = file.Encode();
      if (again == bytes) {
        io.Out << name << ": identical (" << bytes.size() << " bytes)\n";
        continue;
      }
      different = true;
      // The comparison stops at the end of the shorter sequence, so lengths need not match: a
      // 10-byte file whose re-encoding has the same 10 bytes and 2 more differs at offset 10.
      const auto [ours, theirs] = std::mismatch(bytes.begin(), bytes.end(), again.begin(), again.end());
      io.Out << name << ": differs at offset " << (ours - bytes.begin()) << " (file " << bytes.size() << " bytes, re-encoding "
             << again.size() << " bytes)\n";
    } catch (const ToolError& e) {
      io.Err << "brannoc-content check: " << e.what() << "\n";
      bad = true;
    }
  }
  // Bad input outranks a difference: with one file that differs and one that cannot be decoded the
  // status is 2, though both are reported.
  return bad ? kExitBadInput : different ? kExitDifferent : kExitOk;
}

}  // namespace

Command CheckCommand() {
  return {"check", "IN.bytes...", "whether settings files re-encode to their own bytes",
          "Decodes and re-encodes each file and says whether the bytes are identical, and if not, the\n"
          "offset of the first difference. A file that differs would get a digest other than its own,\n"
          "and the game would download it again and again.\n\n"
          "Exit status 1 when any file differs; 2 when any file cannot be decoded.\n",
          &Run};
}

}  // namespace Brannoc::Tools
