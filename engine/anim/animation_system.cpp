/*
 * Keeps the list of enabled animators and advances them in order once per update. Animators add
 * and remove themselves as they are enabled and disabled, even from event handlers in the middle
 * of a pass.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/host.h"

namespace engine {

AnimationSystem* AnimationSystem::Get() {
  return Host::Exists() ? Host::Current().GetSystem<AnimationSystem>() : nullptr;
}

void AnimationSystem::Add(Animator* animator) {
  if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end()) animators_.push_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
  auto it = std::find(animators_.begin(), animators_.end(), animator);
  if (it == animators_.end()) return;
  // Event handlers may disable animators while the pass runs: leave a hole, close it afterwards.
  if (updating_) *it = nullptr;
  else animators_.erase(it);
}

size_t AnimationSystem::AnimatorCount() const {
  return size_t(std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a != nullptr; }));
}

void AnimationSystem::OnUpdate(float delta_time) {
  updating_ = true;
  // Fixed before the pass: Add may grow the list meanwhile, so the loop goes by index, and an
  // animator disabled and enabled again cannot run twice.
  const size_t n = animators_.size();
  for (size_t i = 0; i < n; ++i)
    if (Animator* a = animators_[i]; a && a->IsActiveAndEnabled()) a->Advance(delta_time);
  updating_ = false;
  std::erase(animators_, nullptr);
}

BRANNOC_REGISTER_SYSTEM(AnimationSystem, AnimationSystem::kOrder);

}  // namespace engine
