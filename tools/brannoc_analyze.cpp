// brannoc-analyze: the level analysis of the shipped packs. Everything it does is in tools/analyze/
// (brannoc_tools_analyze); see `brannoc-analyze --help`.
#include <iostream>
#include <string>
#include <vector>

#include "tools/analyze/analyze_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Brannoc::Tools::RunAnalyzeTool(args, std::cout, std::cerr);
}
