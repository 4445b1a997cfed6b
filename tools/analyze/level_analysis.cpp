/*
 * Turns packs into level reports built from single obstacle measurements. AnalyzePacks walks the
 * packs, AnalyzeLevel walks a level's records, and AnalyzeObstacle puts one obstacle into the
 * scene, steps the engine and reduces a row of clear or blocked frames to windows. The hero's
 * capsule made by the constructor stays in the scene and is swept in each measurement, so Ready()
 * has to hold before anything is analyzed. Bundles and finished reports are kept for the
 * analyzer's lifetime.
 */
#include "tools/analyze/level_analysis.h"

#include <algorithm>
#include <cmath>

#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_loaders.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "game/course/obstacle.h"
#include "game/course/obstacle_forth_back_seq.h"
#include "game/course/obstacle_multi_with_delay.h"
#include "game/course/obstacle_rotate.h"
#include "game/course/obstacle_rotate_around.h"
#include "game/course/obstacle_rotate_seq.h"
#include "game/course/path_sweep.h"

namespace Brannoc::Tools {

namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::ObstacleInfo;

constexpr const char* kGeneralBundle = "general";
constexpr const char* kHeroTemplate = "hero_Hero.json";
constexpr const char* kDefaultObstacleTemplate = "course_DefaultObstacle.json";

// One motion cycle of a part, from its fields as its set-up left them (the slide kind's pauses are
// divided by the speed factor then). Parts that only start others have none of their own.
double CycleOf(const BasicObstacle& part) {
  if (auto* spin = dynamic_cast<const ObstacleRotate*>(&part)) {
    // The length of the scaled axis counts turns per MoveTime: an axis of length 1 at speed 2 with
    // a MoveTime of 2 gives a cycle of 1 second. A zero axis gives 0 instead of a division by
    // zero.
    double turn = double((spin->RotateAround * spin->SpeedCoeff).Magnitude());
    return turn > 0 ? double(spin->MoveTime) / turn : 0;
  }
  // There and back, with a pause after each move. A negative pause between sequences counts as
  // none: moves of 1, pauses of 0.5 and a sequence pause of 0.25 make 3.25 seconds.
  if (auto* slide = dynamic_cast<const ObstacleForthBackSeq*>(&part))
    return 2.0 * slide->MoveTime + 2.0 * slide->PauseBetween + std::max(0.0f, slide->PauseBetweenSequences);
  if (auto* swing = dynamic_cast<const ObstacleRotateSeq*>(&part))
    return 2.0 * swing->MoveTime + 2.0 * swing->PauseBetween + std::max(0.0f, swing->PauseBetweenSequences);
  if (auto* roll = dynamic_cast<const ObstacleRotateAround*>(&part)) {
    // Every pivot once: a pause and a roll through Degrees.
    double roll_time = double(roll->Degrees) / 360.0 * roll->MoveTime;
    // Four pivots, 90 degrees, a MoveTime of 2 and pauses of 0.5 give 4 * (0.5 + 0.5) = 4 seconds.
    return double(roll->PivotPoints.size()) * (roll->PauseBetween + roll_time);
  }
  // A part of a kind not handled above ends here too, so a new moving kind needs its own branch to
  // have its cycle counted.
  return 0;
}

// The latest start of a staggered group's parts after the group wakes.
double StaggerOf(const BasicObstacle& part) {
  if (auto* group = dynamic_cast<const ObstacleMultiWithDelay*>(&part)) {
    if (group->TransformsToMove.size() < 2 || group->Delay <= 0) return 0;
    // Four parts with a Delay of 0.5 and a DelayBeforeInit of 1 give 3 * 0.5 + 1 = 2.5 seconds,
    // since the first part waits for no other.
    return double(group->TransformsToMove.size() - 1) * group->Delay + group->DelayBeforeInit;
  }
  return 0;
}

// Adds the ending only where it is absent: "Spike" and "Spike.json" both give "Spike.json".
std::string Key(const std::string& name) {
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0 ? name : name + ".json";
}

}  // namespace

// A window of exactly the floor passes, and a level without obstacles is solvable.
bool LevelReport::Solvable() const {
  for (const ObstacleReport& o : Obstacles)
    if (o.WidestWindowMs < kReactionFloorMs) return false;
  return true;
}

// Of equally narrow obstacles the first is returned. The pointer leads into Obstacles, so it lasts
// only as long as that vector is left unchanged.
const ObstacleReport* LevelReport::Narrowest() const {
  const ObstacleReport* worst = nullptr;
  for (const ObstacleReport& o : Obstacles)
    if (!worst || o.WidestWindowMs < worst->WidestWindowMs) worst = &o;
  return worst;
}

// With no obstacles nothing blocks the hero, so the share is 1 rather than 0 / 0.
double LevelReport::MeanSafeShare() const {
  if (Obstacles.empty()) return 1;
  double sum = 0;
  for (const ObstacleReport& o : Obstacles) sum += o.SafeShare;
  return sum / double(Obstacles.size());
}

LevelAnalyzer::LevelAnalyzer(AnalyzerOptions options) : options_(std::move(options)) {
  engine::HeadlessOptions run;
  run.FrameTime = options_.FrameSeconds;
  run_ = std::make_unique<engine::HeadlessRunner>(run);
  // The hero's shape as the game's hero template gives it (its body is the root's capsule).
  std::shared_ptr<engine::Template> hero = TemplateOf(kGeneralBundle, kHeroTemplate);
  const engine::CapsuleCollider* body = hero ? hero->Root().GetComponent<engine::CapsuleCollider>() : nullptr;
  // This early return leaves hero_ null, and AnalyzeObstacle dereferences it without a check.
  if (!body) {
    error_ = "no hero capsule in " + options_.AssetsDir + "/" + kGeneralBundle + " (" + kHeroTemplate + ")";
    return;
  }
  engine::Object* shape = engine::Object::Create("Hero");
  hero_ = shape->AddComponent<engine::CapsuleCollider>();
  hero_->SetRadius(body->Radius());
  hero_->SetHeight(body->Height());
  hero_->SetDirection(body->Direction());
  hero_->SetCenter(body->Center());
  // Kinematic, so that forces do not move the capsule and each sweep starts from the same place.
  shape->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
  run_->Step();
}

LevelAnalyzer::~LevelAnalyzer() = default;

std::shared_ptr<engine::AssetBundle> LevelAnalyzer::Bundle(const std::string& name) {
  auto it = bundles_.find(name);
  if (it != bundles_.end()) return it->second;
  std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromFile(options_.AssetsDir + "/" + name, name);
  // A null result is stored as well, so a bundle that failed to load is not tried again.
  bundles_[name] = bundle;
  return bundle;
}

std::shared_ptr<engine::Template> LevelAnalyzer::TemplateOf(const std::string& bundle, const std::string& name) {
  std::shared_ptr<engine::AssetBundle> b = Bundle(bundle);
  if (!b) return nullptr;
  // The name as given goes first, so a record may name its template with or without the ending.
  const std::string stored = b->Contains(name) ? name : Key(name);
  if (!b->Contains(stored)) return nullptr;
  return b->Load<engine::Template>(stored);
}

std::vector<std::string> LevelAnalyzer::ObstacleTemplates(const std::string& bundle) {
  std::vector<std::string> names;
  std::shared_ptr<engine::AssetBundle> b = Bundle(bundle);
  if (!b) return names;
  for (const std::string& asset : b->AssetNames()) {
    if (engine::KindOfAssetName(asset) != engine::AssetKind::TEMPLATE) continue;
    std::shared_ptr<engine::Template> t = b->Load<engine::Template>(asset);
    // The ending is cut off so that the names read as records give them; TemplateOf adds it again.
    // This relies on template assets ending in ".json".
    if (t && t->Valid() && t->Root().GetComponent<Obstacle>()) names.push_back(asset.substr(0, asset.size() - 5));
  }
  return names;
}

ObstacleReport LevelAnalyzer::AnalyzeObstacle(const ObstacleInfo& info) {
  ObstacleReport report;
  report.Bundle = info.Bundle.ValueOr("");
  report.Name = info.Name.ValueOr("");
  // As the course builder takes a record's numbers.
  report.Speed = std::isfinite(info.SpeedCoef) && info.SpeedCoef > 0 ? info.SpeedCoef : 1;
  // Cleaning both numbers before the key is made keeps NaN, which has no place in an ordering, out
  // of the map. Records with speeds 0 and 1 also share one entry.
  report.Delay = std::isfinite(info.Delay) && info.Delay >= 0 ? info.Delay : 0;
  auto key = std::make_tuple(report.Bundle, report.Name, report.Speed, report.Delay);
  // The cached report does not hold a place in the level; AnalyzeLevel sets Index on its own copy.
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;

  std::shared_ptr<engine::Template> t = TemplateOf(report.Bundle, report.Name);
  if (!t || !t->Valid() || !t->Root().GetComponent<Obstacle>()) {
    // The game puts its default obstacle in the place of a template it cannot load.
    report.Problem = "no obstacle template " + report.Bundle + "/" + report.Name + "; the default obstacle is measured";
    t = TemplateOf(kGeneralBundle, kDefaultObstacleTemplate);
    if (!t || !t->Valid()) {
      report.Problem = "no obstacle template " + report.Bundle + "/" + report.Name + " and no default obstacle";
      // WidestWindowMs is still 0 here, so a level with this obstacle is not solvable.
      cache_[key] = report;
      return report;
    }
  }

  // Made as the course builder makes obstacle 0: a copy at its z, initialised from the record,
  // hidden, then shown (which starts its parts) with its colliders on.
  engine::Object* made = engine::Instantiate(*t);
  engine::Vector3 p = made->GetTransform().Position();
  // Only z is changed. At 16 the obstacle lies within the 28 units swept from the hero at 0.
  made->GetTransform().SetPosition({p.x, p.y, kObstacleZ});
  auto* obstacle = made->GetComponent<Obstacle>();
  ObstacleInfo entry = info;
  entry.SpeedCoef = report.Speed;
  entry.Delay = report.Delay;
  obstacle->Init(entry);
  made->SetActive(false);
  obstacle->SetCollidersActive(false);
  // Movement is allowed while the object is still hidden, so that it is in force when showing it
  // starts the parts.
  obstacle->SetCanMove(true);
  made->SetActive(true);
  obstacle->SetCollidersActive(true);

  // Until every part has started and one more cycle has run.
  std::vector<BasicObstacle*> parts = made->GetComponentsInChildren<BasicObstacle>(true);
  double stagger = 0;
  for (BasicObstacle* part : parts) stagger = std::max(stagger, StaggerOf(*part));
  const double dt = options_.FrameSeconds;
  // Rounds up to whole frames. The small deduction absorbs floating-point noise, so 0.05 seconds
  // at 1/240 is 12 frames and not 13.
  auto frames_for = [dt](double seconds) { return int(std::ceil(seconds / dt - 1e-6)); };
  run_->Step(std::max(1, frames_for(report.Delay + stagger + 0.05)));
  double cycle = 0;
  // Read after the steps above, because CycleOf needs the fields as set-up left them. The longest
  // cycle among the parts is the one sampled.
  for (BasicObstacle* part : parts) cycle = std::max(cycle, CycleOf(*part));
  if (cycle <= 0) cycle = 1;  // nothing moves: any second is the same as the next
  run_->Step(frames_for(cycle));

  // CycleSeconds is later worked out from this rounded count, so the windows and the cycle share
  // one scale.
  const int frames = std::max(1, int(std::lround(cycle / dt)));
  std::vector<bool> safe(static_cast<size_t>(frames), false);
  int safe_count = 0;
  for (int i = 0; i < frames; ++i) {
    run_->Step();
    safe[size_t(i)] = IsPathClear(*hero_, engine::Vector3::Forward(), kDashLength);
    safe_count += safe[size_t(i)] ? 1 : 0;
  }
  // The next obstacle is placed at the same z, so this one must be gone first or the sweep would
  // meet both.
  engine::DestroyImmediate(made);
  run_->Step();

  report.CycleSeconds = double(frames) * dt;
  report.SafeShare = double(safe_count) / double(frames);
  // This case must come first: with no blocked frame, the search for one below would run past the
  // end of the vector.
  if (safe_count == frames) {
    report.Windows.push_back({0, report.CycleSeconds});
    report.WidestWindowMs = report.CycleSeconds * 1000;
  } else if (safe_count > 0) {
    // Runs of safe frames, read from just after a blocked frame, so that a run over the cycle's
    // end is one run; the scan ends on that blocked frame, which closes the last run.
    int first_blocked = 0;
    while (safe[size_t(first_blocked)]) ++first_blocked;
    int run_start = -1;
    int widest = 0;
    // Say 10 frames with 3 to 7 blocked. The scan begins after frame 3, opens a run at k = 5
    // (frame 8), passes frames 9, 0, 1 and 2, and closes it at k = 10, back on frame 3, with
    // length 5.
    for (int k = 1; k <= frames; ++k) {
      int i = (first_blocked + k) % frames;
      if (safe[size_t(i)]) {
        if (run_start < 0) run_start = k;
        continue;
      }
      if (run_start < 0) continue;
      int length = k - run_start;
      double start = double((first_blocked + run_start) % frames) * dt;
      // The end wraps, so it can be smaller than the start: the run above is stored as 8 to 3
      // frames.
      report.Windows.push_back({start, std::fmod(start + length * dt, report.CycleSeconds)});
      widest = std::max(widest, length);
      run_start = -1;
    }
    report.WidestWindowMs = widest * dt * 1000;
  }
  // The lower limit of one frame avoids dividing by 0: at 240 frames a second a never safe
  // obstacle scores 150 / 4.17, about 36.
  report.Difficulty = kReactionFloorMs / std::max(report.WidestWindowMs, dt * 1000);
  cache_[key] = report;
  return report;
}

LevelReport LevelAnalyzer::AnalyzeLevel(int pack, int level, const LevelInfo& info) {
  LevelReport report;
  report.Pack = pack;
  report.Level = level;
  if (info.ObstacleList) {
    for (int32_t i = 0; i < info.ObstacleList->Count(); ++i) {
      const auto& record = (*info.ObstacleList)[i];
      // A null record is measured as a default one instead of being skipped, so later obstacles
      // keep their places.
      ObstacleReport o = AnalyzeObstacle(record ? *record : ObstacleInfo());
      o.Index = int(i);
      report.Difficulty += o.Difficulty;
      report.Obstacles.push_back(std::move(o));
    }
  }
  return report;
}

std::vector<LevelReport> AnalyzePacks(LevelAnalyzer& analyzer, const std::vector<std::shared_ptr<LevelPack>>& packs) {
  std::vector<LevelReport> out;
  for (size_t p = 0; p < packs.size(); ++p) {
    if (!packs[p] || !packs[p]->Levels) continue;
    for (int32_t l = 0; l < packs[p]->Levels->Count(); ++l) {
      const auto& level = (*packs[p]->Levels)[l];
      // Null packs and levels are left out, but the rest keep their own positions: if the first
      // pack is null, the reports start with Pack 1.
      if (level) out.push_back(analyzer.AnalyzeLevel(int(p), int(l), *level));
    }
  }
  return out;
}

}  // namespace Brannoc::Tools
