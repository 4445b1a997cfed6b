// VFXCrackSprite: the cracked glass shown where the hero's ragdoll hits the screen ("VFXCrackSprite"
// of the pool). Each hand-out shows one of SplatSprites at a random size and turn, fully opaque for
// Lifetime - FadeoutTime seconds, then fades out over FadeoutTime in steps of 0.05 s and goes back
// to the pool. With FadeoutTime <= 0 or longer than Lifetime it goes back at once. Without
// SplatSprites the template's picture stays (and so does its colour).
//
// The crack is a crack in the screen: it is handed out where the ragdoll's body meets the screen,
// and moved, at the same depth, into the middle of the main camera's view when that spot lies
// outside it or behind the camera (a body flying in low would crack the screen below its edge,
// where nobody sees it).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/course/pool_object.h"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Brannoc {

class VFXCrackSprite : public engine::Component, public IPoolObject {
  BRANNOC_COMPONENT(VFXCrackSprite)
 public:
  static constexpr float kFadeStep = 0.05f;
  static constexpr float kViewMargin = 0.3f;  // of the view, kept clear round the crack's centre
  static constexpr float kMinDepth = 1;       // world units in front of the near plane

  float Lifetime = 2;
  float FadeoutTime = 1;
  float MinSizeMod = 0.8f;
  float MaxSizeMod = 1.5f;
  std::vector<std::shared_ptr<engine::Sprite>> SplatSprites;
  engine::Ref<engine::SpriteRenderer> SRenderer;
  bool bFadingOut = false;
  engine::RoutineHandle FadeRoutine;
  engine::Color InitialColor = engine::Color::White();

  void PoolBeginPlay() override;
  void PoolEndPlay() override;

  void Awake() override;

 private:
  engine::Routine Life();
  void KeepInView();
};

}  // namespace Brannoc
