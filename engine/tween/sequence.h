// Sequences: tweens and callbacks on one time line, played, looped and killed as one tween.
//
//   Sequence swing = Tweens::NewSequence();
//   swing.Append(Tweens::LocalMove(part, far_end, move_time).SetEase(ease))   // 0 .. t
//        .AppendInterval(pause)                                              // a gap
//        .Append(Tweens::LocalMove(part, near_end, move_time).SetEase(ease))
//        .Join(Tweens::Scale(part, 1.2f, move_time))                          // with the previous
//        .Insert(0.25f, Tweens::LocalMoveY(part, 1, 0.5f))                    // at 0.25 s
//        .AppendCallback([this] { OnSwing(); })
//        .SetLoops(-1, LoopType::RESTART);                                    // or YOYO
//   swing.Pause();  swing.Play();  swing.Kill();
//
// A sequence owns its tweens: once added they leave play on their own and follow the sequence's
// time (a tween added must not have started: add tweens in the frame they are made). Build a
// sequence before it starts (its first update); later additions are refused with a warning.
//
// Each tween in it reads its start value when the sequence first reaches it, so chained moves of
// one property follow each other. Restarted loops put every tween back to its start value and play
// them again; yoyo loops run the time line backwards (tweens are set quietly, callbacks fire as they
// are passed). Callbacks fire once each time a loop passes them, and so do the OnComplete of the
// tweens in it. A sequence's time is linear unless SetEase is given.
//
// A tween in a sequence whose own target is destroyed just stops; the rest of the sequence goes
// on. Tie the sequence itself to its owner (SetLink(this) in a component) so that it ends with it,
// or kill it in the owner's OnDestroy: an endless sequence otherwise plays on.
#pragma once

#include <functional>

#include "engine/tween/tween.h"

namespace engine {

class Sequence final : public TweenOptions<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(std::weak_ptr<detail::TweenCore> core) : TweenOptions(std::move(core)) {}

  // At the end of the time line so far.
  Sequence& Append(const TweenHandle& tween);
  // At the start time of the tween added last (by Append, Join or Insert; 0 when none).
  Sequence& Join(const TweenHandle& tween);
  // At `seconds` from the start of the sequence.
  Sequence& Insert(float seconds, const TweenHandle& tween);
  // Lengthens the time line by a gap.
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float seconds, std::function<void()> callback);
};

}  // namespace engine
