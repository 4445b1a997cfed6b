// The level analysis of every shipped level (brannoc-analyze's work without its printing): each
// obstacle record of the packaged packs run over one motion cycle and swept at every 1/240 s
// (goal: 10 s on one core for all of them). A fresh analyzer each time, so nothing is reused from
// the run before; reported with the number of levels and of distinct obstacle records measured.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "game/content/data/binary_serializer.h"
#include "game/content/data/records/level_pack.h"
#include "tools/analyze/level_analysis.h"

namespace {

using BrannocTypeDefs::Settings::LevelPack;

std::vector<std::shared_ptr<LevelPack>> PackagedPacks(const std::string& resources) {
  std::vector<std::shared_ptr<LevelPack>> packs;
  for (int n = 0;; ++n) {
    std::ifstream in(resources + "/LevelPack_" + std::to_string(n) + ".bytes", std::ios::binary);
    if (!in) break;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    packs.push_back(CommonTypes::Utils::BinarySerializer::FromByteArray<LevelPack>(bytes));
  }
  return packs;
}

void BM_AnalyzeShippedLevels(benchmark::State& state) {
  engine::LogCapture quiet;
  const std::string package = engine::Application::PackageDir();
  const auto packs = PackagedPacks(package + "/resources");
  if (packs.empty()) {
    state.SkipWithError(("no LevelPack_0.bytes in " + package + "/resources").c_str());
    return;
  }
  size_t levels = 0;
  int records = 0;
  for (auto _ : state) {
    Brannoc::Tools::LevelAnalyzer analyzer({.AssetsDir = package + "/assets"});
    if (!analyzer.Ready()) {
      state.SkipWithError(analyzer.Error().c_str());
      return;
    }
    levels = Brannoc::Tools::AnalyzePacks(analyzer, packs).size();
    records = analyzer.MeasuredRecords();
  }
  state.counters["levels"] = double(levels);
  state.counters["obstacle_records"] = records;
}
BENCHMARK(BM_AnalyzeShippedLevels)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
