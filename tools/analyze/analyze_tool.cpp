/*
 * Runs the level analyzer's command line, from the arguments to the exit status. RunAnalyzeTool
 * reads the options, loads the numbered packs and the general settings, and has a LevelAnalyzer
 * turn them into LevelReports; on request it also measures random levels and a grid of single
 * obstacles. All measuring is finished before reporting begins, and the report steps share the
 * same result vectors: messages and status first, then JSON or a table, then the optional SVG
 * plot. Pack and level numbers are zero-based inside the reports, and a pack of -1 marks a random
 * level whose level number is its seed.
 */
#include "tools/analyze/analyze_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/random.h"
#include "game/content/data/record_json.h"
#include "game/content/data/records/general_settings.h"
#include "game/content/data/records/level_pack.h"
#include "game/course/obstacles_controller.h"

namespace Brannoc::Tools {

namespace {

using BrannocTypeDefs::Settings::GeneralSettings;
using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;

// These values are the exit statuses promised at the end of kHelp, so scripts may rely on them;
// change the two together.
constexpr int kExitOk = 0;
constexpr int kExitUnsolvable = 1;
constexpr int kExitBadInput = 2;
constexpr int kRandomLevelObstacles = 10;  // a random level at a streak of 0

// The figures in this text are typed in by hand: the 150 ms floor, the 10 obstacles, the 0.05 grid
// steps and the delay range. They don't follow the constants and loops below, so a change there
// needs one here too.
constexpr const char* kHelp =
    "Usage: brannoc-analyze SETTINGS_DIR ASSETS_DIR [options]\n"
    "\n"
    "Measures every level of the packs SETTINGS_DIR/LevelPack_N.json with the obstacle templates of\n"
    "the packed bundles in ASSETS_DIR (share/brannoc/assets). Each obstacle runs on the engine, as the\n"
    "game makes it from its level entry, over one motion cycle of its parts, sampled every 1/240 s;\n"
    "at each sample the hero's capsule (from the hero template) is swept along its 28-unit dash with\n"
    "the game's own sweep. A sample whose sweep is clear is a safe tap (obstacles hold still while the\n"
    "hero dashes); a window is a run of safe samples.\n"
    "\n"
    "Per obstacle:  widest window in ms at the level's speed; safe share of the cycle.\n"
    "Difficulty:    an obstacle counts 150 ms / its widest window (1.0 at the 150 ms reaction floor,\n"
    "               0.15 for a one-second window); a level's difficulty is the sum over its\n"
    "               obstacles, so it grows with tighter windows and with longer courses.\n"
    "Solvable:      every obstacle of the level has a widest window of at least 150 ms.\n"
    "\n"
    "Options:\n"
    "  --json              the report as JSON on the standard output instead of the table\n"
    "  --plot FILE.svg     draw the difficulty of every level, one line per pack in its colours\n"
    "  --random-seeds N    also check N random levels (the generator's draws with seeds 1..N, streak\n"
    "                      0: 10 obstacles from the packs' bundles, speed in the general settings'\n"
    "                      RandomSpeedRange) and report the share that is solvable; and check every\n"
    "                      template of those bundles on a grid over the generator's whole range\n"
    "                      (speeds every 0.05, delays 0 to 0.3 every 0.05) (default 0)\n"
    "  --verbose           every obstacle's windows in the table\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 every shipped level is solvable; 1 one is not (each unsolvable obstacle is named\n"
    "on the error stream); 2 bad input. Unsolvable random levels are reported, not an error.\n";

// Reads the whole file in binary mode, so no line ending is translated. A file that can't be
// opened throws, with its path in the message; RunAnalyzeTool catches that and turns it into the
// bad input status.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text is cut at 63 characters if the number is longer, since snprintf never writes past the
// buffer. Fixed(2.345, 1) gives "2.3".
std::string Fixed(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// Shipped packs and levels are shown counting from 1, so pack 0, level 4 reads "pack 1 level 5". A
// seed is printed as it is, because that is the number needed to draw the same level again.
std::string PlaceOf(const LevelReport& l) {
  if (l.Pack < 0) return "random level (seed " + std::to_string(l.Level) + ")";
  return "pack " + std::to_string(l.Pack + 1) + " level " + std::to_string(l.Level + 1);
}

std::string ObstacleName(const ObstacleReport& o) {
  return "obstacle " + std::to_string(o.Index + 1) + " (" + o.Bundle + "/" + o.Name + ", speed " + Fixed(o.Speed, 2) +
         ", delay " + Fixed(o.Delay, 2) + ")";
}

nlohmann::json ToJson(const LevelReport& l) {
  nlohmann::json obstacles = nlohmann::json::array();
  for (const ObstacleReport& o : l.Obstacles) {
    nlohmann::json windows = nlohmann::json::array();
    // Each window becomes an array of two numbers, its start and end in seconds, while the widest
    // window is given in milliseconds.
    for (auto [a, b] : o.Windows) windows.push_back({a, b});
    // The index goes out zero-based, unlike the pack and level numbers below: the obstacle that
    // ObstacleName calls "obstacle 3" has index 2 here.
    nlohmann::json j = {{"index", o.Index},           {"bundle", o.Bundle},
                        {"name", o.Name},             {"speed", o.Speed},
                        {"delay", o.Delay},           {"cycle_s", o.CycleSeconds},
                        {"widest_window_ms", o.WidestWindowMs}, {"safe_share", o.SafeShare},
                        {"difficulty", o.Difficulty}, {"windows_s", windows}};
    // The key is present only when there is something to tell, so a reader has to test for it.
    if (!o.Problem.empty()) j["problem"] = o.Problem;
    obstacles.push_back(j);
  }
  const ObstacleReport* worst = l.Narrowest();
  return {{"pack", l.Pack + 1},
          {"level", l.Level + 1},
          {"difficulty", l.Difficulty},
          {"solvable", l.Solvable()},
          {"narrowest_window_ms", worst ? worst->WidestWindowMs : 0.0},
          {"mean_safe_share", l.MeanSafeShare()},
          {"obstacles", obstacles}};
}

struct PackSummary {
  double Min = 0, Mean = 0, Max = 0, Narrowest = 0;
  int Levels = 0;
};

// Gathers the levels by pack in one pass. The map keeps the packs in ascending order whatever the
// order of the input, and both reports print them that way.
std::map<int, PackSummary> Summaries(const std::vector<LevelReport>& levels) {
  std::map<int, PackSummary> out;
  for (const LevelReport& l : levels) {
    PackSummary& s = out[l.Pack];
    const ObstacleReport* worst = l.Narrowest();
    // A level with no narrowest obstacle counts as 0 ms, which also pulls its pack's narrowest
    // window down to 0.
    double narrow = worst ? worst->WidestWindowMs : 0;
    // The first level of a pack sets the starting values. Without this the zeros of a new
    // PackSummary would win every std::min, and Min and Narrowest would stay at 0.
    if (s.Levels == 0) {
      s.Min = s.Max = l.Difficulty;
      s.Narrowest = narrow;
    }
    s.Min = std::min(s.Min, l.Difficulty);
    s.Max = std::max(s.Max, l.Difficulty);
    s.Narrowest = std::min(s.Narrowest, narrow);
    // Mean holds a running sum until the last loop divides it by the level count: difficulties 1.5
    // and 2.5 add up to 4, then become 2.
    s.Mean += l.Difficulty;
    ++s.Levels;
  }
  for (auto& [p, s] : out) s.Mean /= std::max(1, s.Levels);
  return out;
}

}  // namespace

// Builds the SVG as text, with the levels spread evenly along the x axis in the order given.
// colors is indexed by pack number and holds hex digits without the leading '#'.
std::string DifficultyPlot(const std::vector<LevelReport>& levels, const std::vector<std::string>& colors) {
  const double width = 960, height = 420, left = 60, right = 20, top = 40, bottom = 50;
  // Starting at 1 keeps the scale from dividing by zero when there are no levels or all
  // difficulties are 0. Rounding up then leaves the highest point on or under the top grid line.
  double top_value = 1;
  for (const LevelReport& l : levels) top_value = std::max(top_value, l.Difficulty);
  top_value = std::ceil(top_value);
  const size_t n = levels.size();
  // A single level has no span to divide, so it sits in the middle. The plot area is 880 wide:
  // three levels land at 60, 500 and 940, one alone at 500.
  auto x_of = [&](size_t i) { return left + (n > 1 ? double(i) / double(n - 1) : 0.5) * (width - left - right); };
  // SVG's y grows downwards, so the value is turned over: 0 maps to 370, the bottom of the plot
  // area, and top_value to 40.
  auto y_of = [&](double v) { return top + (1 - v / top_value) * (height - top - bottom); };
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 "
    << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  s << "<text x=\"" << width / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">Level difficulty (sum over "
       "obstacles of 150 ms / widest safe window)</text>\n";
  // Grid and value axis.
  const int steps = int(std::min(top_value, 10.0));
  // Up to a top of 10 there is one line for each whole number; above that there are ten equal
  // steps. A top of 25 gives lines at 0, 2.5, 5 and so on, and since the top is whole, one decimal
  // is enough for every label.
  for (int k = 0; k <= steps; ++k) {
    double v = top_value * k / steps;
    double y = y_of(v);
    s << "<line x1=\"" << left << "\" y1=\"" << Fixed(y, 1) << "\" x2=\"" << width - right << "\" y2=\"" << Fixed(y, 1)
      << "\" stroke=\"#e0e0e0\"/>\n";
    s << "<text x=\"" << left - 6 << "\" y=\"" << Fixed(y + 4, 1) << "\" text-anchor=\"end\">" << Fixed(v, 1)
      << "</text>\n";
  }
  s << "<text x=\"" << width / 2 << "\" y=\"" << height - 12 << "\" text-anchor=\"middle\">level (packs in order)</text>\n";
  // One polyline per pack, its mean dashed, its name under the axis.
  std::map<int, std::vector<size_t>> by_pack;
  // Indices into levels are stored rather than copies, because x_of needs the position among all
  // levels. They are added in ascending order, so front() and back() are the pack's leftmost and
  // rightmost points.
  for (size_t i = 0; i < n; ++i) by_pack[levels[i].Pack].push_back(i);
  for (const auto& [pack, indices] : by_pack) {
    // Grey stands in for random levels, whose pack is -1, and for packs with no colour or an empty
    // one. The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    std::string color = pack >= 0 && size_t(pack) < colors.size() && !colors[size_t(pack)].empty()
                            ? "#" + colors[size_t(pack)]
                            : "#808080";
    s << "<polyline fill=\"none\" stroke=\"" << color << "\" stroke-width=\"2\" points=\"";
    double mean = 0;
    for (size_t i : indices) {
      s << Fixed(x_of(i), 1) << "," << Fixed(y_of(levels[i].Difficulty), 1) << " ";
      mean += levels[i].Difficulty;
    }
    s << "\"/>\n";
    // A pack is in the map only because a level put it there, so indices is never empty and the
    // division is sound.
    mean /= double(indices.size());
    for (size_t i : indices)
      s << "<circle cx=\"" << Fixed(x_of(i), 1) << "\" cy=\"" << Fixed(y_of(levels[i].Difficulty), 1)
        << "\" r=\"2.5\" fill=\"" << color << "\"/>\n";
    s << "<line x1=\"" << Fixed(x_of(indices.front()), 1) << "\" y1=\"" << Fixed(y_of(mean), 1) << "\" x2=\""
      << Fixed(x_of(indices.back()), 1) << "\" y2=\"" << Fixed(y_of(mean), 1) << "\" stroke=\"" << color
      << "\" stroke-dasharray=\"5,4\"/>\n";
    double mid = (x_of(indices.front()) + x_of(indices.back())) / 2;
    s << "<text x=\"" << Fixed(mid, 1) << "\" y=\"" << Fixed(height - bottom + 16, 1) << "\" text-anchor=\"middle\" fill=\""
      << color << "\">" << (pack >= 0 ? "pack " + std::to_string(pack + 1) : std::string("random")) << " (mean "
      << Fixed(mean, 2) << ")</text>\n";
  }
  s << "</svg>\n";
  return s.str();
}

// Everything the tool prints goes to out or err, so a caller can capture both. Bad input returns
// early, before any report is written to out; only a plot that can't be written fails after the
// report.
int RunAnalyzeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  bool json = false, verbose = false;
  std::string plot;
  int random_seeds = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help wins as soon as it is reached, before the number of directories is checked, so it works
    // with no other arguments. A wrong option in front of it is still reported first.
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return kExitOk;
    }
    if (a == "--json") json = true;
    else if (a == "--verbose") verbose = true;
    else if (a == "--plot" || a == "--random-seeds") {
      if (i + 1 >= args.size()) {
        err << "brannoc-analyze: " << a << " needs a value\n";
        return kExitBadInput;
      }
      // Stepping i here consumes the value, so the loop doesn't see it again as a directory or an
      // option.
      const std::string& v = args[++i];
      if (a == "--plot") plot = v;
      else {
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        // An empty value is tested separately because strtol leaves end on the terminator there,
        // just as after a good number. "12x" fails on *end, and a number too large for long comes
        // back as the largest long and fails the upper bound, which also keeps the cast to int in
        // range.
        if (v.empty() || *end || n < 0 || n > 1000000) {
          err << "brannoc-analyze: --random-seeds needs a number, not '" << v << "'\n";
          return kExitBadInput;
        }
        random_seeds = int(n);
      }
    } else if (!a.empty() && a[0] == '-') {
      err << "brannoc-analyze: unknown option '" << a << "'\n" << kHelp;
      return kExitBadInput;
    } else positional.push_back(a);
  }
  if (positional.size() != 2) {
    err << kHelp;
    return kExitBadInput;
  }
  const std::filesystem::path settings = positional[0];

  // The packs in their order (LevelPack_0, _1, ...), and the general settings.
  std::vector<std::shared_ptr<LevelPack>> packs;
  std::vector<std::string> colors;
  std::shared_ptr<GeneralSettings> general;
  try {
    for (int n = 0;; ++n) {
      std::filesystem::path file = settings / ("LevelPack_" + std::to_string(n) + ".json");
      // The numbering must have no gaps: with files 0, 1 and 3 only the first two are loaded.
      if (!std::filesystem::exists(file)) break;
      packs.push_back(RecordJson::Parse<LevelPack>(ReadFile(file), "LevelPack"));
      const auto& scheme = packs.back()->WorldColorScheme;
      // One entry is added for each pack, empty if it has no colour, so that colors[n] keeps
      // belonging to packs[n]. DifficultyPlot looks colours up by pack number.
      colors.push_back(scheme ? scheme->ObstaclesColor.ValueOr("") : "");
    }
    // The general settings are optional; without them general stays null and the random speed
    // range below falls back to 1 to 1. A file that exists but doesn't parse is still bad input.
    if (std::filesystem::exists(settings / "GeneralSettings.json"))
      general = RecordJson::Parse<GeneralSettings>(ReadFile(settings / "GeneralSettings.json"), "GeneralSettings");
  } catch (const std::exception& e) {
    err << "brannoc-analyze: " << e.what() << "\n";
    return kExitBadInput;
  }
  if (packs.empty()) {
    err << "brannoc-analyze: no LevelPack_0.json in " << settings.string() << "\n";
    return kExitBadInput;
  }

  LevelAnalyzer analyzer({.AssetsDir = positional[1]});
  if (!analyzer.Ready()) {
    err << "brannoc-analyze: " << analyzer.Error() << "\n";
    return kExitBadInput;
  }
  std::vector<LevelReport> levels = AnalyzePacks(analyzer, packs);

  // Random levels: the generator's own draws, from the bundles the packs use.
  std::vector<LevelReport> randoms;
  std::vector<ObstacleReport> range_unsolvable;
  int range_checked = 0;
  if (random_seeds > 0) {
    // Bundle names are collected once each, in the order the packs first mention them. A bundle
    // shared by two packs thus appears once in the list handed to the generator.
    std::vector<std::string> bundle_names;
    for (const auto& pack : packs)
      if (pack && pack->Bundles)
        for (const CommonTypes::Text& b : *pack->Bundles)
          if (b && std::find(bundle_names.begin(), bundle_names.end(), *b) == bundle_names.end())
            bundle_names.push_back(*b);
    std::map<std::string, std::vector<std::string>> names;
    std::vector<const std::string*> usable;
    for (const std::string& b : bundle_names) {
      std::vector<std::string> in_bundle = analyzer.ObstacleTemplates(b);
      if (!in_bundle.empty()) names[b] = in_bundle;
    }
    // usable points into bundle_names, so that vector must not grow or change from here on.
    // Walking it instead of the map keeps the packs' order rather than the alphabetical one.
    for (const std::string& b : bundle_names)
      if (names.count(b)) usable.push_back(&b);
    float low = general && general->RandomSpeedRange ? general->RandomSpeedRange->F1 : 1;
    float high = general && general->RandomSpeedRange ? general->RandomSpeedRange->F2 : 1;
    if (usable.empty()) {
      err << "brannoc-analyze: no obstacle templates in the packs' bundles for random levels\n";
      return kExitBadInput;
    }
    // Every template the generator can draw, on a grid over its whole range of speeds and delays:
    // a random course is solvable for every seed only when each of these is.
    for (const std::string* b : usable) {
      for (const std::string& name : names[*b]) {
        // The step is clamped to high, so the upper end is measured even when the range is no
        // multiple of 0.05: 1 to 1.12 gives 1, 1.05, 1.10 and 1.12. With seven delays each, that
        // makes 28 samples a template. The test for the end comes after the body, so a range of a
        // single speed is still measured once.
        for (float speed = low;; speed = std::min(high, speed + 0.05f)) {
          for (float delay : {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f}) {
            BrannocTypeDefs::Settings::ObstacleInfo info{CommonTypes::Text(name), speed};
            info.Bundle = CommonTypes::Text(*b);
            info.Delay = delay;
            ObstacleReport o = analyzer.AnalyzeObstacle(info);
            ++range_checked;
            // A window of exactly the floor passes, in line with the "at least 150 ms" of the help
            // text.
            if (o.WidestWindowMs < kReactionFloorMs) range_unsolvable.push_back(o);
          }
          if (speed >= high) break;
        }
      }
    }
    for (int seed = 1; seed <= random_seeds; ++seed) {
      // Seeding anew for each level makes its draw depend on its own seed and not on the levels
      // before it, so one reported seed is enough to repeat it.
      engine::Random::InitState(uint64_t(seed));
      auto list = DrawRandomObstacles(kRandomLevelObstacles, usable, names, low, high);
      LevelInfo level;
      level.ObstacleList = list;
      // Pack -1 and the seed as the level number are what PlaceOf recognises as a random level.
      randoms.push_back(analyzer.AnalyzeLevel(-1, seed, level));
    }
  }

  // Only shipped levels can change the status; the random ones are left to the report. A Problem
  // is printed but doesn't decide anything by itself: the width of the window does.
  int status = kExitOk;
  for (const LevelReport& l : levels) {
    for (const ObstacleReport& o : l.Obstacles) {
      if (!o.Problem.empty()) err << PlaceOf(l) << " " << ObstacleName(o) << ": " << o.Problem << "\n";
      if (o.WidestWindowMs < kReactionFloorMs) {
        // These lines go to the error stream in both output modes, so the JSON on out stays
        // parseable. The loop doesn't stop at the first failure, and every unsolvable obstacle
        // gets named.
        err << "unsolvable: " << PlaceOf(l) << " " << ObstacleName(o) << ": widest safe window "
            << Fixed(o.WidestWindowMs, 0) << " ms, under the " << Fixed(kReactionFloorMs, 0) << " ms floor\n";
        status = kExitUnsolvable;
      }
    }
  }
  int random_solvable = 0;
  for (const LevelReport& l : randoms) random_solvable += l.Solvable() ? 1 : 0;

  if (json) {
    nlohmann::json j;
    j["reaction_floor_ms"] = kReactionFloorMs;
    j["levels"] = nlohmann::json::array();
    for (const LevelReport& l : levels) j["levels"].push_back(ToJson(l));
    j["packs"] = nlohmann::json::array();
    for (const auto& [p, s] : Summaries(levels))
      j["packs"].push_back({{"pack", p + 1}, {"levels", s.Levels}, {"min_difficulty", s.Min},
                            {"mean_difficulty", s.Mean}, {"max_difficulty", s.Max}, {"narrowest_window_ms", s.Narrowest}});
    // The key "random" is written only when random levels were asked for. Its "range_unsolvable"
    // entries are single obstacles from the grid, while "unsolvable_levels" holds whole level
    // reports.
    if (random_seeds > 0) {
      nlohmann::json unsolvable = nlohmann::json::array();
      for (const LevelReport& l : randoms)
        if (!l.Solvable()) unsolvable.push_back(ToJson(l));
      nlohmann::json range = nlohmann::json::array();
      for (const ObstacleReport& o : range_unsolvable)
        range.push_back({{"bundle", o.Bundle}, {"name", o.Name}, {"speed", o.Speed}, {"delay", o.Delay},
                         {"widest_window_ms", o.WidestWindowMs}});
      j["random"] = {{"seeds", random_seeds},
                     {"solvable", random_solvable},
                     {"unsolvable_levels", unsolvable},
                     {"range_checked", range_checked},
                     {"range_unsolvable", range}};
    }
    j["solvable"] = status == kExitOk;
    out << j.dump(1) << "\n";
  } else {
    out << "level            obstacles  difficulty  narrowest window  mean safe share\n";
    for (const LevelReport& l : levels) {
      const ObstacleReport* worst = l.Narrowest();
      char line[256];
      // The obstacle name is forced to nine characters, a space included, to keep the last column
      // aligned. "Saw" becomes a space, the name and five more spaces; a longer name is cut after
      // eight letters. The temporary string lives until the call ends, so its c_str() is valid
      // inside it.
      std::snprintf(line, sizeof line, "%-16s %9zu  %10.2f  %10.0f ms%s  %14.0f%%\n", PlaceOf(l).c_str(),
                    l.Obstacles.size(), l.Difficulty, worst ? worst->WidestWindowMs : 0.0,
                    worst ? (" " + worst->Name).substr(0, 9).append(9 - std::min<size_t>(9, worst->Name.size() + 1), ' ').c_str() : "         ",
                    l.MeanSafeShare() * 100);
      out << line;
      if (verbose)
        for (const ObstacleReport& o : l.Obstacles)
          out << "    " << ObstacleName(o) << ": cycle " << Fixed(o.CycleSeconds, 3) << " s, widest "
              << Fixed(o.WidestWindowMs, 0) << " ms, safe " << Fixed(o.SafeShare * 100, 0) << "%, difficulty "
              << Fixed(o.Difficulty, 3) << "\n";
    }
    out << "\npack  levels  difficulty min / mean / max   narrowest window\n";
    for (const auto& [p, s] : Summaries(levels)) {
      char line[160];
      std::snprintf(line, sizeof line, "%4d  %6d  %6.2f / %6.2f / %6.2f   %10.0f ms\n", p + 1, s.Levels, s.Min, s.Mean,
                    s.Max, s.Narrowest);
      out << line;
    }
    if (random_seeds > 0) {
      // The enclosing test for more than 0 seeds also protects this division.
      out << "\nrandom levels: " << random_solvable << " of " << random_seeds << " solvable ("
          << Fixed(100.0 * random_solvable / random_seeds, 1) << "%)\n";
      out << "random range: " << range_checked - int(range_unsolvable.size()) << " of " << range_checked
          << " template, speed and delay samples solvable\n";
      for (const ObstacleReport& o : range_unsolvable)
        out << "  " << o.Bundle << "/" << o.Name << " at speed " << Fixed(o.Speed, 2) << ", delay " << Fixed(o.Delay, 2)
            << ": widest " << Fixed(o.WidestWindowMs, 0) << " ms\n";
      // Inside an unsolvable random level only the obstacles under the floor are listed, since the
      // others don't stand in the way of solving it.
      for (const LevelReport& l : randoms)
        if (!l.Solvable())
          for (const ObstacleReport& o : l.Obstacles)
            if (o.WidestWindowMs < kReactionFloorMs)
              out << "  " << PlaceOf(l) << " " << ObstacleName(o) << ": widest " << Fixed(o.WidestWindowMs, 0)
                  << " ms\n";
    }
    out << (status == kExitOk ? "every shipped level is solvable\n" : "a shipped level is not solvable\n");
  }

  // The plot is drawn from the shipped levels alone and goes with either output mode. When a
  // failure is seen here, the bad input status replaces whatever the levels gave, although the
  // report is already out.
  if (!plot.empty()) {
    std::ofstream file(plot, std::ios::binary | std::ios::trunc);
    file << DifficultyPlot(levels, colors);
    if (!file) {
      err << "brannoc-analyze: " << plot << ": cannot be written\n";
      return kExitBadInput;
    }
  }
  return status;
}

}  // namespace Brannoc::Tools
