/*
 * Chooses the hero's animator controller on waking and passes animation events on. Awake asks
 * LoadController for the named asset and, if that gives nothing, assigns a built-in controller
 * parsed from a JSON text made here. From then on the clips drive the class: their events reach
 * the registered OnJump methods, which move PlaneTransform or notify HeroMove.
 */
#include "game/level/hero_animation.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/transform_tweens.h"
#include "game/content/assets_manager.h"
#include "game/core/game.h"
#include "game/level/hero_move_handler.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(HeroAnimation) {
  r.Field("PlaneTransform", &HeroAnimation::PlaneTransform);
  r.Field("HeroMove", &HeroAnimation::HeroMove);
  r.Field("StartJumpY", &HeroAnimation::StartJumpY);
  r.Field("Animator", &HeroAnimation::Animator);
  r.Field("ControllerAsset", &HeroAnimation::ControllerAsset);
  r.Method("OnJumpStart", &HeroAnimation::OnJumpStart);
  r.Method("OnJumpStop", &HeroAnimation::OnJumpStop);
  r.Method("OnJumpComplete", &HeroAnimation::OnJumpComplete);
}

namespace {

// The idle pose: arms down by the sides (each bone turned about its joint), legs straight.
constexpr const char* kIdlePoseTracks = R"([
  {"path": "Body/Pelvis", "property": "position", "keys": [{"time": 0, "value": [0, 0.95, 0]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.L", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 78]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.L", "property": "position", "keys": [{"time": 0, "value": [-0.2095, -0.0358, 0]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.L/LowerArm.L", "property": "rotation", "keys": [{"time": 0, "value": [0, 15, 0]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.L/LowerArm.L", "property": "position", "keys": [{"time": 0, "value": [-0.3149, 0, 0.0388]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.R", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, -78]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.R", "property": "position", "keys": [{"time": 0, "value": [0.2095, -0.0358, 0]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.R/LowerArm.R", "property": "rotation", "keys": [{"time": 0, "value": [0, -15, 0]}]},
  {"path": "Body/Pelvis/Spine/UpperArm.R/LowerArm.R", "property": "position", "keys": [{"time": 0, "value": [0.3149, 0, 0.0388]}]}
])";

std::string IdlePoseDocument() {
  const std::string tracks = kIdlePoseTracks;
  const std::string start = std::to_string(HeroAnimation::StartAnimationTime);
  return R"({"parameters": [{"name": "IDLE", "type": "int", "default": 1}, {"name": "SJump1", "type": "trigger"},
                            {"name": "CJump1", "type": "trigger"}, {"name": "Fly", "type": "trigger"},
                            {"name": "StartOver", "type": "trigger"}, {"name": "Win1", "type": "trigger"},
                            {"name": "Bored", "type": "trigger"}],
             "default": "Idle",
             "states": [{"name": "Idle", "clip": {"length": 1, "loop": true, "tracks": )" +
         tracks + R"(}},
                        {"name": "Fly", "clip": {"length": )" + start + R"(, "tracks": )" + tracks +
         R"(, "events": [{"time": )" + start + R"(, "method": "OnJumpComplete"}]}}],
             "transitions": [{"from": "any", "to": "Fly", "conditions": [{"param": "Fly"}]},
                             {"from": "Fly", "to": "Idle", "exit_time": 1}]})";
}

}  // namespace

std::shared_ptr<engine::AnimatorController> HeroAnimation::IdlePoseController() {
  // Parsed once, on the first call, and shared by every hero that falls back to it, so a change to
  // the returned controller would show in all of them.
  static const std::shared_ptr<engine::AnimatorController> made = [] {
    auto parsed = engine::AnimatorController::Parse(IdlePoseDocument(), "hero_IdlePose");
    // The document is ours and fixed: it always parses.
    return parsed.Ok() ? parsed.Value() : nullptr;
  }();
  return made;
}

std::shared_ptr<engine::AnimatorController> HeroAnimation::LoadController() const {
  if (Game::Exist()) {
    AssetsManager* assets = Game::Instance()->AssetsManager.Get();
    StreamingAssetsHandler* handler = assets ? assets->StreamingAssetsHandler.Get() : nullptr;
    if (handler) return handler->GetAssetFromBundle<engine::AnimatorController>(AssetsManager::GENERAL_BUNDLE, ControllerAsset);
  }
  return engine::AssetTable::Find<engine::AnimatorController>(ControllerAsset);
}

void HeroAnimation::Awake() {
  engine::Animator* animator = Animator.Get();
  if (!animator) animator = GetComponent<engine::Animator>();
  // A controller already set on the animator is kept, and ControllerAsset is then not looked up.
  if (!animator || animator->Controller) return;
  std::shared_ptr<engine::AnimatorController> controller = ControllerAsset.empty() ? nullptr : LoadController();
  if (!controller) {
    engine::Log::Error("Hero: the animator controller \"" + ControllerAsset +
                           "\" is missing or damaged; the hero stands in its idle pose",
                       GetObject().Name());
    controller = IdlePoseController();
  }
  animator->Controller = std::move(controller);
}

// Moves to a fixed height, not by an offset, so repeated jumps do not add up: with the default
// StartJumpY the plane goes to -0.5 in 0.2 s, and OnJumpStop brings it to 0, which must therefore
// be its rest height.
void HeroAnimation::OnJumpStart() {
  if (engine::Transform* plane = PlaneTransform.Get())
    engine::Tweens::LocalMoveY(*plane, StartJumpY, 0.2f).SetEase(engine::Ease::IN_CUBIC);
}

void HeroAnimation::OnJumpStop() {
  if (engine::Transform* plane = PlaneTransform.Get())
    engine::Tweens::LocalMoveY(*plane, 0, 0.2f).SetEase(engine::Ease::IN_CUBIC);
}

void HeroAnimation::OnJumpComplete() {
  if (Brannoc::HeroMoveHandler* hero = HeroMove.Get()) hero->OnJumpComplete();
}

}  // namespace Brannoc
