// The hero tests' fixture: the real engine headless (1/60 s frames), the real "general" bundle
// packed from content/bundles/general, and a small scene built from it: the hero template on a
// road, a follow-camera rig behind it, and a full-screen tap area on a canvas.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "game/course/path_sweep.h"
#include "game/level/hero_collision_handler.h"
#include "game/level/hero_custom_collider.h"
#include "game/level/hero_move_handler.h"
#include "game/level/hero_ragdoll.h"
#include "game/level/slow_motion_effect.h"
#include "game/visuals/camera_ctr.h"
#include "tests/support/temp_folder.h"

namespace Brannoc {

inline std::string HeroSourceDir() {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return dir ? dir : BRANNOC_SOURCE_DIR;
}

// Changes a copy of the general bundle's source folder before it is packed (to damage a file).
using BundleEdit = std::function<void(const std::filesystem::path& folder)>;

// The general bundle, packed once per test from the source content (or from an edited copy of
// it). While it lives its assets are found by name, as the game finds those of its bundles.
class GeneralBundle {
 public:
  explicit GeneralBundle(const BundleEdit& edit = {}) {
    std::filesystem::path source = HeroSourceDir() + "/content/bundles/general";
    if (edit) {
      const std::filesystem::path copy = folder_.Path() / "source";
      std::filesystem::copy(source, copy, std::filesystem::copy_options::recursive);
      edit(copy);
      source = copy;
    }
    std::string file = (folder_.Path() / "general").string();
    auto packed = engine::PackFolder(source.string(), file);
    EXPECT_TRUE(packed.Ok()) << packed.Error();
    bundle_ = engine::AssetBundle::LoadFromFile(file, "general");
    EXPECT_TRUE(bundle_) << "the general bundle does not open";
    if (bundle_) resolver_ = engine::AssetTable::AddResolver(bundle_->LocalResolver());
  }
  ~GeneralBundle() {
    if (resolver_) engine::AssetTable::RemoveResolver(resolver_);
  }
  GeneralBundle(const GeneralBundle&) = delete;
  GeneralBundle& operator=(const GeneralBundle&) = delete;
  std::shared_ptr<engine::Template> Load(const std::string& name) {
    return bundle_ ? bundle_->Load<engine::Template>(name) : nullptr;
  }
  std::optional<std::string> Text(const std::string& name) { return bundle_ ? bundle_->LoadText(name) : std::nullopt; }
  std::shared_ptr<engine::AssetBundle>& Bundle() { return bundle_; }

 private:
  Brannoc::Testing::TempFolder folder_;
  std::shared_ptr<engine::AssetBundle> bundle_;
  int resolver_ = 0;
};

class HeroFixture : public ::testing::Test {
 protected:
  static constexpr int kSpacing = 28;
  static constexpr engine::Vector2 kScreenCentre{270, 480};

  explicit HeroFixture(engine::HeadlessOptions options = {}, const BundleEdit& edit = {})
      : run_(options), bundle_(edit) {}

  // The scene: road, camera rig (its camera 5 above and 10 behind the hero), tap area, hero.
  void SetUp() override {
    engine::Object* road = engine::Object::Create("Road");
    road->GetTransform().SetPosition({0, -0.5f, 150});
    road->AddComponent<engine::BoxCollider>()->SetSize({8, 1, 400});

    engine::Object* rig = engine::Object::Create("CameraRig");
    engine::Object* animated = engine::Object::Create("AnimatedContainer", &rig->GetTransform());
    engine::Object* cam = engine::Object::Create("Main Camera", &animated->GetTransform());
    cam->SetTag("MainCamera");
    cam->GetTransform().SetLocalPosition({0, 5, -10});
    cam->AddComponent<engine::Camera>();
    camera_ = rig->AddComponent<CameraCTR>();
    camera_->CameraContainer = &rig->GetTransform();
    camera_->AnimatedContainer = &animated->GetTransform();

    engine::Object* canvas = engine::Object::Create("MainCanvas");
    canvas->SetTag("MainCanvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Object* area = engine::Object::Create("HeroClickArea", &canvas->GetTransform());
    area->AddComponent<engine::RectTransform>()->Stretch();
    area->AddComponent<engine::Image>()->SetColor({1, 1, 1, 0});
    tap_area_ = area->AddComponent<engine::Button>();

    auto hero_template = bundle_.Load("hero_Hero.json");
    ASSERT_TRUE(hero_template) << "no hero template";
    engine::Object* hero = engine::Instantiate(*hero_template);
    hero_ = hero->GetComponent<HeroMoveHandler>();
    ASSERT_TRUE(hero_);
    hero_->HeroClickArea = tap_area_;
    camera_->HeroTransform = &hero->GetTransform();
    hero_->Init(kSpacing, camera_);
    hero_->SetFinishingPosition(280);
    hero_->MoveStartedEvent.Add([this] { started_frames_.push_back(engine::Time::FrameCount()); });
    hero_->MoveFinishedEvent.Add([this] { ++finished_; });
    Collision()->CollidedEvent.Add([this](engine::Object* o) { collided_.push_back(o); });
    run_.Step();  // first frame: Start of every component
    hero_->SetBlockInput(false);
  }

  HeroCollisionHandler* Collision() { return hero_->HeroCollisionHandler.Get(); }
  engine::Animator* Anim() { return hero_->Animator.Get(); }
  SlowMoEffect* Slow() { return hero_->SlowMoEffect.Get(); }
  HeroRagdoll* Ragdoll() { return hero_->HeroRagdoll.Get(); }
  float BodyZ() { return hero_->GetTransform().Position().z; }

  // A solid piece of an obstacle across the road at z: kinematic, on the obstacle layer.
  engine::Object* Wall(float z, float thickness = 1, float x = 0, float width = 8, bool trigger = false) {
    engine::Object* o = engine::Object::Create("Wall");
    o->SetLayer(kObstacleLayer);
    o->GetTransform().SetPosition({x, 1.5f, z});
    o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->SetSize({width, 3, thickness});
    box->SetIsTrigger(trigger);
    return o;
  }

  void Tap() { run_.Tap(kScreenCentre); }
  void Step(int frames = 1) { run_.Step(frames); }
  // Steps until the dash in progress has landed (or `max_frames` passed).
  bool Land(int max_frames = 600) {
    Step();
    return run_.StepUntil([this] { return !hero_->IsMoving; }, max_frames);
  }

  engine::HeadlessRunner run_;
  GeneralBundle bundle_;
  HeroMoveHandler* hero_ = nullptr;
  CameraCTR* camera_ = nullptr;
  engine::Button* tap_area_ = nullptr;
  std::vector<uint64_t> started_frames_;
  int finished_ = 0;
  std::vector<engine::Object*> collided_;
};

}  // namespace Brannoc
