// VFXCrackSprite: the cracked glass shown where the hero's ragdoll hits the screen ("VFXCrackSprite"
// of the pool). Each hand-out shows one of SplatSprites at a random size and turn, fully opaque for
// Lifetime - FadeoutTime seconds, then fades out over FadeoutTime in steps of 0.05 s and goes back
// to the pool. With FadeoutTime <= 0 or longer than Lifetime it goes back at once. Without
// SplatSprites the template's picture stays (and so does its colour).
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
};

}  // namespace Brannoc
