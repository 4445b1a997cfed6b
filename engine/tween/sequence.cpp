/*
 * Each call locks the weak handle, places its tween, gap or callback on the core's time line in
 * double seconds, and returns the same handle, so a chain runs on even when an entry was refused.
 */
#include "engine/tween/sequence.h"

#include <memory>

#include "engine/tween/sequence_core.h"

namespace engine {

namespace {
// Null for an empty or expired handle and for a core that is not a sequence; the callers then do
// nothing.
std::shared_ptr<detail::SequenceCore> SequenceOf(const TweenHandle& h) {
  return std::dynamic_pointer_cast<detail::SequenceCore>(h.Core());
}
}  // namespace

Sequence& Sequence::Append(const TweenHandle& tween) {
  // The end is read before the tween is added: appending tweens of 1 s and 2 s places them at 0
  // and 1.
  if (auto s = SequenceOf(*this)) s->Insert(double(s->Duration), tween.Core());
  return *this;
}

Sequence& Sequence::Join(const TweenHandle& tween) {
  if (auto s = SequenceOf(*this)) s->Insert(s->JoinTime(), tween.Core());
  return *this;
}

Sequence& Sequence::Insert(float seconds, const TweenHandle& tween) {
  if (auto s = SequenceOf(*this)) s->Insert(double(seconds), tween.Core());
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (auto s = SequenceOf(*this)) s->AppendInterval(double(seconds));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  if (auto s = SequenceOf(*this)) s->InsertCallback(double(s->Duration), std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float seconds, std::function<void()> callback) {
  if (auto s = SequenceOf(*this)) s->InsertCallback(double(seconds), std::move(callback));
  return *this;
}

}  // namespace engine
