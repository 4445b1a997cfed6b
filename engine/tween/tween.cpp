/*
 * Implements the handle as a thin layer over a weakly held core. Commands and setters first pass
 * through Live, which turns away cores that have ended or whose linked objects are gone; plain
 * queries only lock the core and fall back to zero, false or null. Setters go through Settable,
 * which also shields the timing of nested tweens, because their sequence has already laid them
 * out. Values are brought into range here before the core sees them.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/object.h"
#include "engine/tween/sequence_core.h"
#include "engine/tween/tween_core.h"

namespace engine {

namespace {
// A live core that still counts: active and, when tied to a target, with the target alive.
std::shared_ptr<detail::TweenCore> Live(const std::weak_ptr<detail::TweenCore>& w) {
  auto c = w.lock();
  // The link is checked as well as the active flag, since a linked object may be destroyed before
  // the core has been taken out of play.
  if (!c || !c->IsActive() || !c->Link.Alive()) return nullptr;
  return c;
}
}  // namespace

bool TweenHandle::IsActive() const { return Live(core_) != nullptr; }

bool TweenHandle::IsPlaying() const {
  auto c = Live(core_);
  if (!c) return false;
  // Pause and Play leave a nested tween's own flag alone, so the answer comes from the sequence
  // holding it.
  if (c->Nested) {
    auto p = c->Parent.lock();
    return p && p->Playing;
  }
  return c->Playing;
}

bool TweenHandle::HasStarted() const {
  auto c = core_.lock();
  return c && c->Started;
}

bool TweenHandle::IsNested() const {
  auto c = core_.lock();
  return c && c->Nested;
}

float TweenHandle::Elapsed() const {
  auto c = core_.lock();
  return c ? float(c->Played()) : 0.0f;
}

float TweenHandle::Duration() const {
  auto c = core_.lock();
  return c ? c->Duration : 0.0f;
}

float TweenHandle::FullDuration() const {
  auto c = core_.lock();
  if (!c) return 0;
  // Endless is stored as -1 loops, which the max below would otherwise count as one. For 3 loops
  // of 0.5 s the result is 1.5.
  if (c->IsEndless()) return std::numeric_limits<float>::infinity();
  return c->Duration * float(std::max(1, c->Loops));
}

float TweenHandle::Delay() const {
  auto c = core_.lock();
  return c ? c->Delay : 0.0f;
}

int TweenHandle::Loops() const {
  auto c = core_.lock();
  return c ? c->Loops : 0;
}

int TweenHandle::CompletedLoops() const {
  auto c = core_.lock();
  return c ? c->CompletedLoops() : 0;
}

const void* TweenHandle::Target() const {
  auto c = core_.lock();
  return c ? c->Target : nullptr;
}

void TweenHandle::Kill(bool complete) {
  if (auto c = Live(core_)) c->Kill(complete);
}

void TweenHandle::Pause() {
  // A nested tween takes its time from its sequence and cannot be paused on its own.
  if (auto c = Live(core_); c && !c->Nested) c->Playing = false;
}

void TweenHandle::Play() {
  if (auto c = Live(core_); c && !c->Nested) c->Playing = true;
}

void TweenHandle::TogglePause() {
  if (auto c = Live(core_); c && !c->Nested) c->Playing = !c->Playing;
}

void TweenHandle::Restart(bool include_delay) {
  if (auto c = Live(core_)) c->Restart(include_delay);
}

Until TweenHandle::WaitForCompletion() const {
  // Captures the weak pointer, not the handle: the wait neither keeps the tween alive nor depends
  // on this handle still existing. A core that is already gone counts as finished.
  return Until([w = core_] {
    auto c = w.lock();
    return !c || !c->IsActive() || !c->Link.Alive() || c->Complete;
  });
}

// `timing` marks settings that would change a tween's length or pace; the sequence stored that
// length when the tween was added.
std::shared_ptr<detail::TweenCore> TweenHandle::Settable(bool timing) const {
  auto c = Live(core_);
  if (!c || (timing && c->Nested)) return nullptr;
  return c;
}

void TweenHandle::DoSetEase(Ease ease, bool custom, float param, float period) {
  auto c = Settable(false);
  if (!c) return;
  c->EaseType = ease == Ease::UNSET ? c->DefaultEase() : ease;
  c->CustomEaseParams = custom;
  // Plain SetEase puts the parameters back to their defaults, so values from an earlier custom
  // ease do not linger.
  c->EaseParam = custom ? param : Easing::kDefaultOvershoot;
  c->EasePeriod = custom ? period : 0;
}

void TweenHandle::DoSetLoops(int loops, LoopType type) {
  auto c = Settable(true);
  if (!c) return;
  // Any negative count becomes -1 and 0 becomes 1, so -5 is endless and 0 plays once.
  c->Loops = loops < 0 ? -1 : std::max(1, loops);
  c->LoopType = type;
}

void TweenHandle::DoSetDelay(float seconds) {
  auto c = Settable(true);
  if (!c || c->Started) return;
  // An infinite or NaN delay becomes none, so the tween does not wait forever.
  c->Delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

void TweenHandle::DoSetRelative(bool relative) {
  auto c = Settable(false);
  if (!c || c->Started) return;
  c->Relative = relative;
}

void TweenHandle::DoFrom() {
  auto c = Settable(false);
  if (!c || c->Started) return;
  c->MakeFrom();
}

void TweenHandle::DoSetUnscaled(bool unscaled) {
  if (auto c = Settable(true)) c->Unscaled = unscaled;
}

void TweenHandle::DoSetTimeScale(float scale) {
  // Negative factors stop at 0, so time cannot run backwards; a factor that is not finite falls
  // back to normal speed.
  if (auto c = Settable(true)) c->TimeScale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}

void TweenHandle::DoSetTarget(const void* target) {
  if (auto c = Settable(false)) c->Target = target;
}

// Links are added to those already held, unlike the target above, which is replaced.
void TweenHandle::DoSetLink(Object* object) {
  if (auto c = Settable(false)) c->Link.Add(object);
}

void TweenHandle::DoSetLink(Component* component) {
  if (auto c = Settable(false)) c->Link.Add(component);
}

void TweenHandle::DoSetLink(Transform* transform) {
  if (auto c = Settable(false)) c->Link.Add(transform);
}

// Each slot holds one callback, so setting it again replaces the earlier one; nested tweens accept
// this too.
void TweenHandle::DoSetCallback(Slot slot, std::function<void()> callback) {
  auto c = Settable(false);
  if (!c) return;
  switch (slot) {
    case START: c->OnStart = std::move(callback); break;
    case UPDATE: c->OnUpdate = std::move(callback); break;
    case STEP_COMPLETE: c->OnStepComplete = std::move(callback); break;
    case COMPLETE: c->OnComplete = std::move(callback); break;
    case KILL: c->OnKill = std::move(callback); break;
  }
}

}  // namespace engine
