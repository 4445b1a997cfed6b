/*
 * Keeps the shared list of top-level tweens and advances each playable one once per update. While
 * the loop runs, updating_ sends new tweens to added_ and stops kills from erasing, so tweens_
 * keeps its size and order. Compact then drops what has ended or been nested and appends the
 * newcomers. The queries and kills look through both lists, so a tween made during the update is
 * found at once.
 */
#include "engine/tween/tween_system.h"

#include <algorithm>

#include "engine/time/time.h"
#include "engine/tween/tween_core.h"

namespace engine {

namespace {
TweenSystem* g_instance = nullptr;

// A nested tween leaves the list too, since its sequence moves it from then on.
bool Gone(const std::shared_ptr<detail::TweenCore>& c) { return c->Killed || c->Complete || c->Nested; }
}  // namespace

TweenSystem::TweenSystem() { g_instance = this; }

TweenSystem::~TweenSystem() {
  // The pointer is cleared only if it is still this system, so destroying an older one leaves a
  // newer one registered.
  if (g_instance == this) g_instance = nullptr;
}

TweenSystem* TweenSystem::Instance() { return g_instance; }

void TweenSystem::Add(std::shared_ptr<detail::TweenCore> core) {
  if (!core) return;
  (updating_ ? added_ : tweens_).push_back(std::move(core));
}

void TweenSystem::OnUpdate(float delta_time) {
  const double scaled = double(delta_time);
  const double unscaled = double(Time::UnscaledDeltaTime());
  updating_ = true;
  // New tweens go to added_ meanwhile, so the list does not move under the loop.
  const size_t n = tweens_.size();
  for (size_t i = 0; i < n; ++i) {
    detail::TweenCore& c = *tweens_[i];
    if (c.Killed || c.Complete || c.Nested) continue;
    if (!c.CheckLink()) continue;  // the target is gone: ended quietly (paused ones too)
    if (!c.Playing) continue;
    // With 0.008 s scaled, 0.016 s unscaled and a TimeScale of 2, a normal tween advances 0.016 s
    // and an unscaled one 0.032 s.
    double dt = (c.Unscaled ? unscaled : scaled) * double(c.TimeScale);
    c.Advance(dt);
  }
  updating_ = false;
  Compact();
}

void TweenSystem::Compact() {
  std::erase_if(tweens_, Gone);
  for (auto& c : added_)
    if (!Gone(c)) tweens_.push_back(std::move(c));
  added_.clear();
}

void TweenSystem::OnShutdown() {
  // The engine is going away: tweens end without callbacks.
  for (auto& c : tweens_) c->KillQuietly();
  for (auto& c : added_) c->KillQuietly();
  // The cores are released when these locals go out of scope, so whatever their destructors run
  // finds both lists empty.
  auto tweens = std::move(tweens_);
  auto added = std::move(added_);
  tweens_.clear();
  added_.clear();
}

template <class F>
int TweenSystem::KillWhere(F match, bool complete) {
  // Collect first: completing or killing runs callbacks, which may make or kill tweens.
  std::vector<std::shared_ptr<detail::TweenCore>> doomed;
  for (auto* list : {&tweens_, &added_})
    for (auto& c : *list)
      if (c->IsActive() && !c->Nested && c->Link.Alive() && match(*c)) doomed.push_back(c);
  int count = 0;
  for (auto& c : doomed) {
    // An earlier callback in this loop may have ended this one already; it is then not counted.
    if (!c->IsActive()) continue;
    c->Kill(complete);
    ++count;
  }
  // During an update the erase is left to Compact, because OnUpdate is still indexing into
  // tweens_.
  if (!updating_) std::erase_if(tweens_, Gone);
  return count;
}

int TweenSystem::KillTweensOf(const void* target, bool complete) {
  if (!target) return 0;
  return KillWhere([target](const detail::TweenCore& c) { return c.Target == target; }, complete);
}

int TweenSystem::KillAll(bool complete) {
  return KillWhere([](const detail::TweenCore&) { return true; }, complete);
}

bool TweenSystem::IsTweening(const void* target) const {
  if (!target) return false;
  for (auto* list : {&tweens_, &added_})
    for (auto& c : *list)
      if (c->Target == target && c->IsActive() && !c->Nested && c->Link.Alive()) return true;
  return false;
}

size_t TweenSystem::ActiveCount() const {
  size_t n = 0;
  // Ended tweens can stay listed until the next Compact, so the size of the lists is not the
  // answer.
  for (auto* list : {&tweens_, &added_})
    for (auto& c : *list)
      if (c->IsActive() && !c->Nested && c->Link.Alive()) ++n;
  return n;
}

BRANNOC_REGISTER_SYSTEM(TweenSystem, 100);

}  // namespace engine
