// brannoc-sound: the game's synthesiser, from a recipe in content/sounds/ to a WAV file. Everything
// it does is in tools/sound/ (brannoc_tools_sound); see `brannoc-sound --help`.
#include <iostream>
#include <string>
#include <vector>

#include "tools/sound/sound_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Brannoc::Tools::RunSoundTool(args, std::cout, std::cerr);
}
