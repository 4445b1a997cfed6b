// ObstaclesController: turns one level record into the course on the road. It loads the level's
// obstacle bundles, creates one obstacle per record entry in a row along z (obstacle i at
// 16 + DistBetween x i), keeps only the next few visible, freezes the obstacles while the hero
// dashes, switches the colliders of the obstacle ahead, places the check-point marker and the
// finish line from the pool, restarts and deletes the course, colours obstacles and road, and
// invents random levels once the packs are used up.
//
//   controller->Init(28);
//   controller->InitForLevel(pack, level, false);        // built over the next frames
//   controller->OnObstaclesCreated.Add([] { ... });      // the course is ready
//   controller->StopMovingObstacles(true);
//
// It listens to the hero's move events (subscribed when it wakes, or at its first frame when the
// hero reference is set later), before the level controller does: on a finished move it advances
// CurrentObstacleIndex before points are counted.
//
// A level longer than kMaxObstaclesInLevel is built with its first kMaxObstaclesInLevel obstacles
// (logged); a speed factor that is not a positive number is taken as 1 and a delay that is negative
// or not a number as 0 (logged with the obstacle's place in the level).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/content/data/records/level_info.h"
#include "game/content/data/records/level_pack.h"
#include "game/course/obstacle.h"

namespace engine {
class Collider;
class Material;
class MeshRenderer;
class Template;
class Transform;
struct RaycastHit;
}  // namespace engine

namespace Brannoc {

class HeroMoveHandler;
class FinishLine;

// The obstacles of a random level: `count` entries, each drawn from the random source in this
// order: the speed factor in [low, high], the bundle among `bundles` (in the given order), the
// name among that bundle's names in `names`, the delay in [0, 0.3]. `bundles` must be non-empty
// and each must have a non-empty entry in `names`. The course builder and the level analysis draw
// random levels with it.
std::shared_ptr<CommonTypes::RecordList<BrannocTypeDefs::Settings::ObstacleInfo>> DrawRandomObstacles(
    int64_t count, const std::vector<const std::string*>& bundles,
    const std::map<std::string, std::vector<std::string>>& names, float low, float high);

class ObstaclesController : public engine::Component {
  BRANNOC_COMPONENT(ObstaclesController)
 public:
  using LevelPack = BrannocTypeDefs::Settings::LevelPack;
  using LevelInfo = BrannocTypeDefs::Settings::LevelInfo;
  using ObstacleInfo = BrannocTypeDefs::Settings::ObstacleInfo;

  static constexpr float kFirstObstacleZ = 16;
  static constexpr float kCheckPointStep = 28;  // the marker formula's fixed spacing
  static constexpr float kFinishLineHeight = 0.52f;
  static constexpr int kMaxObstaclesInLevel = 1000;

  engine::Event<> OnObstaclesCreated;
  engine::Ref<engine::Transform> ObstaclesContainer;
  engine::Ref<Obstacle> DefaultObstacle;
  int32_t VisibleObstAmount = 4;
  // The course in road order; absent before the first level and after deletion.
  std::optional<std::vector<engine::Ref<Obstacle>>> ObstaclesOnSceneList;
  float NextObstacleZPos = kFirstObstacleZ;
  int32_t CurrentObstacleIndex = 0;
  std::shared_ptr<engine::Material> ObstMaterial;
  std::shared_ptr<engine::Material> RoadMaterial;
  engine::Ref<engine::MeshRenderer> Plane;
  engine::Ref<Brannoc::HeroMoveHandler> HeroMoveHandler;
  float DistBetween = 0;
  bool IsMoving = true;
  engine::Ref<engine::Object> VFXCheckPointGO;
  engine::Ref<Brannoc::FinishLine> FinishLine;
  // Bundle name -> its asset names, for random levels; built once.
  std::optional<std::map<std::string, std::vector<std::string>>> RandomObstDict;
  std::optional<std::vector<std::string>> BundlesList;

  int32_t NumObstaclesInLevel() const { return num_obstacles_in_level_; }
  bool IsLoading() const { return is_loading_; }

  void Init(int DistBetweenObstacles);
  void InitForLevel(std::shared_ptr<LevelPack> CurrentPack, std::shared_ptr<LevelInfo> LInfo, bool IsRandom);
  void RestartLevel();
  void StopMovingObstacles(bool IsStop);
  void SetCurrentCollidersActive(bool IsActive);
  Obstacle* GetCurrentObstacle();
  void BreakFinishLine();
  int GetObstablesComplete() const;
  void SetRandomLevelParams(std::shared_ptr<LevelInfo>& CurrentInfo, std::shared_ptr<LevelPack>& CurrentPack);
  void DeleteObstacles();
  void SetObstaclesColor(engine::Color ObsColor);
  void SetRoadColor(engine::Color RoadColor);

  // The hero's move events (public so that a scene without a hero can drive the course).
  void HeroMoveStarted();
  void HeroMoveFinished();

  // Whether `shape` can be swept from where it stands along +z by `distance` without touching an
  // obstacle's collider (obstacles as they stand now: frozen during a dash). See path_sweep.h.
  bool IsPathClear(const engine::Collider& shape, float distance, engine::RaycastHit* hit = nullptr) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine CreateObstacles(std::shared_ptr<LevelPack> pack, std::shared_ptr<LevelInfo> level,
                                  std::vector<ObstacleInfo> entries);
  void AddObstacle(const ObstacleInfo& info, const std::shared_ptr<engine::Template>& from_bundle, int index);
  void UpdateCheckPoint();
  void SubscribeToHero();
  Obstacle* At(int index) const;

  int32_t num_obstacles_in_level_ = 0;
  int processed_ = 0;  // obstacles of the level being built so far
  bool is_loading_ = false;
  bool subscribed_ = false;
  engine::RoutineHandle creation_;
};

}  // namespace Brannoc
