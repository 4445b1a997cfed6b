// The engine system that plays every tween: it advances them once per frame, in step 5 of the
// frame (after the components' Update, routines and delayed calls; registered with order 100),
// by the scaled frame time, or the unscaled one for tweens set to ignore the time scale.
//
// Tweens are made and controlled through Tweens (tweens.h) and their handles (tween.h); this
// class is reached through Tweens, and directly only by tests and benchmarks:
//
//   auto* tweens = engine::TweenSystem::Instance();   // null without a running engine
//   tweens->OnUpdate(1 / 60.0f);                      // what the frame does
//
// Tweens made during the update (in callbacks) begin with the next frame's update. Tweens are
// played in the order they were made.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/system.h"

namespace engine {

namespace detail {
class TweenCore;
}

class TweenSystem final : public System {
 public:
  TweenSystem();
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  // The system of the running engine, or null when no engine runs.
  static TweenSystem* Instance();

  void OnUpdate(float delta_time) override;
  void OnShutdown() override;

  // Takes a new top-level tween into play.
  void Add(std::shared_ptr<detail::TweenCore> core);
  // Kills every top-level tween whose target is `target` (completing them first with `complete`);
  // returns how many.
  int KillTweensOf(const void* target, bool complete);
  int KillAll(bool complete);
  bool IsTweening(const void* target) const;
  // Top-level tweens and sequences that are active (playing, paused or in their delay).
  size_t ActiveCount() const;

 private:
  template <class F>
  int KillWhere(F match, bool complete);
  void Compact();

  std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
  std::vector<std::shared_ptr<detail::TweenCore>> added_;  // made during the update
  bool updating_ = false;
};

}  // namespace engine
