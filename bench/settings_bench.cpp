// Settings files: decoding, re-encoding and digesting a level pack of about 1 MB, next to MD5 alone
// on the same bytes. The game digests every settings file it holds at start-up by decoding,
// re-encoding and hashing. The goal is decode + re-encode at no less than a third of MD5's speed.
//
// The pack is some 59,000 records and strings, each its own shared object; the decoder cuts them
// from a few large chunks of memory (see DecodeArena), and BM_DecodeKeepingRecords and
// BM_FreeDecoded show making and freeing them apart. The machine this runs on is often shared, so
// compare figures from one run, interleaved:
//
//   cmake --preset bench -B build/bench-settings && cmake --build build/bench-settings --target brannoc_settings_bench
//   build/bench-settings/bench/brannoc_settings_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one command line)
#include <benchmark/benchmark.h>

#include <string>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/records/records.h"

namespace {

using CommonTypes::Text;
using CommonTypes::Utils::BinarySerializer;
using CommonTypes::Utils::Md5Utils;
using namespace BrannocTypeDefs::Settings;

// A pack as a JSON source gives it: every text its own string object, lists grown by additions.
std::shared_ptr<LevelPack> MakePack(int levels, int obstaclesPerLevel) {
  static const char* const kNames[] = {"Hammer", "Pendulum", "Spinner", "Slider", "Gate", "Crusher", "Swing", "Wall"};
  auto pack = std::make_shared<LevelPack>();
  pack->Num = 7;
  pack->Bundles = CommonTypes::MakeList<Text>({"obstacles", "obstacles_winter"});
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  pack->WorldColorScheme = std::make_shared<WorldColorScheme>(WorldColorScheme{"FF6B6B", "4ECDC4"});
  for (int l = 0; l < levels; ++l) {
    auto level = std::make_shared<LevelInfo>();
    if (l % 3 == 0) {
      level->ObstaclesColor = Text("FFD93D");
      level->RoadTintColor = Text("6BCB77");
    }
    level->ObstacleList = std::make_shared<CommonTypes::RecordList<ObstacleInfo>>();
    for (int o = 0; o < obstaclesPerLevel; ++o) {
      auto obstacle = std::make_shared<ObstacleInfo>(Text(kNames[(l * 7 + o) % 8]), 0.8f + 0.01f * static_cast<float>(o % 50));
      obstacle->Bundle = Text(o % 4 == 0 ? "obstacles_winter" : "obstacles");
      obstacle->Delay = 0.05f * static_cast<float>(o % 7);
      level->ObstacleList->Add(obstacle);
    }
    pack->Levels->Add(level);
  }
  return pack;
}

const std::vector<uint8_t>& PackBytes() {
  // 320 levels of 60 obstacles: 1.0 MB encoded.
  static const std::vector<uint8_t> bytes = BinarySerializer::ToByteArray(MakePack(320, 60));
  return bytes;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(PackBytes().size()));
  state.counters["file_bytes"] = static_cast<double>(PackBytes().size());
}

void BM_Decode(benchmark::State& state) {
  const auto& bytes = PackBytes();
  for (auto _ : state) benchmark::DoNotOptimize(BinarySerializer::FromByteArray<LevelPack>(bytes));
  Report(state);
}

// The same, without freeing the decoded pack (which BM_Decode pays for each time).
void BM_DecodeKeepingRecords(benchmark::State& state) {
  const auto& bytes = PackBytes();
  std::vector<std::shared_ptr<LevelPack>> kept;
  for (auto _ : state) {
    kept.push_back(BinarySerializer::FromByteArray<LevelPack>(bytes));
    if (kept.size() == 16) {
      state.PauseTiming();
      kept.clear();
      state.ResumeTiming();
    }
  }
  Report(state);
}

// Freeing a decoded pack, which BM_Decode includes.
void BM_FreeDecoded(benchmark::State& state) {
  const auto& bytes = PackBytes();
  for (auto _ : state) {
    state.PauseTiming();
    auto pack = BinarySerializer::FromByteArray<LevelPack>(bytes);
    state.ResumeTiming();
    pack.reset();
  }
  Report(state);
}

void BM_Reencode(benchmark::State& state) {
  const auto pack = BinarySerializer::FromByteArray<LevelPack>(PackBytes());
  for (auto _ : state) benchmark::DoNotOptimize(BinarySerializer::ToByteArray(pack));
  Report(state);
}

void BM_DecodeReencode(benchmark::State& state) {
  const auto& bytes = PackBytes();
  for (auto _ : state) {
    auto pack = BinarySerializer::FromByteArray<LevelPack>(bytes);
    benchmark::DoNotOptimize(BinarySerializer::ToByteArray(pack));
  }
  Report(state);
}

// The same, re-encoding into one buffer kept from file to file.
void BM_DecodeReencodeIntoBuffer(benchmark::State& state) {
  const auto& bytes = PackBytes();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    auto pack = BinarySerializer::FromByteArray<LevelPack>(bytes);
    BinarySerializer::ToByteArray(pack, out);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state);
}

// What the game does for each file it holds: the digest of the re-encoding.
void BM_DecodeReencodeMd5(benchmark::State& state) {
  const auto& bytes = PackBytes();
  std::vector<uint8_t> out;
  for (auto _ : state) {
    auto pack = BinarySerializer::FromByteArray<LevelPack>(bytes);
    BinarySerializer::ToByteArray(pack, out);
    benchmark::DoNotOptimize(Md5Utils::GetMD5String(out));
  }
  Report(state);
}

void BM_Md5(benchmark::State& state) {
  const auto& bytes = PackBytes();
  for (auto _ : state) benchmark::DoNotOptimize(Md5Utils::GetMD5String(bytes));
  Report(state);
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeKeepingRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReencode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReencodeIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeReencodeMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
