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
  if (!c || !c->IsActive() || !c->link.Alive()) return nullptr;
  return c;
}
}  // namespace

bool TweenHandle::IsActive() const { return Live(core_) != nullptr; }

bool TweenHandle::IsPlaying() const {
  auto c = Live(core_);
  if (!c) return false;
  if (c->nested) {
    auto p = c->parent.lock();
    return p && p->playing;
  }
  return c->playing;
}

bool TweenHandle::HasStarted() const {
  auto c = core_.lock();
  return c && c->started;
}

bool TweenHandle::IsNested() const {
  auto c = core_.lock();
  return c && c->nested;
}

float TweenHandle::Elapsed() const {
  auto c = core_.lock();
  return c ? float(c->Played()) : 0.0f;
}

float TweenHandle::Duration() const {
  auto c = core_.lock();
  return c ? c->duration : 0.0f;
}

float TweenHandle::FullDuration() const {
  auto c = core_.lock();
  if (!c) return 0;
  if (c->IsEndless()) return std::numeric_limits<float>::infinity();
  return c->duration * float(std::max(1, c->loops));
}

float TweenHandle::Delay() const {
  auto c = core_.lock();
  return c ? c->delay : 0.0f;
}

int TweenHandle::Loops() const {
  auto c = core_.lock();
  return c ? c->loops : 0;
}

int TweenHandle::CompletedLoops() const {
  auto c = core_.lock();
  return c ? c->CompletedLoops() : 0;
}

const void* TweenHandle::Target() const {
  auto c = core_.lock();
  return c ? c->target : nullptr;
}

void TweenHandle::Kill(bool complete) {
  if (auto c = Live(core_)) c->Kill(complete);
}

void TweenHandle::Pause() {
  if (auto c = Live(core_); c && !c->nested) c->playing = false;
}

void TweenHandle::Play() {
  if (auto c = Live(core_); c && !c->nested) c->playing = true;
}

void TweenHandle::TogglePause() {
  if (auto c = Live(core_); c && !c->nested) c->playing = !c->playing;
}

void TweenHandle::Restart(bool include_delay) {
  if (auto c = Live(core_)) c->Restart(include_delay);
}

Until TweenHandle::WaitForCompletion() const {
  return Until([w = core_] {
    auto c = w.lock();
    return !c || !c->IsActive() || !c->link.Alive() || c->complete;
  });
}

std::shared_ptr<detail::TweenCore> TweenHandle::Settable(bool timing) const {
  auto c = Live(core_);
  if (!c || (timing && c->nested)) return nullptr;
  return c;
}

void TweenHandle::DoSetEase(Ease ease, bool custom, float param, float period) {
  auto c = Settable(false);
  if (!c) return;
  c->ease = ease == Ease::UNSET ? c->DefaultEase() : ease;
  c->custom_ease_params = custom;
  c->ease_param = custom ? param : Easing::kDefaultOvershoot;
  c->ease_period = custom ? period : 0;
}

void TweenHandle::DoSetLoops(int loops, LoopType type) {
  auto c = Settable(true);
  if (!c) return;
  c->loops = loops < 0 ? -1 : std::max(1, loops);
  c->loop_type = type;
}

void TweenHandle::DoSetDelay(float seconds) {
  auto c = Settable(true);
  if (!c || c->started) return;
  c->delay = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

void TweenHandle::DoSetRelative(bool relative) {
  auto c = Settable(false);
  if (!c || c->started) return;
  c->relative = relative;
}

void TweenHandle::DoFrom() {
  auto c = Settable(false);
  if (!c || c->started) return;
  c->MakeFrom();
}

void TweenHandle::DoSetUnscaled(bool unscaled) {
  if (auto c = Settable(true)) c->unscaled = unscaled;
}

void TweenHandle::DoSetTimeScale(float scale) {
  if (auto c = Settable(true)) c->time_scale = std::isfinite(scale) ? std::max(0.0f, scale) : 1.0f;
}

void TweenHandle::DoSetTarget(const void* target) {
  if (auto c = Settable(false)) c->target = target;
}

void TweenHandle::DoSetLink(Object* object) {
  if (auto c = Settable(false)) c->link.Add(object);
}

void TweenHandle::DoSetLink(Component* component) {
  if (auto c = Settable(false)) c->link.Add(component);
}

void TweenHandle::DoSetLink(Transform* transform) {
  if (auto c = Settable(false)) c->link.Add(transform);
}

void TweenHandle::DoSetCallback(Slot slot, std::function<void()> callback) {
  auto c = Settable(false);
  if (!c) return;
  switch (slot) {
    case START: c->on_start = std::move(callback); break;
    case UPDATE: c->on_update = std::move(callback); break;
    case STEP_COMPLETE: c->on_step_complete = std::move(callback); break;
    case COMPLETE: c->on_complete = std::move(callback); break;
    case KILL: c->on_kill = std::move(callback); break;
  }
}

}  // namespace engine
