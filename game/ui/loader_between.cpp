/*
 * Fades a full-screen image in and out with tweens while coroutines wait out the same time.
 * Showing and hiding share a count, by which an overtaken hide leaves the cover up, and a flag
 * recording that taps were released. The overlay routine awaits both in turn and runs its action
 * between them.
 */
#include "game/ui/loader_between.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LoaderBetween) {
  r.Field("timeToShowHide", &LoaderBetween::timeToShowHide);
  r.Field("LoaderBcgrImage", &LoaderBetween::LoaderBcgrImage);
}

void LoaderBetween::ResolveTime() {
  if (timeToShowHide == -1) timeToShowHide = DEFAULT_TIME;
}

void LoaderBetween::HoldTapsAgain() {
  // Restores only a raycast target that Hide switched off; one that was already off stays off.
  if (!letting_taps_) return;
  letting_taps_ = false;
  if (engine::Image* image = LoaderBcgrImage.Get()) image->SetRaycastTarget(true);
}

engine::Routine LoaderBetween::Show() {
  ResolveTime();
  ++shows_;
  HoldTapsAgain();
  engine::Image* image = LoaderBcgrImage.Get();
  if (image && image->Alpha() == 1) co_return;
  GetTransform().SetAsLastSibling();
  GetObject().SetActive(true);
  if (image) {
    // A fade still running from Hide would otherwise fight the new one over the alpha.
    engine::Tweens::KillTweensOf(image);
    engine::Tweens::Fade(*image, 1, timeToShowHide);
  }
  co_await engine::Seconds(timeToShowHide);
}

engine::Routine LoaderBetween::Hide(bool let_taps_through) {
  ResolveTime();
  // Copied before the wait: if it is 4 and a Show makes shows_ 5 meanwhile, the cover stays
  // active.
  const uint64_t shows = shows_;
  engine::Image* image = LoaderBcgrImage.Get();
  if (let_taps_through && image && image->RaycastTarget()) {
    image->SetRaycastTarget(false);
    letting_taps_ = true;
  }
  if (image && image->Alpha() != 0) {
    engine::Tweens::KillTweensOf(image);
    engine::Tweens::Fade(*image, 0, timeToShowHide);
    co_await engine::Seconds(timeToShowHide);
  }
  // A Show that began during the fade has taken the cover back: it stays.
  if (shows_ != shows) co_return;
  GetObject().SetActive(false);
  HoldTapsAgain();  // for the next Show, which activates it
}

engine::Routine LoaderBetween::ShowHideOverlay(std::function<void()> ActionBetween) {
  GetObject().SetActive(true);
  co_await StartRoutine(Show());
  if (ActionBetween) ActionBetween();
  co_await StartRoutine(Hide());
}

}  // namespace Brannoc
