/*
 * Plays punches and shakes on a transform's local position, rotation or scale as offsets that
 * shrink towards zero. The public functions build a list of key offsets, alternating along one
 * vector for a punch and in random directions for a shake, and Make wraps it in an OffsetTween and
 * launches it. Startup saves the base values and Render applies offsets to them, so Startup has to
 * run before the first Render.
 */
#include "engine/tween/punch_tweens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"
#include "engine/tween/tweens.h"

namespace engine::Tweens {

namespace {

enum class Property { LOCAL_POSITION, LOCAL_ROTATION, LOCAL_SCALE };

// Offsets from the value the transform had when the tween started, through keyframes spread
// evenly over the time; the last keyframe is zero, so the tween ends exactly on its start.
class OffsetTween final : public detail::TweenCore {
 public:
  OffsetTween(Transform& transform, Property property, std::vector<Vector3> keys, Ease segment_ease)
      : transform_(&transform), property_(property), keys_(std::move(keys)), segment_ease_(segment_ease) {
    EaseType = Ease::LINEAR;
  }
  Ease DefaultEase() const override { return Ease::LINEAR; }

 protected:
  void Startup() override {
    base_position_ = transform_->LocalPosition();
    base_rotation_ = transform_->LocalRotation();
    base_scale_ = transform_->LocalScale();
  }

  // Each call works from the saved base rather than the current value, so offsets don't build up
  // from frame to frame. The clamp is needed because back and elastic eases leave 0..1, which
  // would index outside the keys.
  void Render(double fraction, bool backward, bool, bool) override {
    double f = backward ? 1 - fraction : fraction;
    if (EaseType != Ease::LINEAR) f = EaseAt(float(f));
    Apply(OffsetAt(std::clamp(f, 0.0, 1.0)));
  }

 private:
  // Key i is the end of segment i, and segment 0 starts from zero. With 4 keys and f = 0.6, s is
  // 2.4, so the result lies 0.4 of the way in time from keys_[1] to keys_[2]. The list must not be
  // empty, or n - 1 would wrap around.
  Vector3 OffsetAt(double f) const {
    const size_t n = keys_.size();
    double s = f * double(n);
    size_t i = std::min(n - 1, size_t(s));
    float u = float(std::min(1.0, s - double(i)));
    if (f >= 1) {
      i = n - 1;
      u = 1;
    }
    Vector3 from = i == 0 ? Vector3::Zero() : keys_[i - 1];
    Vector3 to = keys_[i];
    if (u >= 1) return to;
    // The push from rest starts fast; the swings after it turn softly at their ends.
    float e = Easing::Evaluate(i == 0 ? Ease::OUT_SINE : segment_ease_, u);
    return from + (to - from) * e;
  }

  void Apply(Vector3 offset) {
    // At rest the saved base is written back as it is, so no rounding from the sum or quaternion
    // product remains.
    const bool rest = offset == Vector3::Zero();
    switch (property_) {
      case Property::LOCAL_POSITION: transform_->SetLocalPosition(rest ? base_position_ : base_position_ + offset); break;
      case Property::LOCAL_ROTATION:
        transform_->SetLocalRotation(rest ? base_rotation_ : base_rotation_ * Quaternion::Euler(offset));
        break;
      case Property::LOCAL_SCALE: transform_->SetLocalScale(rest ? base_scale_ : base_scale_ + offset); break;
    }
  }

  Transform* transform_;  // used only while the link to its object holds
  Property property_;
  std::vector<Vector3> keys_;
  Ease segment_ease_;
  Vector3 base_position_, base_scale_;
  Quaternion base_rotation_;
};

// vibrato counts keys per second: 10 over 0.5 s gives 5. The minimum of 2 leaves room for a first
// push and the final zero, and keeps Reach from dividing by zero. A negative or non-finite
// duration counts as 0.
int KeyCount(int vibrato, float duration) {
  double n = double(std::max(0, vibrato)) * (std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f);
  return int(std::clamp(std::lround(n), 2L, 10000L));
}

// The reach of keyframe k of n: full at the first, falling linearly to nothing at the last.
float Reach(int k, int n) { return 1.0f - float(k) / float(n - 1); }

// Odd keys swing to the opposite side, scaled by elasticity; at 0 they only return to rest. With 5
// keys and elasticity 0.5 the factors on punch are 1, -0.375, 0.5, -0.125 and 0.
std::vector<Vector3> PunchKeys(Vector3 punch, float duration, int vibrato, float elasticity) {
  const int n = KeyCount(vibrato, duration);
  elasticity = std::isfinite(elasticity) ? Mathf::Clamp01(elasticity) : 1.0f;
  std::vector<Vector3> keys(size_t(n), Vector3::Zero());
  keys[0] = punch;
  for (int k = 1; k < n - 1; ++k) keys[size_t(k)] = punch * (Reach(k, n) * (k % 2 ? -elasticity : 1.0f));
  return keys;
}

// Draws points in a cube and keeps those inside the unit ball, so that directions don't favour the
// corners. Points too near the centre are dropped because dividing by their length would be
// unreliable; after 32 misses a fixed direction is returned.
Vector3 RandomDirection() {
  for (int i = 0; i < 32; ++i) {
    Vector3 v(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f));
    float m = v.SqrMagnitude();
    if (m > 1e-6f && m <= 1) return v / std::sqrt(m);
  }
  return Vector3::Right();
}

std::vector<Vector3> ShakeKeys(Vector3 strength, float duration, int vibrato) {
  const int n = KeyCount(vibrato, duration);
  std::vector<Vector3> keys(size_t(n), Vector3::Zero());
  // Strength scales each axis separately, so an axis with strength 0 stays still. The loop stops
  // before the last key, which remains zero.
  for (int k = 0; k < n - 1; ++k) keys[size_t(k)] = Vector3::Scale(RandomDirection(), strength) * Reach(k, n);
  return keys;
}

Tween Make(Transform& transform, Property property, std::vector<Vector3> keys, Ease segment_ease, float duration) {
  auto core = std::make_shared<OffsetTween>(transform, property, std::move(keys), segment_ease);
  core->Target = &transform;
  core->Link.Add(&transform);
  // Launch takes over the pointer, so the target and link must be set before this call.
  return detail::Launch(std::move(core), duration);
}

}  // namespace

Tween PunchScale(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Make(transform, Property::LOCAL_SCALE, PunchKeys(punch, duration, vibrato, elasticity), Ease::IN_OUT_SINE,
              duration);
}
Tween PunchPosition(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Make(transform, Property::LOCAL_POSITION, PunchKeys(punch, duration, vibrato, elasticity),
              Ease::IN_OUT_SINE, duration);
}
Tween PunchRotation(Transform& transform, Vector3 punch, float duration, int vibrato, float elasticity) {
  return Make(transform, Property::LOCAL_ROTATION, PunchKeys(punch, duration, vibrato, elasticity),
              Ease::IN_OUT_SINE, duration);
}

// Shakes run straight from key to key after the first push, where punches ease in and out of each
// swing.
Tween ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato) {
  return Make(transform, Property::LOCAL_POSITION, ShakeKeys(strength, duration, vibrato), Ease::LINEAR, duration);
}
Tween ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato) {
  return Make(transform, Property::LOCAL_ROTATION, ShakeKeys(strength, duration, vibrato), Ease::LINEAR, duration);
}
Tween ShakeScale(Transform& transform, float duration, Vector3 strength, int vibrato) {
  return Make(transform, Property::LOCAL_SCALE, ShakeKeys(strength, duration, vibrato), Ease::LINEAR, duration);
}

}  // namespace engine::Tweens
