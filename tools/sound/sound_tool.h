// brannoc-sound: renders one recipe of content/sounds/ into a WAV file.
//
//   int status = RunSoundTool({"content/sounds/Dash_1.json", "out/Dash_1.wav"}, std::cout, std::cerr);
//
// Exit status: 0 written; 2 for a bad recipe, bad arguments or a file that cannot be read or
// written, with one line on the error stream naming the file and the field.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Brannoc::Tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 2;

[[nodiscard]] int RunSoundTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Brannoc::Tools
