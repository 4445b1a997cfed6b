// Level analysis: when a tap at the obstacle ahead leads to a clear dash. For each obstacle of a
// level it runs the obstacle's own template and behaviours on the real engine (headless), frame by
// frame over one motion cycle, and at every frame sweeps the hero's collision shape along its dash
// against the obstacle's colliders with the game's own sweep (game/course/path_sweep.h): the frames
// at which the sweep is clear are the safe taps, since the obstacles hold still while the hero
// dashes.
//
//   LevelAnalyzer analyzer({.AssetsDir = "build/ci/share/brannoc/assets"});
//   LevelReport level = analyzer.AnalyzeLevel(pack, 0, 3, *pack.Levels[3]);
//   if (!level.Solvable()) ... level.Narrowest() names the obstacle
//
// Figures:
//   - a window is a run of consecutive safe frames; the widest one is given in milliseconds at the
//     level's speed (the speed factor divides the obstacle's motion time, so it is part of what
//     runs). A window that runs over the end of the cycle goes on at its start.
//   - the safe share is the safe frames over the frames of the cycle.
//   - an obstacle's difficulty is kReactionFloorMs / widest window: 1 at the human reaction floor,
//     0.15 for a window of one second, more than 1 below the floor (an obstacle that is never safe
//     counts kReactionFloorMs / one frame).
//   - a level's difficulty is the sum over its obstacles: it rises with both tighter windows and
//     longer courses.
//   - a level is solvable when every obstacle has a widest window of at least kReactionFloorMs.
//
// One obstacle record (template, speed, delay) is measured once per analyzer and reused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "game/content/data/records/level_info.h"
#include "game/content/data/records/level_pack.h"
#include "game/content/data/records/obstacle_info.h"

namespace engine {
class AssetBundle;
class HeadlessRunner;
class CapsuleCollider;
class Template;
}  // namespace engine

namespace Brannoc::Tools {

inline constexpr double kReactionFloorMs = 150;
inline constexpr float kDashLength = 28;       // the level controller's obstacle spacing
inline constexpr float kObstacleZ = 16;        // the first obstacle of a course; the hero stands at 0

struct AnalyzerOptions {
  std::string AssetsDir;              // the packed bundles (share/brannoc/assets)
  float FrameSeconds = 1.0f / 240.0f; // the sampling step: a frame of the analysis run
};

struct ObstacleReport {
  int Index = 0;  // place in the level, from 0
  std::string Bundle, Name;
  float Speed = 1, Delay = 0;
  double CycleSeconds = 0;
  double WidestWindowMs = 0;
  double SafeShare = 0;
  double Difficulty = 0;
  std::vector<std::pair<double, double>> Windows;  // [start, end) in seconds into the cycle
  std::string Problem;  // a template that could not be measured (empty when measured)
};

struct LevelReport {
  int Pack = 0;   // from 0; -1 for a random level
  int Level = 0;  // from 0
  std::vector<ObstacleReport> Obstacles;
  double Difficulty = 0;
  bool Solvable() const;
  // The obstacle with the narrowest widest window (none for a level without obstacles).
  const ObstacleReport* Narrowest() const;
  double MeanSafeShare() const;
};

class LevelAnalyzer {
 public:
  explicit LevelAnalyzer(AnalyzerOptions options);
  ~LevelAnalyzer();
  LevelAnalyzer(const LevelAnalyzer&) = delete;
  LevelAnalyzer& operator=(const LevelAnalyzer&) = delete;

  // False (with Error()) when the hero's template or the engine could not be set up.
  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  ObstacleReport AnalyzeObstacle(const BrannocTypeDefs::Settings::ObstacleInfo& info);
  LevelReport AnalyzeLevel(int pack, int level, const BrannocTypeDefs::Settings::LevelInfo& info);
  // The names of the obstacle templates of a bundle (the assets whose root has an Obstacle).
  std::vector<std::string> ObstacleTemplates(const std::string& bundle);
  int MeasuredRecords() const { return int(cache_.size()); }

 private:
  std::shared_ptr<engine::AssetBundle> Bundle(const std::string& name);
  std::shared_ptr<engine::Template> TemplateOf(const std::string& bundle, const std::string& name);

  AnalyzerOptions options_;
  std::string error_;
  std::unique_ptr<engine::HeadlessRunner> run_;
  engine::CapsuleCollider* hero_ = nullptr;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> bundles_;
  std::map<std::tuple<std::string, std::string, float, float>, ObstacleReport> cache_;
};

// Every level of the packs, in pack order.
std::vector<LevelReport> AnalyzePacks(LevelAnalyzer& analyzer,
                                      const std::vector<std::shared_ptr<BrannocTypeDefs::Settings::LevelPack>>& packs);

}  // namespace Brannoc::Tools
