// brannoc-analyze on the real obstacle templates (the packaged bundles) and the engine: the shipped
// packs pass, a level with an obstacle that is never open is named and fails the run, and the
// windows follow the behaviours' rules for the speed factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"
#include "tools/analyze/analyze_tool.h"

namespace Brannoc::Tools {
namespace {

std::string SourceDir() {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return dir ? dir : BRANNOC_SOURCE_DIR;
}
std::string AssetsDir() {
  const char* dir = std::getenv("BRANNOC_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/share/brannoc/assets";
}

struct ToolRun {
  int status = 0;
  std::string out, err;
};

ToolRun Analyze(std::vector<std::string> args) {
  std::ostringstream out, err;
  ToolRun r;
  r.status = RunAnalyzeTool(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// A settings folder of one pack of one level, the entries given as (name, speed, delay).
struct Entry {
  std::string name;
  float speed;
  float delay;
};
void WritePack(const std::filesystem::path& folder, const std::vector<std::vector<Entry>>& levels) {
  nlohmann::json pack = {{"Num", 0}, {"Bundles", {"obstacles"}}, {"Levels", nlohmann::json::array()}};
  for (const auto& level : levels) {
    nlohmann::json list = nlohmann::json::array();
    for (const Entry& e : level)
      list.push_back({{"Bundle", "obstacles"}, {"Name", e.name}, {"SpeedCoef", e.speed}, {"Delay", e.delay}});
    pack["Levels"].push_back({{"ObstacleList", list}});
  }
  std::ofstream(folder / "LevelPack_0.json") << pack.dump();
}

TEST(AnalyzeToolTest, EveryShippedLevelIsSolvableAndEachPackIsHarderThanTheOneBefore) {
  const ToolRun r = Analyze({SourceDir() + "/content/settings", AssetsDir(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  EXPECT_TRUE(report["solvable"].get<bool>());
  const auto& packs = report["packs"];
  ASSERT_GE(packs.size(), 5u);
  for (size_t p = 0; p < packs.size(); ++p) {
    EXPECT_EQ(packs[p]["levels"].get<int>(), 20) << "pack " << p + 1;
    EXPECT_GE(packs[p]["narrowest_window_ms"].get<double>(), kReactionFloorMs) << "pack " << p + 1;
    if (p > 0) {
      EXPECT_GT(packs[p]["mean_difficulty"].get<double>(), packs[p - 1]["mean_difficulty"].get<double>()) << "pack " << p + 1;
    }
  }
  // Within a pack the last level is its hardest and the first its easiest but for breathers.
  std::vector<std::vector<double>> by_pack(packs.size());
  for (const auto& level : report["levels"]) by_pack[size_t(level["pack"].get<int>() - 1)].push_back(level["difficulty"].get<double>());
  for (size_t p = 0; p < by_pack.size(); ++p) {
    const auto& d = by_pack[p];
    EXPECT_EQ(*std::max_element(d.begin(), d.end()), d.back()) << "pack " << p + 1;
    int rises = 0;
    for (size_t i = 1; i < d.size(); ++i) rises += d[i] > d[i - 1] ? 1 : 0;
    EXPECT_GE(rises, int(d.size()) - 1 - 4) << "pack " << p + 1 << ": at most four breathers";
  }
}

// Random levels draw any template of the packs' bundles at any speed of the general settings' range
// and any delay up to 0.3 s: every such draw must leave a window a person can hit.
TEST(AnalyzeToolTest, EveryRandomLevelTheGeneratorCanDrawIsSolvable) {
  const ToolRun r = Analyze({SourceDir() + "/content/settings", AssetsDir(), "--json", "--random-seeds", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  const auto& random = report["random"];
  EXPECT_EQ(random["solvable"].get<int>(), 10);
  EXPECT_GT(random["range_checked"].get<int>(), 0);
  EXPECT_EQ(random["range_unsolvable"].dump(), "[]");
}

TEST(AnalyzeToolTest, AnObstacleThatIsNeverOpenIsNamedAndFailsTheRun) {
  Brannoc::Testing::TempFolder folder;
  // The staggered pistons at speed 2.6: the parts' cycles shrink, their stagger does not, so the
  // three are never all down at once.
  WritePack(folder.Path(), {{{"Gate", 1, 0}, {"Pistons", 2.6f, 0}}});
  const ToolRun r = Analyze({folder.Path().string(), AssetsDir()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "unsolvable: pack 1 level 1 obstacle 2 (obstacles/Pistons, speed 2.60, delay 0.00): widest safe window 0 ms, "
            "under the 150 ms floor\n");
  EXPECT_NE(r.out.find("a shipped level is not solvable"), std::string::npos);
}

TEST(AnalyzeToolTest, WindowsShrinkWithTheSpeedFactorAsEachKindScalesItsTimes) {
  Brannoc::Testing::TempFolder folder;
  // The slide kind divides its move time and its pauses by the speed factor: twice as fast, every
  // window half as wide. The swing kind keeps its pauses: its widest window (a pause at an end and
  // the swing's open part) shrinks by less than half.
  WritePack(folder.Path(), {{{"Gate", 1, 0}, {"Gate", 2, 0}, {"Hammer", 1, 0}, {"Hammer", 2, 0}}});
  const ToolRun r = Analyze({folder.Path().string(), AssetsDir(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto report = nlohmann::json::parse(r.out);
  const auto& o = report["levels"][0]["obstacles"];
  const double frame_ms = 1000.0 / 240;
  EXPECT_NEAR(o[1]["widest_window_ms"].get<double>(), o[0]["widest_window_ms"].get<double>() / 2, 2 * frame_ms);
  EXPECT_NEAR(o[1]["safe_share"].get<double>(), o[0]["safe_share"].get<double>(), 0.01);
  EXPECT_NEAR(o[1]["cycle_s"].get<double>(), o[0]["cycle_s"].get<double>() / 2, 0.01);
  EXPECT_GT(o[3]["widest_window_ms"].get<double>(), o[2]["widest_window_ms"].get<double>() / 2 + 50);
  // Difficulty: 150 ms over the widest window, summed.
  double sum = 0;
  for (const auto& obstacle : o) {
    EXPECT_NEAR(obstacle["difficulty"].get<double>(), kReactionFloorMs / obstacle["widest_window_ms"].get<double>(), 1e-9);
    sum += obstacle["difficulty"].get<double>();
  }
  EXPECT_NEAR(report["levels"][0]["difficulty"].get<double>(), sum, 1e-9);
}

TEST(AnalyzeToolTest, ThePlotDrawsOneLineAndOneMeanPerPackInItsColour) {
  std::vector<LevelReport> levels(6);
  for (int i = 0; i < 6; ++i) {
    levels[size_t(i)].Pack = i / 3;
    levels[size_t(i)].Level = i % 3;
    levels[size_t(i)].Difficulty = 1 + i;
  }
  const std::string svg = DifficultyPlot(levels, {"FF6B6B", ""});
  auto count = [&svg](const std::string& what) {
    size_t n = 0;
    for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_EQ(count("<polyline"), 2u);
  EXPECT_EQ(count("stroke-dasharray"), 2u);
  EXPECT_EQ(count("<circle"), 6u);
  EXPECT_NE(svg.find("stroke=\"#FF6B6B\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#808080\""), std::string::npos);  // a pack without colours
  EXPECT_NE(svg.find(">pack 1 (mean 2.00)<"), std::string::npos);
  EXPECT_NE(svg.find(">pack 2 (mean 5.00)<"), std::string::npos);
}

}  // namespace
}  // namespace Brannoc::Tools
