// The core of a sequence (internal to engine/tween; the public handle is in sequence.h): tweens
// and callbacks placed on one time line, played as one tween.
//
// The sequence's own time maps to a position p on its time line (mirrored on the return half of a
// yoyo loop, and through its ease). Moving p forward moves every nested tween that has begun by p
// to its own time p - start with its callbacks, in order of start; moving back (yoyo, rewinding a
// restarted loop) sets them quietly in reverse order, so the earliest tween's start value wins.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween_core.h"

namespace engine::detail {

class SequenceCore final : public TweenCore, public std::enable_shared_from_this<SequenceCore> {
 public:
  SequenceCore() { EaseType = Ease::LINEAR; }
  Ease DefaultEase() const override { return Ease::LINEAR; }

  // Places a tween at `at` seconds; false (with a warning) when it cannot be nested: already
  // started, killed, nested elsewhere, this sequence or one that holds it, or this sequence has
  // started or is nested itself.
  bool Insert(double at, const std::shared_ptr<TweenCore>& tween);
  bool InsertCallback(double at, std::function<void()> callback);
  bool AppendInterval(double seconds);
  double JoinTime() const { return last_at_; }
  bool CanChange(const char* what) const;

 protected:
  void Startup() override;
  void Render(double to, bool backward, bool fire, bool loop_start) override;
  void RewindLoop() override { Move(0, false, false); }

 private:
  struct Item {
    double At = 0;
    double Length = 0;
    std::shared_ptr<TweenCore> Tween{};  // or, when empty, a callback
    std::function<void()> Callback;
  };
  void Move(double to, bool fire, bool include_from);

  std::vector<Item> items_;
  double last_at_ = 0;
  double p_ = 0;
};

}  // namespace engine::detail
