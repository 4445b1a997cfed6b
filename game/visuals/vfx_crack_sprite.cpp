/*
 * Shows a pooled crack picture and fades it away. Awake records the sprite's colour, PoolBeginPlay
 * picks the look, pulls the position into view and starts Life, and Life ends by passing the
 * object to PoolDestroy. PoolEndPlay stops a routine still running and clears its state, so the
 * next hand-out can start a new one.
 */
#include "game/visuals/vfx_crack_sprite.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/course/pool_extension_methods.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(VFXCrackSprite) {
  r.Field("Lifetime", &VFXCrackSprite::Lifetime);
  r.Field("FadeoutTime", &VFXCrackSprite::FadeoutTime);
  r.Field("MinSizeMod", &VFXCrackSprite::MinSizeMod);
  r.Field("MaxSizeMod", &VFXCrackSprite::MaxSizeMod);
  r.Field("SplatSprites", &VFXCrackSprite::SplatSprites);
}

void VFXCrackSprite::Awake() {
  SRenderer = GetComponent<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* renderer = SRenderer.Get()) InitialColor = renderer->SpriteColor;
}

void VFXCrackSprite::PoolBeginPlay() {
  engine::SpriteRenderer* renderer = SRenderer.Get();
  if (renderer && !SplatSprites.empty()) {
    renderer->SpriteAsset = SplatSprites[size_t(engine::Random::Range(0, int(SplatSprites.size())))];
    // Undoes the alpha that an earlier fade left behind.
    renderer->SpriteColor = InitialColor;
  }
  KeepInView();
  GetTransform().SetLocalScale(engine::Vector3::One() * engine::Random::Range(MinSizeMod, MaxSizeMod));
  GetTransform().SetRotation(engine::Quaternion::Euler(0, 0, engine::Random::Range(-360.0f, 360.0f)));
  if (!bFadingOut && !FadeRoutine.IsRunning()) FadeRoutine = StartRoutine(Life());
}

void VFXCrackSprite::KeepInView() {
  engine::Camera* cam = engine::Camera::Main();
  if (!cam) return;
  engine::Vector3 v = cam->WorldToViewportPoint(GetTransform().Position());
  // The view spans 0 to 1 on both axes, so a margin of 0.3 turns x = 1.2 into 0.7 and leaves 0.5
  // alone.
  const engine::Vector3 seen(std::clamp(v.x, kViewMargin, 1 - kViewMargin), std::clamp(v.y, kViewMargin, 1 - kViewMargin),
                             std::max(v.z, cam->NearClipPlane + kMinDepth));
  if (seen != v) GetTransform().SetPosition(cam->ViewportToWorldPoint(seen));
}

void VFXCrackSprite::PoolEndPlay() {
  if (FadeRoutine.IsRunning()) StopRoutine(FadeRoutine);
  FadeRoutine = {};
  bFadingOut = false;
}

engine::Routine VFXCrackSprite::Life() {
  // Set for the whole life, not just the fade: PoolBeginPlay starts no second routine while it is
  // true.
  bFadingOut = true;
  if (Lifetime < FadeoutTime || FadeoutTime <= 0) {
    bFadingOut = false;
    PoolDestroy(&GetObject());
    co_return;
  }
  // With the default times the wait is 2 - 1 = 1 second.
  co_await engine::Seconds(Lifetime - FadeoutTime);
  const float start = engine::Time::TimeSinceLevelLoad();
  for (;;) {
    const float elapsed = engine::Time::TimeSinceLevelLoad() - start;
    if (elapsed > FadeoutTime) {
      bFadingOut = false;
      PoolDestroy(&GetObject());
      co_return;
    }
    if (engine::SpriteRenderer* renderer = SRenderer.Get()) {
      engine::Color c = renderer->SpriteColor;
      // Taken from InitialColor, not the current alpha, so the steps do not compound: from 1, half
      // of FadeoutTime gives 0.5.
      c.a = InitialColor.a - elapsed / FadeoutTime;
      renderer->SpriteColor = c;
    }
    co_await engine::Seconds(kFadeStep);
  }
}

}  // namespace Brannoc
