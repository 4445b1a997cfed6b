// The course builder on the real engine: a level record laid out exactly (positions, spacing,
// visibility, check-points, finish line), the hero's moves freezing and advancing the course,
// restart after a fever smash, random levels after the last pack (seeded, reproducible), colours,
// and bad records: a template no bundle holds, speeds and delays that are no numbers of the right
// sign, a level of 10,000 obstacles.
#include <algorithm>
#include <vector>

#include "course_fixture.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/streaming_assets_handler.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/obstacles_controller.h"
#include "game/course/the_object_pool.h"
#include "game/level/finish_line.h"
#include "game/level/hero_move_handler.h"
#include "game/course/path_sweep.h"

namespace Brannoc {
namespace {

using BrannocTypeDefs::Settings::LevelInfo;
using BrannocTypeDefs::Settings::LevelPack;
using BrannocTypeDefs::Settings::ObstacleInfo;
using engine::Object;
using engine::Vector3;

std::shared_ptr<engine::Template> Marker(const std::string& name) {
  auto t = engine::Template::Parse(R"({"name": ")" + name + R"(", "components": [{"type": "PoolObject"}]})", name + ".json");
  EXPECT_TRUE(t.Ok()) << t.Error();
  return std::make_shared<engine::Template>(t.Value());
}

std::shared_ptr<LevelInfo> Level(const std::vector<ObstacleInfo>& entries) {
  auto level = std::make_shared<LevelInfo>();
  level->ObstacleList = std::make_shared<CommonTypes::RecordList<ObstacleInfo>>();
  for (const ObstacleInfo& e : entries) level->ObstacleList->Add(std::make_shared<ObstacleInfo>(e));
  return level;
}

std::shared_ptr<LevelPack> Pack(int num, std::vector<std::shared_ptr<LevelInfo>> levels) {
  auto pack = std::make_shared<LevelPack>();
  pack->Num = num;
  pack->Bundles = CommonTypes::MakeList<CommonTypes::Text>({"obstacles"});
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (auto& l : levels) pack->Levels->Add(l);
  return pack;
}

class CourseBuilderTest : public CourseFixture {
 protected:
  CourseBuilderTest() {
    // The game manager with the managers the course builder asks: bundles and settings.
    Object* managers = Object::Create("Game");
    game_ = managers->AddComponent<Game>();
    assets_ = managers->AddComponent<AssetsManager>();
    assets_->StreamingAssetsHandler = managers->AddComponent<StreamingAssetsHandler>();
    assets_->AddNewBundle("obstacles", bundle_);
    config_ = managers->AddComponent<ConfigManager>();
    game_->AssetsManager = assets_;
    game_->ConfigManager = config_;

    Object* pool = Object::Create("ObjectPool");
    pool->SetActive(false);
    pool->AddComponent<TheObjectPool>()->Pools = {
        {Constants::VFXUIDs::CheckPoint, Marker("CheckPointMarker"), 2, ResizePolicy::REUSE},
        {Constants::VFXUIDs::FinishPoint, Marker("FinishMarker"), 1, ResizePolicy::REUSE}};
    pool->SetActive(true);

    Object* container = Object::Create("Obstacles");
    Object* default_obstacle = engine::Instantiate(*TemplateOf("Gate"));
    default_obstacle->SetName("DefaultObstacle");
    default_obstacle->SetActive(false);
    Object* road = Object::Create("Road");
    auto* plane = road->AddComponent<engine::MeshRenderer>();
    road_material_ = engine::Material::Create("Lit", "Road");

    Object* o = Object::Create("ObstaclesController");
    controller_ = o->AddComponent<ObstaclesController>();
    controller_->ObstaclesContainer = &container->GetTransform();
    controller_->DefaultObstacle = default_obstacle->GetComponent<Obstacle>();
    controller_->RoadMaterial = road_material_;
    controller_->Plane = plane;
    controller_->OnObstaclesCreated.Add([this] { ++created_; });
    controller_->Init(28);
  }
  ~CourseBuilderTest() override {
    TheObjectPool::Destroy(true);
    Game::Destroy(true);
  }

  // Builds and waits for the course.
  void Build(std::shared_ptr<LevelPack> pack, std::shared_ptr<LevelInfo> level) {
    created_ = 0;
    controller_->InitForLevel(pack, level, false);
    EXPECT_TRUE(controller_->IsLoading());
    EXPECT_TRUE(run_.StepUntil([&] { return created_ > 0; }, 200));
    EXPECT_FALSE(controller_->IsLoading());
  }
  void Move() {
    controller_->HeroMoveStarted();
    Step(30);
    controller_->HeroMoveFinished();
  }
  Obstacle* At(size_t i) { return (*controller_->ObstaclesOnSceneList)[i].Get(); }
  std::vector<float> ActiveMarkersZ(const std::string& name) {
    std::vector<float> out;
    for (Transform* t : TheObjectPool::GetTransform()->Children())
      if (t->GetObject().Name().rfind(name, 0) == 0 && t->GetObject().ActiveSelf()) out.push_back(t->Position().z);
    std::sort(out.begin(), out.end());
    return out;
  }
  using Transform = engine::Transform;

  Game* game_ = nullptr;
  AssetsManager* assets_ = nullptr;
  ConfigManager* config_ = nullptr;
  ObstaclesController* controller_ = nullptr;
  std::shared_ptr<engine::Material> road_material_;
  int created_ = 0;
};

// Three obstacles 28 apart stand at z 16, 44 and 72 where their templates put them across the
// road, all shown; the start marker stands at 32; after the first move the marker moves to 56
// (CHECKPOINT_2), after the second the finish line stands at (0, 0.52, 84) (CHECKPOINT_LAST); the
// third move retires obstacle 2 and places nothing.
TEST_F(CourseBuilderTest, LaysOutALevelRecordExactly) {
  engine::LogCapture log;
  auto level = Level({Info("Hammer"), Info("Gate"), Info("Slider")});
  Build(Pack(0, {level}), level);
  EXPECT_EQ(created_, 1);
  ASSERT_EQ(controller_->ObstaclesOnSceneList->size(), 3u);
  EXPECT_EQ(controller_->NumObstaclesInLevel(), 3);
  const char* names[] = {"Hammer", "Gate", "Slider"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Obstacle* o = At(i);
    EXPECT_EQ(o->GetObject().Name(), names[i]);
    EXPECT_EQ(o->GetTransform().Position(), Vector3(0, 0, 16 + 28.0f * float(i)));
    EXPECT_EQ(o->GetTransform().Parent(), controller_->ObstaclesContainer.Get());
    EXPECT_TRUE(o->GetObject().ActiveSelf());
    // Shown obstacles can be hit: showing one turns its colliders on.
    for (const auto& c : o->PhysicalObjects) EXPECT_TRUE(c->Enabled());
  }
  EXPECT_EQ(ActiveMarkersZ("CheckPointMarker"), (std::vector<float>{32}));

  Move();
  EXPECT_EQ(controller_->CurrentObstacleIndex, 1);
  EXPECT_FALSE(At(0)->GetObject().ActiveSelf()) << "the passed obstacle is retired";
  EXPECT_EQ(ActiveMarkersZ("CheckPointMarker"), (std::vector<float>{32, 56}));
  EXPECT_TRUE(log.Contains("1 CHECKPOINT_2"));

  Move();
  EXPECT_EQ(ActiveMarkersZ("CheckPointMarker"), (std::vector<float>{32}));
  Object* finish = controller_->VFXCheckPointGO.Get();
  ASSERT_NE(finish, nullptr);
  EXPECT_EQ(finish->Name().rfind("FinishMarker", 0), 0u);
  EXPECT_TRUE(Vector3::Approximately(finish->GetTransform().Position(), {0, 0.52f, 84}));
  EXPECT_TRUE(log.Contains("2 CHECKPOINT_LAST"));

  log.Clear();
  Move();
  EXPECT_EQ(controller_->CurrentObstacleIndex, 3);
  EXPECT_FALSE(At(2)->GetObject().ActiveSelf());
  EXPECT_TRUE(log.Lines(engine::LogLevel::INFO).empty()) << "no marker and no sound after the last";
  EXPECT_EQ(controller_->GetCurrentObstacle(), nullptr);
  EXPECT_TRUE(log.Contains("Cant find Current Obstacle at 3"));
}

// With 8 obstacles only 0 to 4 are shown after loading; starting the first move shows 4 (shown
// already), the second 5. After 2 of 8 the course is 25 % complete.
TEST_F(CourseBuilderTest, ShowsOnlyTheNextObstacles) {
  std::vector<ObstacleInfo> entries(8, Info("Spinner"));
  auto level = Level(entries);
  Build(Pack(0, {level}), level);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(At(i)->GetObject().ActiveSelf(), i <= 4) << i;
    EXPECT_EQ(At(i)->PhysicalObjects[0]->Enabled(), i <= 4) << i;
  }
  controller_->HeroMoveStarted();
  EXPECT_FALSE(At(5)->GetObject().ActiveSelf());
  Step(30);
  controller_->HeroMoveFinished();
  controller_->HeroMoveStarted();
  EXPECT_TRUE(At(5)->GetObject().ActiveSelf());
  EXPECT_FALSE(At(6)->GetObject().ActiveSelf());
  controller_->HeroMoveFinished();
  EXPECT_EQ(controller_->GetObstablesComplete(), 25);
}

// The course listens to the hero's move events ahead of the level controller: a later listener of
// the finished move finds the course advanced already.
TEST_F(CourseBuilderTest, HearsTheHerosMovesFirst) {
  Object* hero = Object::Create("Hero");
  hero->SetActive(false);
  auto* mover = hero->AddComponent<HeroMoveHandler>();
  Object* o = Object::Create("Course");
  o->SetActive(false);
  auto* course = o->AddComponent<ObstaclesController>();
  course->HeroMoveHandler = mover;
  course->ObstaclesContainer = controller_->ObstaclesContainer;
  course->Init(28);
  o->SetActive(true);
  int index_seen = -1;
  mover->MoveFinishedEvent.Add([&] { index_seen = course->CurrentObstacleIndex; });
  auto level = Level({Info("Gate"), Info("Spinner")});
  course->InitForLevel(Pack(0, {level}), level, false);
  ASSERT_TRUE(run_.StepUntil([&] { return !course->IsLoading(); }, 100));
  mover->MoveStartedEvent.Invoke();
  EXPECT_FALSE(course->IsMoving);
  mover->MoveFinishedEvent.Invoke();
  EXPECT_EQ(index_seen, 1);
  engine::DestroyImmediate(o);
  EXPECT_EQ(mover->MoveFinishedEvent.Count(), 1u) << "unsubscribed when destroyed";
}

// During a move every obstacle holds still; after it they go on.
TEST_F(CourseBuilderTest, ObstaclesFreezeWhileTheHeroMoves) {
  auto level = Level({Info("Spinner"), Info("Hammer"), Info("Roller")});
  Build(Pack(0, {level}), level);
  Step(60);
  auto pose = [&](size_t i) { return At(i)->GetObject().GetComponentInChildren<BasicObstacle>()->GetTransform().Rotation(); };
  controller_->HeroMoveStarted();
  EXPECT_FALSE(controller_->IsMoving);
  auto held = pose(1);
  Step(30);
  EXPECT_EQ(pose(1), held);
  controller_->HeroMoveFinished();
  EXPECT_TRUE(controller_->IsMoving);
  Step(10);
  EXPECT_NE(pose(1), held);
}

// Restarting after a fever smash: every piece of the smashed obstacle back in place and moving,
// every obstacle back at its z, the index at 0, the marker at 28.
TEST_F(CourseBuilderTest, RestartBringsTheCourseBack) {
  auto level = Level({Info("Spinner"), Info("Hammer"), Info("Gate")});
  Build(Pack(0, {level}), level);
  Move();
  Obstacle* hammer = controller_->GetCurrentObstacle();
  ASSERT_EQ(hammer, At(1));
  Vector3 head = hammer->Rigidbodies[0]->GetTransform().LocalPosition();
  hammer->SetCantMoveForever(true);
  hammer->SaveDataForReset();
  hammer->SetCollidedByFever(true);
  auto saved = *hammer->DataForReset;
  for (const auto& rb : hammer->Rigidbodies) {
    rb->SetIsKinematic(false);
    rb->AddForce({0, 4000, 9000});
  }
  controller_->SetCurrentCollidersActive(false);
  Step(40);
  EXPECT_GT(Vector3::Distance(hammer->Rigidbodies[0]->GetTransform().LocalPosition(), head), 1);

  controller_->RestartLevel();
  EXPECT_EQ(controller_->CurrentObstacleIndex, 0);
  EXPECT_EQ(hammer->Rigidbodies[0]->GetTransform().LocalPosition(), saved[0].Pos);
  EXPECT_TRUE(hammer->Rigidbodies[0]->IsKinematic());
  EXPECT_FALSE(hammer->IsCollidedByFever());
  EXPECT_FALSE(hammer->IsCantMoveForever);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(At(i)->GetTransform().Position().z, 16 + 28.0f * float(i));
    EXPECT_TRUE(At(i)->GetObject().ActiveSelf());
  }
  for (const auto& c : hammer->PhysicalObjects) EXPECT_TRUE(c->Enabled());
  EXPECT_EQ(controller_->VFXCheckPointGO->GetTransform().Position().z, 28);
  auto before = hammer->Rigidbodies[0]->GetTransform().Rotation();
  Step(20);
  EXPECT_NE(hammer->Rigidbodies[0]->GetTransform().Rotation(), before) << "it moves again";
}

// Random levels after the last pack: 10 + streak / 10 obstacles, drawn from the bundles' assets
// with speeds in the settings' range and delays up to 0.3, coloured by a random scheme; the same
// seed draws the same level.
TEST_F(CourseBuilderTest, RandomLevelsAreSeededAndSizedByTheStreak) {
  auto settings = std::make_shared<BrannocTypeDefs::Settings::GeneralSettings>();
  settings->RandomSpeedRange = std::make_shared<CommonTypes::GeneralTypes::FloatPair>();
  settings->RandomSpeedRange->F1 = 0.8f;
  settings->RandomSpeedRange->F2 = 1.4f;
  settings->UIColorScheme = std::make_shared<BrannocTypeDefs::Settings::UIColorScheme>();
  settings->UIColorScheme->RandomLevelColors = std::make_shared<CommonTypes::RecordList<CommonTypes::GeneralTypes::StrPair>>();
  settings->UIColorScheme->RandomLevelColors->Add(std::make_shared<CommonTypes::GeneralTypes::StrPair>("FF6B6B", "4ECDC4"));
  config_->GeneralSettings = settings;
  config_->ResSettingsInfo = std::make_shared<ResourcesSettingsMd5Info>();
  config_->ResSettingsInfo->BundlesList = CommonTypes::MakeList<CommonTypes::Text>({"missing", "obstacles"});

  struct Case {
    int streak;
    int obstacles;
  };
  for (Case c : {Case{0, 10}, Case{9, 10}, Case{25, 12}}) {
    SCOPED_TRACE(c.streak);
    game_->ResetPoints();
    for (int i = 0; i < c.streak; ++i) game_->AddPoints(1);
    ASSERT_EQ(game_->CurrentStreak(), c.streak);
    std::vector<std::string> drawn[2];
    for (int run = 0; run < 2; ++run) {
      engine::Random::InitState(7);
      std::shared_ptr<LevelInfo> level;
      std::shared_ptr<LevelPack> pack;
      controller_->SetRandomLevelParams(level, pack);
      ASSERT_TRUE(level && pack);
      EXPECT_EQ(pack->Num, -1);
      EXPECT_EQ(pack->Bundles->Count(), 2);
      EXPECT_FALSE(pack->Levels);
      EXPECT_EQ(level->ObstaclesColor, "FF6B6B");
      EXPECT_EQ(level->RoadTintColor, "4ECDC4");
      ASSERT_EQ(level->ObstacleList->Count(), c.obstacles);
      for (const auto& e : *level->ObstacleList) {
        EXPECT_EQ(e->Bundle, "obstacles");
        EXPECT_TRUE(bundle_->Contains(*e->Name)) << *e->Name;
        EXPECT_GE(e->SpeedCoef, 0.8f);
        EXPECT_LE(e->SpeedCoef, 1.4f);
        EXPECT_GE(e->Delay, 0.0f);
        EXPECT_LE(e->Delay, 0.3f);
        drawn[run].push_back(*e->Name + " " + std::to_string(e->SpeedCoef) + " " + std::to_string(e->Delay));
      }
    }
    EXPECT_EQ(drawn[0], drawn[1]) << "the same seed, the same level";
  }
  // And it builds like any level.
  std::shared_ptr<LevelInfo> level;
  std::shared_ptr<LevelPack> pack;
  controller_->SetRandomLevelParams(level, pack);
  Build(pack, level);
  EXPECT_EQ(controller_->ObstaclesOnSceneList->size(), size_t(level->ObstacleList->Count()));
}

TEST_F(CourseBuilderTest, RandomLevelWithoutColoursOrBundles) {
  // No colour schemes: "00AABB" and "FFFFFF". No obstacle bundle: a random level of a random pack.
  auto only = Level({Info("Gate")});
  config_->AllLevelPacks = {Pack(0, {only})};
  config_->ResSettingsInfo = std::make_shared<ResourcesSettingsMd5Info>();
  config_->ResSettingsInfo->BundlesList = CommonTypes::MakeList<CommonTypes::Text>({"nothing"});
  engine::LogCapture log;
  std::shared_ptr<LevelInfo> level;
  std::shared_ptr<LevelPack> pack;
  controller_->SetRandomLevelParams(level, pack);
  EXPECT_TRUE(log.Contains("ERROR loading random level! Loading from a random pack"));
  EXPECT_EQ(level, only);
  EXPECT_EQ(pack->Num, 0);

  ObstaclesController* fresh = Object::Create("Fresh")->AddComponent<ObstaclesController>();
  config_->ResSettingsInfo->BundlesList = CommonTypes::MakeList<CommonTypes::Text>({"obstacles"});
  fresh->SetRandomLevelParams(level, pack);
  EXPECT_EQ(level->ObstaclesColor, "00AABB");
  EXPECT_EQ(level->RoadTintColor, "FFFFFF");
  EXPECT_EQ(level->ObstacleList->Count(), 10);
}

// A template no bundle holds gives the default obstacle in its place; a speed factor of 0 or below
// and a negative delay are logged with their place and played as 1 and 0; the course goes on.
TEST_F(CourseBuilderTest, BadEntriesAreLoggedAndTheCourseGoesOn) {
  engine::LogCapture log;
  auto level = Level({Info("Spinner", 0), Info("NoSuchObstacle"), Info("Hammer", -1.5f, -2)});
  Build(Pack(3, {Level({}), level}), level);
  ASSERT_EQ(controller_->ObstaclesOnSceneList->size(), 3u);
  EXPECT_EQ(At(1)->GetObject().Name(), "DefaultObstacle");
  EXPECT_EQ(At(1)->GetTransform().Position().z, 44);
  EXPECT_TRUE(log.Contains("Asset with name = NoSuchObstacle in bundle = obstacles is NULL!"));
  EXPECT_TRUE(log.Contains("Level pack 3 level 1, obstacle 0 (obstacles/Spinner): speed factor 0 is not a positive number; 1 is used"));
  EXPECT_TRUE(log.Contains("Level pack 3 level 1, obstacle 2 (obstacles/Hammer): speed factor -1.5 is not a positive number; 1 is used"));
  EXPECT_TRUE(log.Contains("Level pack 3 level 1, obstacle 2 (obstacles/Hammer): delay -2 is not a number of seconds; 0 is used"));
  EXPECT_EQ((*level->ObstacleList)[0]->SpeedCoef, 0) << "the record itself is left as it came";
  EXPECT_FLOAT_EQ(At(2)->GetComponentInChildren<BasicObstacle>()->MoveTime, 1.2f);
}

// A level of 10,000 obstacles: the first 1,000 are built (one request per template, not per
// obstacle), the rest is logged, and the level plays.
TEST_F(CourseBuilderTest, HugeLevelIsCutAndStillPlays) {
  engine::LogCapture log;
  std::vector<ObstacleInfo> entries;
  for (int i = 0; i < 10000; ++i) entries.push_back(Info(ObstacleTemplateNames()[size_t(i) % 7]));
  auto level = Level(entries);
  Build(Pack(0, {level}), level);
  EXPECT_TRUE(log.Contains("Level pack 0 level 0 has 10000 obstacles; only the first 1000 are built"));
  EXPECT_EQ(controller_->NumObstaclesInLevel(), 1000);
  ASSERT_EQ(controller_->ObstaclesOnSceneList->size(), 1000u);
  EXPECT_EQ(At(999)->GetTransform().Position().z, 16 + 28.0f * 999);
  Move();
  EXPECT_EQ(controller_->CurrentObstacleIndex, 1);
}

// Colours: new obstacles get a tinted copy of the obstacle material, those made before keep theirs;
// the road's own copy of its material takes the road colour.
TEST_F(CourseBuilderTest, ColoursObstaclesAndRoad) {
  auto level = Level({Info("Gate")});
  Build(Pack(0, {level}), level);
  auto* before = At(0)->MeshRndrers[0]->GetSharedMaterial().get();
  controller_->SetObstaclesColor(engine::Color::Red());
  EXPECT_EQ(controller_->ObstMaterial->GetColor("_TintColor"), engine::Color::Red());
  EXPECT_EQ(At(0)->MeshRndrers[0]->GetSharedMaterial().get(), before);
  Build(Pack(0, {level}), level);
  EXPECT_EQ(At(0)->MeshRndrers[0]->GetSharedMaterial(), controller_->ObstMaterial);

  controller_->SetRoadColor(engine::Color::Blue());
  auto* plane = controller_->Plane.Get();
  EXPECT_EQ(plane->GetSharedMaterial()->GetColor("_BaseColor"), engine::Color::Blue());
  EXPECT_NE(plane->GetSharedMaterial(), road_material_) << "the road has its own copy";
  EXPECT_NE(road_material_->GetColor("_BaseColor"), engine::Color::Blue());
}

// The general bundle's course templates: the check-point marker has nothing to touch, the finish
// line stands across the road (not in the obstacles' sweep), breaks apart and is put back whole
// into its pool when the level restarts; the default obstacle is an obstacle.
TEST_F(CourseBuilderTest, GeneralBundleTemplatesOfTheCourse) {
  std::string file = (folder_.Path() / "general").string();
  ASSERT_TRUE(engine::PackFolder(SourceDir() + "/content/bundles/general", file).Ok());
  auto general = engine::AssetBundle::LoadFromFile(file, "general");
  ASSERT_TRUE(general);
  auto marker = general->Load<engine::Template>("course_CheckPoint.json");
  auto finish = general->Load<engine::Template>("course_FinishPoint.json");
  auto fallback = general->Load<engine::Template>("course_DefaultObstacle.json");
  ASSERT_TRUE(marker && finish && fallback);
  EXPECT_TRUE(marker->Root().GetComponentsInChildren<engine::Collider>(true).empty());
  EXPECT_NE(fallback->Root().GetComponent<Obstacle>(), nullptr);

  TheObjectPool::Destroy(true);
  Object* pool = Object::Create("ObjectPool");
  pool->SetActive(false);
  pool->AddComponent<TheObjectPool>()->Pools = {{Constants::VFXUIDs::CheckPoint, marker, 3, ResizePolicy::REUSE},
                                                {Constants::VFXUIDs::FinishPoint, finish, 1, ResizePolicy::REUSE}};
  pool->SetActive(true);
  auto level = Level({Info("Gate")});
  Build(Pack(0, {level}), level);
  controller_->RestartLevel();  // a level of one obstacle: the finish line stands at 28 at once
  FinishLine* line = controller_->FinishLine.Get();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(Vector3::Approximately(line->GetTransform().Position(), {0, 0.52f, 28}));
  EXPECT_EQ(line->GetObject().Tag(), Constants::Tags::PoolObj);
  // The hero's body switches off whatever solid collider it touches; the finish line breaks only
  // while its own box is on, so that box is a trigger (its pieces are what is solid).
  ASSERT_TRUE(line->BoxCollider);
  EXPECT_TRUE(line->BoxCollider->IsTrigger());
  for (const auto& rb : line->RBs) EXPECT_EQ(rb->GetObject().Tag(), Constants::Tags::PoolObj);

  // The hero's capsule dashing through it touches it, but the obstacles' sweep does not see it.
  Object* hero = Object::Create("Hero");
  hero->GetTransform().SetPosition({0, 0, 20});
  auto* capsule = hero->AddComponent<engine::CapsuleCollider>();
  capsule->SetCenter({0, 1.02f, 0});
  capsule->SetHeight(2);
  controller_->SetCurrentCollidersActive(false);
  EXPECT_TRUE(IsPathClear(*capsule, Vector3::Forward(), 28));
  engine::RaycastHit hit;
  EXPECT_TRUE(engine::Physics::CapsuleCast({0, 0.52f, 20}, {0, 1.52f, 20}, 0.5f, Vector3::Forward(), 28, &hit));
  EXPECT_TRUE(hit.Collider->GetObject().CompareTag(Constants::Tags::PoolObj));

  std::vector<Vector3> whole;
  for (const auto& rb : line->RBs) whole.push_back(rb->GetTransform().LocalPosition());
  ASSERT_FALSE(whole.empty());
  controller_->BreakFinishLine();
  Step(30);
  EXPECT_GT(Vector3::Distance(line->RBs[0]->GetTransform().LocalPosition(), whole[0]), 0.2f) << "burst apart";
  controller_->RestartLevel();
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(line->RBs[i]->GetTransform().LocalPosition(), whole[i]);
  EXPECT_TRUE(line->GetObject().ActiveSelf()) << "and it stands at the end of the course again";
  EXPECT_EQ(controller_->VFXCheckPointGO.Get(), &line->GetObject());
}

TEST_F(CourseBuilderTest, DeleteLeavesNoCourse) {
  auto level = Level({Info("Gate"), Info("Spinner")});
  Build(Pack(0, {level}), level);
  engine::Ref<Obstacle> first = At(0);
  controller_->DeleteObstacles();
  EXPECT_FALSE(controller_->ObstaclesOnSceneList.has_value());
  Step();
  EXPECT_FALSE(first);
  controller_->RestartLevel();  // no course: nothing
  EXPECT_FALSE(controller_->ObstaclesOnSceneList.has_value());
  EXPECT_EQ(controller_->GetObstablesComplete(), 0);
}

}  // namespace
}  // namespace Brannoc
