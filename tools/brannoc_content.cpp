// brannoc-content: the command line of the content tool. Everything it does is in
// tools/content/ (brannoc_tools_content); see `brannoc-content --help`.
#include <iostream>
#include <string>
#include <vector>

#include "tools/content/content_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Brannoc::Tools::RunContentTool(args, std::cout, std::cerr);
}
