// Animation clips: keyframed tracks on the objects under an animated object, and events that call
// a method by name at a clip time. Clips are JSON assets (in bundles, files, or code), played by an
// Animator's states (animator.h).
//
//   auto clip = AnimationClip::Parse(text, "Wave");        // Result<std::shared_ptr<AnimationClip>>
//   if (!clip.Ok()) Log::Error(clip.Error());
//   AssetTable::Add<AnimationClip>("Wave", clip.Value());  // controllers and templates name it "Wave"
//
// The document:
//
//   { "length": 1.0,                 seconds; optional, the last key's time when absent
//     "loop": true,                  optional, false when absent
//     "tracks": [
//       { "path": "Spine/ArmL",      the object, by names from the animated object ("" or "." is
//                                    the animated object itself)
//         "property": "rotation",    "position", "rotation", "scale" (local), "active", or
//                                    "Component.Field" for a registered float or colour field
//         "interp": "smooth",        the keys' default: "linear" (when absent), "smooth", "step"
//         "keys": [
//           { "time": 0,   "value": [0, 0, 0] },
//           { "time": 0.5, "value": [0, 0, 45], "interp": "linear" },
//           { "time": 1,   "value": [0, 0, 0] } ] },
//       { "path": "Panel", "property": "CanvasGroup.Alpha",
//         "keys": [ { "time": 0, "value": 0 }, { "time": 0.3, "value": 1 } ] },
//       { "path": "Panel/Title", "property": "Text.Color",
//         "keys": [ { "time": 0, "value": "#FFFFFF00" }, { "time": 0.3, "value": [1, 1, 1, 1] } ] },
//       { "path": "Sign", "property": "active",
//         "keys": [ { "time": 0, "value": false }, { "time": 0.2, "value": true } ] } ],
//     "events": [ { "time": 1.0, "method": "OnJumpComplete" } ] }
//
// Values: position and scale [x, y, z]; rotation as Euler angles [x, y, z] in degrees (applied z,
// x, y) or a quaternion [x, y, z, w]; a float field a number; a colour field [r, g, b(, a)] or
// "#RRGGBB(AA)"; active true or false (always stepped).
// A key's interpolation shapes the stretch from that key to the next: "linear" (rotations turn
// along the shorter arc), "smooth" (cubic Hermite with automatic tangents that are flat at the
// first and last key and at turning points, so it never overshoots), or "step" (holds the value).
// Events call the method registered under that name (r.Method in BRANNOC_REGISTER_COMPONENT) on
// every component of the animated object, like Object::SendMessage.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/asset_table.h"
#include "engine/core/result.h"

namespace engine {

enum class TrackProperty : uint8_t { POSITION, ROTATION, SCALE, ACTIVE, FLOAT_FIELD, COLOR_FIELD };
enum class KeyInterpolation : uint8_t { LINEAR, SMOOTH, STEP };

struct AnimationTrack {
  std::string Path{};
  TrackProperty Property = TrackProperty::POSITION;
  std::string Component{};  // field tracks: the component type's registered name
  std::string Field{};      // field tracks: the field's registered name
  std::vector<float> Times{};                  // ascending
  std::vector<float> Values{};                 // Dimension() floats per key (rotations as x, y, z, w)
  std::vector<float> Tangents{};               // slopes per second, Dimension() per key
  std::vector<KeyInterpolation> Interpolation{};  // per key, for the stretch to the next key

  int Dimension() const;
  size_t KeyCount() const { return Times.size(); }
  // The value at clip time `t` (clamped to the first and last key) into `out[Dimension()]`.
  void Evaluate(float t, float* out) const;
};

struct AnimationEvent {
  float Time = 0;
  std::string Method{};
};

class AnimationClip {
 public:
  static Result<std::shared_ptr<AnimationClip>> Parse(std::string_view json_text, std::string name);
  // The clip in a file, named after the file without folder and extension.
  static Result<std::shared_ptr<AnimationClip>> LoadFile(const std::string& path);

  const std::string& Name() const { return name_; }
  float Length() const { return length_; }
  bool Loop() const { return loop_; }
  const std::vector<AnimationTrack>& Tracks() const { return tracks_; }
  // Sorted by time.
  const std::vector<AnimationEvent>& Events() const { return events_; }

 private:
  friend class AnimatorController;
  friend struct ClipReader;
  AnimationClip() = default;
  std::string name_;
  float length_ = 0;
  bool loop_ = false;
  std::vector<AnimationTrack> tracks_;
  std::vector<AnimationEvent> events_;
};

}  // namespace engine
