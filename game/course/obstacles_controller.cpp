/*
 * Builds a level's obstacles in a row along z and moves the course on as the hero passes them.
 * InitForLevel clears the old course, checks the records and starts the CreateObstacles routine,
 * which hands each fetched template to AddObstacle and ends with OnObstaclesCreated. After that
 * the hero's events drive it: a started move freezes the obstacles and shows one further ahead, a
 * finished move hides the passed one and advances CurrentObstacleIndex. The obstacle list and that
 * index tie the methods together, and a slot in the list may be empty. RestartLevel puts the built
 * obstacles back, while DeleteObstacles destroys them.
 */
#include "game/course/obstacles_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/asset_loaders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/course/path_sweep.h"
#include "game/course/pool_extension_methods.h"
#include "game/course/the_object_pool.h"
#include "game/level/finish_line.h"
#include "game/level/hero_move_handler.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ObstaclesController) {
  r.Field("ObstaclesContainer", &ObstaclesController::ObstaclesContainer);
  r.Field("DefaultObstacle", &ObstaclesController::DefaultObstacle);
  r.Field("VisibleObstAmount", &ObstaclesController::VisibleObstAmount);
  r.Field("ObstMaterial", &ObstaclesController::ObstMaterial);
  r.Field("RoadMaterial", &ObstaclesController::RoadMaterial);
  r.Field("Plane", &ObstaclesController::Plane);
  r.Field("HeroMoveHandler", &ObstaclesController::HeroMoveHandler);
}

namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::ObstacleInfo;

// Asks Exist before Instance, so the helpers below get null when there is no game and pass it on
// or do nothing.
Game* GameIfAny() { return Game::Exist() ? Game::Instance() : nullptr; }

ConfigManager* Config() {
  Game* game = GameIfAny();
  return game ? game->ConfigManager.Get() : nullptr;
}

AssetsManager* Assets() {
  Game* game = GameIfAny();
  return game ? game->AssetsManager.Get() : nullptr;
}

void Play(SoundType sound) {
  if (Game* game = GameIfAny())
    if (SoundManager* sounds = game->SoundManager.Get()) (void)sounds->PlaySound(sound, -1);
}

// Names only the three kinds HeroMoveFinished chooses from; another kind would read as CHECKPOINT.
const char* CheckPointSoundName(SoundType sound) {
  switch (sound) {
    case SoundType::CHECKPOINT_LAST: return "CHECKPOINT_LAST";
    case SoundType::CHECKPOINT_2: return "CHECKPOINT_2";
    default: return "CHECKPOINT";
  }
}

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

// "pack 0 level 3" (the level's place in its pack), for the log lines about a level's record.
std::string PlaceOf(const LevelPack* pack, const LevelInfo* level) {
  std::string where = "pack " + (pack ? std::to_string(pack->Num) : std::string("none"));
  if (pack && pack->Levels) {
    int i = 0;
    for (const auto& l : *pack->Levels) {
      // Compared by address, not by content: a level that is not one of the pack's own records,
      // such as a copy, ends as "level ?".
      if (l.get() == level) return where + " level " + std::to_string(i);
      ++i;
    }
  }
  return where + " level ?";
}

}  // namespace

void ObstaclesController::Awake() {
  if (HeroMoveHandler) SubscribeToHero();
}

void ObstaclesController::Start() {
  // A second try for a hero reference that was not yet there in Awake; subscribed_ keeps the
  // handlers from being added twice, which would advance the course two places per move.
  if (!subscribed_ && HeroMoveHandler) SubscribeToHero();
}

void ObstaclesController::SubscribeToHero() {
  // The type is written with its namespace because the member HeroMoveHandler hides it inside the
  // class.
  Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get();
  if (!hero || subscribed_) return;
  hero->MoveStartedEvent.Add(this, &ObstaclesController::HeroMoveStarted);
  hero->MoveFinishedEvent.Add(this, &ObstaclesController::HeroMoveFinished);
  subscribed_ = true;
}

void ObstaclesController::OnDestroy() {
  // Both handlers come off again so that the hero's events do not call a controller that is gone.
  if (Brannoc::HeroMoveHandler* hero = HeroMoveHandler.Get(); hero && subscribed_) {
    hero->MoveStartedEvent.Remove(this, &ObstaclesController::HeroMoveStarted);
    hero->MoveFinishedEvent.Remove(this, &ObstaclesController::HeroMoveFinished);
  }
  subscribed_ = false;
}

void ObstaclesController::Init(int DistBetweenObstacles) {
  DistBetween = float(DistBetweenObstacles);
  // The plane gets its own copy, so the colour SetRoadColor writes later does not end up in the
  // shared RoadMaterial.
  if (engine::MeshRenderer* plane = Plane.Get(); plane && RoadMaterial)
    plane->SetMaterial(engine::Material::CopyOf(*RoadMaterial));
}

// Gives null for an absent list, an index outside it and an empty slot alike, so callers may ask
// for the one before the first or some way past the last without a range check.
Obstacle* ObstaclesController::At(int index) const {
  if (!ObstaclesOnSceneList || index < 0 || index >= int(ObstaclesOnSceneList->size())) return nullptr;
  return (*ObstaclesOnSceneList)[size_t(index)].Get();
}

// Bad values are corrected in copies of the entries, each with a log line naming the level and the
// place. No entry below the limit is dropped, so an index in the list is also the index in the
// record.
void ObstaclesController::InitForLevel(std::shared_ptr<LevelPack> CurrentPack, std::shared_ptr<LevelInfo> LInfo,
                                       bool /*IsRandom*/) {
  if (ObstaclesOnSceneList) DeleteObstacles();
  StopRoutine(creation_);
  // Must exist before the routine starts, because AddObstacle places nothing without a list.
  ObstaclesOnSceneList.emplace();
  IsMoving = true;
  NextObstacleZPos = kFirstObstacleZ;
  CurrentObstacleIndex = 0;

  // The entries to build, by value: the record itself is left as it came.
  std::vector<ObstacleInfo> entries;
  const std::string where = PlaceOf(CurrentPack.get(), LInfo.get());
  int32_t count = (LInfo && LInfo->ObstacleList) ? LInfo->ObstacleList->Count() : 0;
  if (count > kMaxObstaclesInLevel) {
    engine::Log::Error("Level " + where + " has " + std::to_string(count) + " obstacles; only the first " +
                           std::to_string(kMaxObstaclesInLevel) + " are built",
                       Name());
    count = kMaxObstaclesInLevel;
  }
  entries.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const auto& record = (*LInfo->ObstacleList)[i];
    ObstacleInfo info = record ? *record : ObstacleInfo();
    std::string what = "Level " + where + ", obstacle " + std::to_string(i) + " (" + info.Bundle.ValueOr("") + "/" +
                       info.Name.ValueOr("") + "): ";
    if (!record) {
      engine::Log::Error(what + "the entry is missing; the default obstacle is used", Name());
      info.SpeedCoef = 1;
    }
    // Not-a-number fails every comparison and would slip past the <= 0 test, hence the separate
    // check for finite values here and for the delay.
    if (!std::isfinite(info.SpeedCoef) || info.SpeedCoef <= 0) {
      engine::Log::Error(what + "speed factor " + Number(info.SpeedCoef) + " is not a positive number; 1 is used",
                         Name());
      info.SpeedCoef = 1;
    }
    if (!std::isfinite(info.Delay) || info.Delay < 0) {
      engine::Log::Error(what + "delay " + Number(info.Delay) + " is not a number of seconds; 0 is used", Name());
      info.Delay = 0;
    }
    entries.push_back(std::move(info));
  }
  // Counts the entries, not the obstacles made from them: an empty slot still counts for the
  // progress and for where the finish line stands.
  num_obstacles_in_level_ = count;

  if (Brannoc::FinishLine* finish = FinishLine.Get()) finish->DisableFinishLine();
  (void)TheObjectPool::Get(Constants::VFXUIDs::CheckPoint, {0, 0, 2 * NextObstacleZPos}, engine::Quaternion::Identity());
  creation_ = StartRoutine(CreateObstacles(std::move(CurrentPack), std::move(LInfo), std::move(entries)));
}

// The parameters are taken by value because the routine is suspended at its co_awaits and goes on
// after InitForLevel has returned; references to that method's locals would then dangle.
engine::Routine ObstaclesController::CreateObstacles(std::shared_ptr<LevelPack> pack, std::shared_ptr<LevelInfo> level,
                                                     std::vector<ObstacleInfo> entries) {
  is_loading_ = true;
  if (pack && pack->Bundles) {
    // The bundles are loaded one after another, before the first obstacle is asked for.
    for (const CommonTypes::Text& name : *pack->Bundles) {
      if (AssetsManager* assets = Assets()) co_await assets->LoadBundleAsync(name.ValueOr(""));
    }
  }
  processed_ = 0;
  // Each template is asked for once per level: a course of many obstacles of a few kinds is built in
  // as many frames as it has kinds, not obstacles.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<engine::Template>> fetched;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ObstacleInfo& info = entries[i];
    auto key = std::make_pair(info.Bundle.ValueOr(""), info.Name.ValueOr(""));
    auto known = fetched.find(key);
    if (known != fetched.end()) {
      AddObstacle(info, known->second, int(i));
      continue;
    }
    std::shared_ptr<engine::Template> got;
    if (AssetsManager* assets = Assets()) {
      // The call takes the name first and the bundle second, the reverse of the key's order.
      co_await assets->GetObstacleAsync(key.second, key.first,
                                        [&got](std::shared_ptr<engine::Template> t) { got = std::move(t); });
    }
    // A null result is remembered too, so a template that did not come is not asked for again and
    // each of its entries falls back to the default obstacle.
    fetched[key] = got;
    AddObstacle(info, got, int(i));
  }
  if (processed_ < int(entries.size())) co_await engine::NextFrame();
  SetCurrentCollidersActive(true);
  // Cleared before the event, so that its listeners already find the loading finished.
  is_loading_ = false;
  OnObstaclesCreated.Invoke();
}

void ObstaclesController::AddObstacle(const ObstacleInfo& info, const std::shared_ptr<engine::Template>& from_bundle,
                                      int index) {
  if (!ObstaclesOnSceneList) return;
  engine::Transform* container = ObstaclesContainer.Get();
  engine::Object* made = nullptr;
  // The root is checked before anything is made from the template, so one without an Obstacle
  // never gets a copy in the scene.
  if (from_bundle && from_bundle->Root().GetComponent<Obstacle>()) {
    made = engine::Instantiate(*from_bundle, container);
  } else {
    if (from_bundle) {
      engine::Log::Error("Template " + info.Bundle.ValueOr("") + "/" + info.Name.ValueOr("") +
                             " has no Obstacle on its root; the default obstacle is used",
                         Name());
    }
    if (Obstacle* fallback = DefaultObstacle.Get()) made = engine::Instantiate(fallback->GetObject(), container);
  }
  Obstacle* obstacle = made ? made->GetComponent<Obstacle>() : nullptr;
  if (!obstacle) {
    // Nothing to place: the slot stays empty so that every later obstacle keeps its place.
    engine::Log::Error("No obstacle for entry " + std::to_string(index) + " and no default obstacle", Name());
    if (made) engine::Destroy(made);
    ObstaclesOnSceneList->emplace_back();
  } else {
    if (!made->ActiveSelf()) made->SetActive(true);  // made active, as from a template
    engine::Vector3 p = made->GetTransform().Position();
    // Only z comes from the course; x and y stay as the template placed them.
    made->GetTransform().SetPosition({p.x, p.y, NextObstacleZPos});
    // Init has to come before the collider and material calls below, as they go through the lists
    // it collects and would find them empty.
    obstacle->Init(info);
    made->SetActive(false);
    obstacle->SetCollidersActive(false);
    ObstaclesOnSceneList->emplace_back(obstacle);
    // Follows IsMoving instead of a plain true, so an obstacle added while the hero is in a move
    // starts frozen like the rest.
    obstacle->SetCanMove(IsMoving);
    if (ObstMaterial) obstacle->SetMaterial(ObstMaterial);
  }
  // Moves on for an empty slot as well, which keeps entry i at the first position plus i *
  // DistBetween, the formula RestartLevel uses. With a distance of 10, entry 3 stands 30 behind
  // the first.
  NextObstacleZPos += DistBetween;
  // The bound is included: with VisibleObstAmount 3, entries 0 to 3 are shown at the start.
  if (obstacle && index <= VisibleObstAmount) made->SetActive(true);
  ++processed_;
}

void ObstaclesController::HeroMoveStarted() {
  StopMovingObstacles(true);
  // With VisibleObstAmount 3 the first move asks for entry 3, which is already shown, and the
  // second for entry 4. Near the end At gives null and nothing more appears.
  if (Obstacle* ahead = At(CurrentObstacleIndex + VisibleObstAmount)) ahead->GetObject().SetActive(true);
}

void ObstaclesController::HeroMoveFinished() {
  if (Obstacle* passed = At(CurrentObstacleIndex)) {
    passed->SetCanMove(false);
    // A smashed obstacle stays in view for one more move; the step below hides it when the hero
    // has finished the next one.
    if (!passed->IsCollidedByFever()) passed->GetObject().SetActive(false);
  }
  if (Obstacle* before = At(CurrentObstacleIndex - 1); before && before->IsCollidedByFever())
    before->GetObject().SetActive(false);
  StopMovingObstacles(false);
  // Index + 1 is the obstacle that becomes the current one on the next line, so its colliders are
  // on before the hero's next move.
  if (Obstacle* next = At(CurrentObstacleIndex + 1)) next->SetCollidersActive(true);
  CurrentObstacleIndex += 1;
  // After the last obstacle the index equals the count: there is no further check point or sound,
  // and GetObstablesComplete gives 100.
  if (CurrentObstacleIndex >= num_obstacles_in_level_) return;
  UpdateCheckPoint();
  // In a level of five, arriving at index 4 plays CHECKPOINT_LAST, index 3 CHECKPOINT_2, and
  // indices 1 and 2 CHECKPOINT. The last place is tested first, so a level of two goes straight to
  // CHECKPOINT_LAST.
  SoundType sound = CurrentObstacleIndex == num_obstacles_in_level_ - 1   ? SoundType::CHECKPOINT_LAST
                    : CurrentObstacleIndex == num_obstacles_in_level_ - 2 ? SoundType::CHECKPOINT_2
                                                                          : SoundType::CHECKPOINT;
  Play(sound);
  engine::Log::Info(std::to_string(CurrentObstacleIndex) + " " + CheckPointSoundName(sound), Name());
}

// Returns the old marker to the pool, then places a new one an equal step further for each index:
// one step for index 0, three for index 2. Without a current obstacle the old marker is only
// removed.
void ObstaclesController::UpdateCheckPoint() {
  if (engine::Object* marker = VFXCheckPointGO.Get()) PoolDestroy(marker);
  // Forgotten once returned: the pool may hand that copy to someone else.
  VFXCheckPointGO.Reset();
  float z = kCheckPointStep * float(CurrentObstacleIndex + 1);
  if (z <= 0 || CurrentObstacleIndex >= num_obstacles_in_level_) return;
  if (CurrentObstacleIndex != num_obstacles_in_level_ - 1) {
    VFXCheckPointGO = TheObjectPool::Get(Constants::VFXUIDs::CheckPoint, {0, 0, z}, engine::Quaternion::Identity());
    return;
  }
  engine::Object* finish =
      TheObjectPool::Get(Constants::VFXUIDs::FinishPoint, {0, kFinishLineHeight, z}, engine::Quaternion::Identity());
  // Held in the marker's place as well, so the next call returns the finish line to the pool just
  // as it does a check point.
  VFXCheckPointGO = finish;
  if (finish) FinishLine = finish->GetComponent<Brannoc::FinishLine>();
}

void ObstaclesController::RestartLevel() {
  if (!ObstaclesOnSceneList) return;
  IsMoving = true;
  SetCurrentCollidersActive(true);
  NextObstacleZPos = kFirstObstacleZ;
  CurrentObstacleIndex = 0;
  for (size_t i = 0; i < ObstaclesOnSceneList->size(); ++i) {
    Obstacle* o = (*ObstaclesOnSceneList)[i].Get();
    if (!o) continue;
    // Made kinematic before the poses are restored, so that the physics does not go on moving the
    // pieces while they are put back.
    o->SetRigidbodiesKinematic(true);
    o->ResetPosRot();
    engine::Vector3 p = o->GetTransform().Position();
    o->GetTransform().SetPosition({p.x, p.y, kFirstObstacleZ + DistBetween * float(i)});
    o->GetObject().SetActive(int(i) <= VisibleObstAmount);
    o->SetCanMove(false);
    o->SetCollidedByFever(false);
    // Cleared before the next line, since SetCanMove returns at once while this is set and a
    // smashed obstacle would stay frozen after the restart.
    o->IsCantMoveForever = false;
    o->SetCanMove(IsMoving);
  }
  // A broken finish line is put back whole (into its pool) before the check point is placed, so that
  // a level of one obstacle has its finish line standing at 28 again after the restart.
  if (Brannoc::FinishLine* finish = FinishLine.Get()) finish->DisableFinishLine();
  UpdateCheckPoint();
}

void ObstaclesController::StopMovingObstacles(bool IsStop) {
  // Stored even when there is no list, because AddObstacle reads it for the obstacles it makes
  // later.
  IsMoving = !IsStop;
  if (!ObstaclesOnSceneList) return;
  for (const engine::Ref<Obstacle>& o : *ObstaclesOnSceneList)
    if (Obstacle* obstacle = o.Get()) obstacle->SetCanMove(!IsStop);
}

void ObstaclesController::SetCurrentCollidersActive(bool IsActive) {
  if (Obstacle* current = At(CurrentObstacleIndex)) current->SetCollidersActive(IsActive);
}

// Null, with a warning, is a normal answer once the last obstacle is passed or when the slot is
// empty, so callers must check it.
Obstacle* ObstaclesController::GetCurrentObstacle() {
  if (Obstacle* current = At(CurrentObstacleIndex)) return current;
  engine::Log::Warning("Cant find Current Obstacle at " + std::to_string(CurrentObstacleIndex), Name());
  return nullptr;
}

void ObstaclesController::BreakFinishLine() {
  if (Brannoc::FinishLine* finish = FinishLine.Get()) finish->BreakFinishLine();
  // Played whether or not a finish line was there to break.
  Play(SoundType::WIN);
}

int ObstaclesController::GetObstablesComplete() const {
  // Multiplied before the whole-number division, which drops the fraction: 3 of 8 gives 300 / 8 =
  // 37, where 3 / 8 first would give 0. The check avoids dividing by an empty level.
  return num_obstacles_in_level_ == 0 ? 0 : CurrentObstacleIndex * 100 / num_obstacles_in_level_;
}

// Replaces both arguments with a level drawn from the configured bundles. When none of them offers
// a template it takes an existing level from a random pack, and failing that a level without
// obstacles.
void ObstaclesController::SetRandomLevelParams(std::shared_ptr<LevelInfo>& CurrentInfo,
                                               std::shared_ptr<LevelPack>& CurrentPack) {
  ConfigManager* config = Config();
  if (!BundlesList) {
    BundlesList.emplace();
    if (config && config->ResSettingsInfo && config->ResSettingsInfo->BundlesList)
      for (const CommonTypes::Text& name : *config->ResSettingsInfo->BundlesList)
        if (name) BundlesList->push_back(*name);
  }
  auto pack = std::make_shared<LevelPack>();
  pack->Num = -1;
  pack->Bundles = std::make_shared<CommonTypes::TextList>();
  for (const std::string& name : *BundlesList) pack->Bundles->Add(CommonTypes::Text(name));

  auto level = std::make_shared<LevelInfo>();
  // These colours stay when the configuration has no colour pairs or the drawn pair is missing.
  level->ObstaclesColor = "00AABB";
  level->RoadTintColor = "FFFFFF";
  const auto* general = config ? config->GeneralSettings.get() : nullptr;
  const auto* colors = general && general->UIColorScheme ? general->UIColorScheme->RandomLevelColors.get() : nullptr;
  if (colors && colors->Count() > 0) {
    const auto& pair = (*colors)[engine::Random::Range(0, colors->Count())];
    if (pair) {
      level->ObstaclesColor = pair->Str1;
      level->RoadTintColor = pair->Str2;
    }
  }

  Game* game = GameIfAny();
  int streak = game ? game->CurrentStreak() : 0;
  if (!RandomObstDict) {
    RandomObstDict.emplace();
    AssetsManager* assets = Assets();
    for (const std::string& name : *BundlesList) {
      std::optional<std::vector<std::string>> names = assets ? assets->GetAllAssetsInBundle(name) : std::nullopt;
      if (!names) continue;
      // Only templates are obstacles: a bundle also holds the meshes they share and its notes.
      std::erase_if(*names, [](const std::string& asset) { return engine::KindOfAssetName(asset) != engine::AssetKind::TEMPLATE; });
      // Only a bundle with at least one template is entered, and DrawRandomObstacles relies on
      // that when it picks a name.
      if (!names->empty()) (*RandomObstDict)[name] = std::move(*names);
    }
  }

  if (!RandomObstDict->empty()) {
    std::vector<const std::string*> usable;
    // Holds pointers into BundlesList, so that list must not change until the obstacles are drawn.
    for (const std::string& name : *BundlesList)
      if (RandomObstDict->count(name)) usable.push_back(&name);
    // One more obstacle for every full ten of the streak: 0 to 9 gives 10, 37 gives 13.
    int64_t count = 10 + int64_t(streak) / 10;
    if (count > kMaxObstaclesInLevel) {
      engine::Log::Error("A random level of " + std::to_string(count) + " obstacles (streak " + std::to_string(streak) +
                             ") is made of " + std::to_string(kMaxObstaclesInLevel),
                         Name());
      count = kMaxObstaclesInLevel;
    }
    // Without a configured range both ends are 1, so each obstacle runs at its own speed.
    float low = 1, high = 1;
    if (general && general->RandomSpeedRange) {
      low = general->RandomSpeedRange->F1;
      high = general->RandomSpeedRange->F2;
    }
    level->ObstacleList = DrawRandomObstacles(count, usable, *RandomObstDict, low, high);
    CurrentPack = std::move(pack);
    CurrentInfo = std::move(level);
    return;
  }

  engine::Log::Error("ERROR loading random level! Loading from a random pack", Name());
  if (config && !config->AllLevelPacks.empty()) {
    const auto& drawn = config->AllLevelPacks[size_t(engine::Random::Range(0, int(config->AllLevelPacks.size())))];
    if (drawn && drawn->Levels && drawn->Levels->Count() > 0) {
      CurrentPack = drawn;
      CurrentInfo = (*drawn->Levels)[engine::Random::Range(0, drawn->Levels->Count())];
      return;
    }
  }
  // No pack to draw from: the random level stays, without obstacles.
  engine::Log::Error("No level pack to take a random level from", Name());
  CurrentPack = std::move(pack);
  CurrentInfo = std::move(level);
}

// Needs at least one bundle, each with a non-empty entry in `names`; at() throws for a bundle that
// has none. The bundle is drawn before the name, so with even draws a template in a small bundle
// comes up more often: of two bundles with 2 and 10 templates, one in the first has a chance of 1
// in 4, one in the second 1 in 20.
std::shared_ptr<CommonTypes::RecordList<ObstacleInfo>> DrawRandomObstacles(
    int64_t count, const std::vector<const std::string*>& bundles,
    const std::map<std::string, std::vector<std::string>>& names, float low, float high) {
  auto list = std::make_shared<CommonTypes::RecordList<ObstacleInfo>>();
  for (int64_t i = 0; i < count; ++i) {
    float speed = engine::Random::Range(low, high);
    const std::string& bundle = *bundles[size_t(engine::Random::Range(0, int(bundles.size())))];
    const std::vector<std::string>& of_bundle = names.at(bundle);
    const std::string& name = of_bundle[size_t(engine::Random::Range(0, int(of_bundle.size())))];
    float delay = engine::Random::Range(0.0f, 0.3f);
    auto info = std::make_shared<ObstacleInfo>(CommonTypes::Text(name), speed);
    info->Delay = delay;
    info->Bundle = CommonTypes::Text(bundle);
    list->Add(std::move(info));
  }
  return list;
}

void ObstaclesController::DeleteObstacles() {
  // Stopped first, so the routine cannot add to a course being removed. It then never reaches its
  // own end, which is why the loading flag is cleared here.
  StopRoutine(creation_);
  is_loading_ = false;
  if (ObstaclesOnSceneList) {
    for (auto it = ObstaclesOnSceneList->rbegin(); it != ObstaclesOnSceneList->rend(); ++it)
      if (Obstacle* o = it->Get()) engine::Destroy(&o->GetObject());
  }
  // Removed rather than emptied: an absent list is what makes AddObstacle, RestartLevel and
  // StopMovingObstacles return early.
  ObstaclesOnSceneList.reset();
}

void ObstaclesController::SetObstaclesColor(engine::Color ObsColor) {
  std::shared_ptr<engine::Material> base = ObstMaterial ? ObstMaterial : engine::Material::Builtin("Default-Material");
  if (!base) return;
  // Tints a copy, so obstacles already built keep their material; the new colour reaches only
  // those added afterwards, and it has to be set before the level is built.
  auto tinted = engine::Material::CopyOf(*base);
  tinted->SetColor("_TintColor", ObsColor);
  ObstMaterial = std::move(tinted);
}

void ObstaclesController::SetRoadColor(engine::Color RoadColor) {
  if (engine::MeshRenderer* plane = Plane.Get())
    if (engine::Material* m = plane->GetMaterial()) m->SetColor("_BaseColor", RoadColor);
}

bool ObstaclesController::IsPathClear(const engine::Collider& shape, float distance, engine::RaycastHit* hit) const {
  // The namespace is needed because the member of the same name hides the free function.
  return Brannoc::IsPathClear(shape, engine::Vector3::Forward(), distance, hit);
}

}  // namespace Brannoc
