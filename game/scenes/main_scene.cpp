#include "game/scenes/main_scene.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/safe_area_fitter.h"
#include "game/content/assets_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/course/obstacle.h"
#include "game/course/obstacles_controller.h"
#include "game/course/the_object_pool.h"
#include "game/level/fever.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_move_handler.h"
#include "game/level/level_controller.h"
#include "game/ui/added_ui.h"
#include "game/ui/android_back_button_handler.h"
#include "game/ui/fever_ui.h"
#include "game/ui/game_ui.h"
#include "game/visuals/camera_ctr.h"
#include "game/visuals/camera_zoom_rotate.h"
#include "game/visuals/pp_volume_controller.h"

namespace Brannoc {

namespace {

using engine::Object;
using engine::Vector3;

constexpr const char* kContext = "Main";

// The templates of the general bundle the scene is made from.
constexpr const char* kCameraRigTemplate = "main_CameraRig";
constexpr const char* kHudTemplate = "ui_GameUI";
constexpr const char* kHeroTemplate = "hero_Hero";
constexpr const char* kDefaultObstacleTemplate = "course_DefaultObstacle";

// The pools of the markers and effects: tag, template, and how each pool grows.
struct PoolEntry {
  const char* tag;
  const char* template_name;
  ResizePolicy resize;
};
const PoolEntry kPoolEntries[] = {
    // The level's start marker is never handed back, so a growing pool would gain one copy per
    // level played; taking back the latest copy keeps it at its size.
    {Constants::VFXUIDs::CheckPoint, "course_CheckPoint", ResizePolicy::REUSE},
    {Constants::VFXUIDs::FinishPoint, "course_FinishPoint", ResizePolicy::GROW},
    {Constants::VFXUIDs::Win, "main_VFX_Win", ResizePolicy::REUSE},
    {Constants::VFXUIDs::FeverFull, "main_VFX_Fever", ResizePolicy::REUSE},
    {Constants::VFXUIDs::ObstacleCollision, "main_VFX_ObstacleCollision", ResizePolicy::REUSE},
    {Constants::VFXUIDs::GlassCrack, "main_VFXCrackSprite", ResizePolicy::REUSE},
    {Constants::VFXUIDs::UI_Exclamation, "main_VFX_UI_Exclamation", ResizePolicy::REUSE},
};

// The road: 7 wide, its top at y = 0, from behind the start to past the longest course the
// course builder makes (kMaxObstaclesInLevel obstacles at the spacing of the level controller).
constexpr float kRoadWidth = 7;
constexpr float kRoadStartZ = -60;
constexpr float kRoadEndZ =
    ObstaclesController::kFirstObstacleZ + float(LevelController::kDefaultDistBetweenObstacles) * (ObstaclesController::kMaxObstaclesInLevel + 2);

std::shared_ptr<engine::Template> FindTemplate(Game& game, const std::string& name) {
  AssetsManager* assets = game.AssetsManager.Get();
  std::shared_ptr<engine::Template> t = assets ? assets->GetGeneralTemplate(name) : nullptr;
  if (!t || !t->Valid()) {
    engine::Log::Error("Main scene: no template " + name + " in the general bundle", kContext);
    return nullptr;
  }
  return t;
}

Object* MakeFrom(Game& game, const std::string& name, engine::Transform* parent = nullptr) {
  std::shared_ptr<engine::Template> t = FindTemplate(game, name);
  return t ? engine::Instantiate(*t, parent) : nullptr;
}

std::shared_ptr<engine::Material> Lit(const char* name, engine::Color color) {
  auto m = engine::Material::Create("Lit", name);
  m->SetColor("_BaseColor", color);
  return m;
}

void BuildLight() {
  Object* sun = Object::Create("Directional Light");
  sun->GetTransform().SetEulerAngles({50, -30, 0});
  sun->AddComponent<engine::Light>()->Intensity = 1.1f;
}

// The road's collider (the ragdoll lands on it) and its drawn surface, whose material the course
// builder tints.
engine::MeshRenderer* BuildRoad() {
  Object* road = Object::Create(MainScene::kRoad);
  road->SetLayer(MainScene::kRoadLayer);
  const float length = kRoadEndZ - kRoadStartZ;
  road->GetTransform().SetPosition({0, -0.5f, (kRoadStartZ + kRoadEndZ) / 2});
  road->AddComponent<engine::BoxCollider>()->SetSize({kRoadWidth, 1, length});
  Object* surface = Object::Create("Surface", &road->GetTransform());
  surface->GetTransform().SetLocalScale({kRoadWidth, 1, length});
  auto* renderer = surface->AddComponent<engine::MeshRenderer>();
  renderer->MeshAsset = engine::Mesh::Builtin("Cube");
  return renderer;
}

// The hero's tap area: a clear button over the whole safe area, beneath every other element of
// the HUD (the overlays and buttons above it take their own taps first).
engine::Button* BuildTapArea(GameUI& hud) {
  engine::Transform* holder = nullptr;
  if (auto* fitter = hud.GetComponentInChildren<engine::SafeAreaFitter>(true)) holder = &fitter->GetTransform();
  if (!holder) holder = &hud.GetTransform();
  Object* area = Object::Create(MainScene::kHeroClickArea, holder);
  area->GetTransform().SetAsFirstSibling();
  area->AddComponent<engine::RectTransform>()->Stretch();
  area->AddComponent<engine::Image>()->SetColor(engine::Color::Clear());
  return area->AddComponent<engine::Button>();
}

// The pools of the markers and effects, made on an inactive object so that the pool finds its
// records when it wakes.
void BuildPool(Game& game) {
  Object* holder = Object::Create("ObjectPool");
  holder->SetActive(false);
  auto* pool = holder->AddComponent<TheObjectPool>();
  // A missing template is logged here, once, with its name; its pool is kept empty, so that the
  // effect is quietly left out each time it is asked for.
  for (const PoolEntry& e : kPoolEntries) pool->Pools.push_back({e.tag, FindTemplate(game, e.template_name), MainScene::kPoolSize, e.resize});
  holder->SetActive(true);
}

}  // namespace

LevelController* BuildMainScene() {
  if (!Game::Exist()) {
    engine::Log::Error("Main scene: no Game; start from the loading scene", kContext);
    return nullptr;
  }
  Game& game = *Game::Instance();

  BuildLight();
  engine::MeshRenderer* road = BuildRoad();

  Object* rig = MakeFrom(game, kCameraRigTemplate);
  CameraCTR* camera = rig ? rig->GetComponent<CameraCTR>() : nullptr;

  Object* canvas = MakeFrom(game, kHudTemplate);
  GameUI* hud = canvas ? canvas->GetComponent<GameUI>() : nullptr;
  engine::Button* tap_area = hud ? BuildTapArea(*hud) : nullptr;

  Object* hero_object = MakeFrom(game, kHeroTemplate);
  HeroMoveHandler* hero = hero_object ? hero_object->GetComponent<HeroMoveHandler>() : nullptr;
  HeroCollisionHandler* collision = hero_object ? hero_object->GetComponent<HeroCollisionHandler>() : nullptr;
  if (hero) {
    hero->HeroClickArea = tap_area;
    if (hud) hero->ProgressSlider = hud->ProgressSlider;
  }
  if (camera && hero_object) camera->HeroTransform = &hero_object->GetTransform();
  CameraZoomRotate* zoom = rig ? rig->GetComponent<CameraZoomRotate>() : nullptr;
  if (zoom) BindCameraZoomRotate(*zoom, tap_area ? &tap_area->GetObject() : nullptr, hud ? hud->ResetCameraButton.Get() : nullptr);
  if (hero) hero->CameraZoomRotate = zoom;

  Object* fever_object = Object::Create("Fever");
  auto* fever = fever_object->AddComponent<Fever>();
  if (canvas) fever->FeverUI = canvas->GetComponentInChildren<FeverUI>(true);

  BuildPool(game);

  // The back key (Escape on the desktop): closes the top panel, or asks whether to quit.
  Object::Create(MainScene::kBackKeyHandler)->AddComponent<AndroidBackButtonHandler>();

  // The course builder subscribes to the hero when it wakes, before the level controller does.
  Object* course_object = Object::Create("Course");
  course_object->SetActive(false);
  auto* course = course_object->AddComponent<ObstaclesController>();
  Object* container = Object::Create("Obstacles", &course_object->GetTransform());
  course->ObstaclesContainer = &container->GetTransform();
  if (Object* fallback = MakeFrom(game, kDefaultObstacleTemplate, &course_object->GetTransform())) {
    fallback->SetActive(false);
    course->DefaultObstacle = fallback->GetComponent<Obstacle>();
  }
  course->ObstMaterial = Lit("Obstacles", engine::Color::White());
  course->RoadMaterial = Lit("Road", engine::Color::FromBytes(0xB8, 0xC4, 0xD0));
  course->Plane = road;
  course->HeroMoveHandler = hero;
  road->SetMaterial(engine::Material::CopyOf(*course->RoadMaterial));
  course_object->SetActive(true);

  Object* level_object = Object::Create("LevelController");
  auto* level = level_object->AddComponent<LevelController>();
  level->GameUI = hud;
  level->ObstaclesController = course;
  level->HeroMoveHandler = hero;
  level->HeroCollisionHandler = collision;
  level->Fever = fever;
  if (canvas) level->AddedUI = canvas->GetComponentInChildren<AddedUI>(true);
  level->CameraCTR = camera;
  level->CameraZoomRotate = zoom;
  // The fever's warm vignette and lens punch.
  level->PostProcessEffects = CreatePostProcessVolume(engine::Color::FromBytes(0xFF, 0x30, 0x18));
  return level;
}

void PrepareMainScene() {
  AssetsManager* assets = Game::Exist() ? Game::Instance()->AssetsManager.Get() : nullptr;
  if (!assets) return;
  std::vector<std::string> names = {kCameraRigTemplate, kHudTemplate, kHeroTemplate, kDefaultObstacleTemplate};
  for (const PoolEntry& e : kPoolEntries) names.push_back(e.template_name);
  assets->PreloadGeneralTemplates(names);
}

[[maybe_unused]] static const bool main_scene_registered =
    (engine::SceneManager::Register(Constants::Scenes::MainScene, [] { BuildMainScene(); }), true);

}  // namespace Brannoc
