// Advances every active and enabled Animator once per frame, after Update, routines, delayed calls
// and tweens (order 100), with the scaled frame time. Animators enabled during the pass start on
// the next frame.
#pragma once

#include <vector>

#include "engine/core/system.h"

namespace engine {

class Animator;

class AnimationSystem : public System {
 public:
  static constexpr int kOrder = 200;
  // The running app's animation system, or null outside an app.
  static AnimationSystem* Get();

  void OnUpdate(float delta_time) override;
  size_t AnimatorCount() const;

 private:
  friend class Animator;
  void Add(Animator* animator);
  void Remove(Animator* animator);

  std::vector<Animator*> animators_;  // in the order they were enabled; null where removed mid-pass
  bool updating_ = false;
};

}  // namespace engine
