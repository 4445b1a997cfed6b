// brannoc-analyze: the level analysis of the shipped packs (see level_analysis.h and --help).
//
//   int status = RunAnalyzeTool({"content/settings", "build/share/brannoc/assets", "--json"}, std::cout, std::cerr);
//
// Exit status: 0 every shipped level is solvable, 1 a level is not (each unsolvable obstacle is
// named on the error stream), 2 bad input.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/analyze/level_analysis.h"

namespace Brannoc::Tools {

[[nodiscard]] int RunAnalyzeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The difficulty of every level of every pack as an SVG chart: one line per pack in its world's
// obstacle colour (`colors`, "RRGGBB" per pack, grey when empty), the pack's mean as a dashed line.
std::string DifficultyPlot(const std::vector<LevelReport>& levels, const std::vector<std::string>& colors);

}  // namespace Brannoc::Tools
