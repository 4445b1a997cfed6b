/*
 * Turns the JSON text of a clip into keyed tracks and events, and samples a track at a given time.
 * LoadFile reads a file and passes its text to Parse, which passes the parsed document to
 * ClipReader::Read; a failure on the way comes back as a Result whose text names the place. Read
 * settles what sampling relies on: keys sorted by time, neighbouring rotations on one hemisphere,
 * tangents worked out, events inside the clip's length. Evaluate trusts that work and only finds
 * the stretch and blends its two keys.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/anim/clip_reader.h"
#include "engine/core/file_util.h"
#include "engine/core/math.h"
#include "engine/scene/field_codec.h"

namespace engine {

// This is also the stride of Values and Tangents: key i of a position track starts at float i * 3,
// that of a colour track at i * 4. Reader, tangents and sampling must agree on it, so a new
// property needs its case here first.
int AnimationTrack::Dimension() const {
  switch (Property) {
    case TrackProperty::POSITION:
    case TrackProperty::SCALE: return 3;
    case TrackProperty::ROTATION:
    case TrackProperty::COLOR_FIELD: return 4;
    case TrackProperty::ACTIVE:
    case TrackProperty::FLOAT_FIELD: return 1;
  }
  return 1;
}

// With no keys `out` is left untouched. Otherwise Values, Tangents and Interpolation must run
// parallel to Times, since the pointers below are computed from the key index without a bounds
// check.
void AnimationTrack::Evaluate(float t, float* out) const {
  const int d = Dimension();
  const size_t n = Times.size();
  if (n == 0) return;
  // Taking the single key and both ends here guarantees that the code below has a key on each side
  // of t.
  if (t <= Times[0] || n == 1) {
    std::copy_n(Values.data(), d, out);
    return;
  }
  if (t >= Times[n - 1]) {
    std::copy_n(Values.data() + (n - 1) * size_t(d), d, out);
    return;
  }
  // The stretch [i, i + 1] holding t.
  size_t i = size_t(std::upper_bound(Times.begin(), Times.end(), t) - Times.begin()) - 1;
  // upper_bound finds the first key after t, so i is the last key at or before it. Times 0, 1, 1,
  // 2 with t = 1 give index 3 and so i = 2: of two keys at the same time the later one counts, and
  // the value jumps there.
  const float* a = Values.data() + i * size_t(d);
  const float* b = a + d;
  const float t0 = Times[i], t1 = Times[i + 1];
  const float span = t1 - t0;
  // The share of the stretch already passed: between keys at 2 and 4 seconds, t = 2.5 gives 0.25.
  const float u = span > 0 ? (t - t0) / span : 1.0f;
  switch (Interpolation[i]) {
    case KeyInterpolation::STEP:
      std::copy_n(a, d, out);
      return;
    case KeyInterpolation::LINEAR:
      if (Property == TrackProperty::ROTATION) {
        Quaternion q = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, u);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      } else {
        for (int k = 0; k < d; ++k) out[k] = a[k] + (b[k] - a[k]) * u;
      }
      return;
    case KeyInterpolation::SMOOTH: {
      const float u2 = u * u, u3 = u2 * u;
      // Tangents are slopes per second while u runs from 0 to 1, so each is multiplied by span
      // below. At u = 0 only h00 is 1 and at u = 1 only h01 is, so the curve meets both keys
      // exactly.
      const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      const float* ma = Tangents.data() + i * size_t(d);
      const float* mb = ma + d;
      for (int k = 0; k < d; ++k) out[k] = h00 * a[k] + h10 * span * ma[k] + h01 * b[k] + h11 * span * mb[k];
      if (Property == TrackProperty::ROTATION) {
        // Hermite on the components of neighbouring keys on one hemisphere, back on the unit sphere.
        Quaternion q = Quaternion{out[0], out[1], out[2], out[3]}.Normalized();
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      }
      return;
    }
  }
}

namespace {

using nlohmann::json;

// Keeps error messages short: a value of more than 40 characters is cut to 37 and three dots.
std::string Describe(const json& j) {
  std::string s = j.dump();
  return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

// On failure `out` keeps its value; the callers turn a false into an error of their own.
bool ReadInterp(const json& j, KeyInterpolation& out) {
  if (!j.is_string()) return false;
  const std::string s = j.get<std::string>();
  if (s == "linear") out = KeyInterpolation::LINEAR;
  else if (s == "smooth") out = KeyInterpolation::SMOOTH;
  else if (s == "step") out = KeyInterpolation::STEP;
  else return false;
  return true;
}

// Automatic tangents: the slope through both neighbours, flat at the ends and at turning points,
// and limited so a stretch between two keys never leaves their range (Fritsch-Carlson).
void ComputeTangents(AnimationTrack& t) {
  const int d = t.Dimension();
  const size_t n = t.Times.size();
  // Zero means flat. The first and last key, keys that share their time with a neighbour, and
  // turning points are skipped below and keep this value.
  t.Tangents.assign(n * size_t(d), 0.0f);
  for (size_t i = 1; i + 1 < n; ++i) {
    float dt0 = t.Times[i] - t.Times[i - 1], dt1 = t.Times[i + 1] - t.Times[i];
    if (dt0 <= 0 || dt1 <= 0) continue;
    for (int k = 0; k < d; ++k) {
      float p0 = t.Values[(i - 1) * d + k], p1 = t.Values[i * d + k], p2 = t.Values[(i + 1) * d + k];
      float s0 = (p1 - p0) / dt0, s1 = (p2 - p1) / dt1;
      // Slopes of opposite sign, or a flat side, mark a turning point or a plateau; any other
      // tangent would carry the curve past the key.
      if (s0 * s1 <= 0) continue;
      float m = (p2 - p0) / (dt0 + dt1);
      // For values 0, 1, 10 at seconds 0, 1, 2 the slopes are 1 and 9, so m is 5 and the limit 3 *
      // 1 = 3: the tangent becomes 3. For 0, 1, 4 it stays at m = 2.
      float limit = 3.0f * std::min(std::fabs(s0), std::fabs(s1));
      t.Tangents[i * d + k] = std::clamp(m, -limit, limit);
    }
  }
}

}  // namespace

// Returns at the first problem, so a caller gets either a complete clip or an error, never a clip
// with some tracks left out.
Result<std::shared_ptr<AnimationClip>> ClipReader::Read(const json& j, std::string name, const std::string& where) {
  using R = Result<std::shared_ptr<AnimationClip>>;
  auto fail = [&](const std::string& what) { return R::Failure(where + ": " + what); };
  if (!j.is_object()) return fail("a clip is a JSON object");
  // The constructor is private and open to this friend only, which rules out std::make_shared.
  std::shared_ptr<AnimationClip> clip(new AnimationClip());
  clip->name_ = std::move(name);
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return fail("\"loop\" is true or false");
    clip->loop_ = j["loop"].get<bool>();
  }
  float last_key = 0;
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) return fail("\"tracks\" is a list");
    for (size_t ti = 0; ti < j["tracks"].size(); ++ti) {
      const json& tj = j["tracks"][ti];
      const std::string at = "track " + std::to_string(ti);
      if (!tj.is_object()) return fail(at + " is not an object");
      AnimationTrack track;
      if (tj.contains("path")) {
        if (!tj["path"].is_string()) return fail(at + ": \"path\" is a text");
        track.Path = tj["path"].get<std::string>();
        // Both spellings of the animated object itself become the empty path, the one form that
        // later code has to handle.
        if (track.Path == ".") track.Path.clear();
      }
      if (!tj.contains("property") || !tj["property"].is_string()) return fail(at + " has no \"property\"");
      const std::string prop = tj["property"].get<std::string>();
      bool field = false;
      if (prop == "position") track.Property = TrackProperty::POSITION;
      else if (prop == "rotation") track.Property = TrackProperty::ROTATION;
      else if (prop == "scale") track.Property = TrackProperty::SCALE;
      else if (prop == "active") track.Property = TrackProperty::ACTIVE;
      else if (auto dot = prop.find('.'); dot != std::string::npos && dot > 0 && dot + 1 < prop.size()) {
        // Splits at the first dot: "CanvasGroup.Alpha" gives component "CanvasGroup" and field
        // "Alpha". A dot at either end fails the test above and is reported as an unknown
        // property.
        field = true;
        track.Component = prop.substr(0, dot);
        track.Field = prop.substr(dot + 1);
      } else {
        return fail(at + ": unknown property \"" + prop + "\" (position, rotation, scale, active or Component.Field)");
      }
      KeyInterpolation track_interp = KeyInterpolation::LINEAR;
      if (tj.contains("interp") && !ReadInterp(tj["interp"], track_interp))
        return fail(at + ": \"interp\" is linear, smooth or step");
      if (!tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].empty()) return fail(at + " has no keys");
      const json& keys = tj["keys"];
      if (field) {
        // The first key's value tells a float field from a colour field.
        const json& v = keys[0].is_object() && keys[0].contains("value") ? keys[0]["value"] : json();
        // A first key without a value counts as a colour here; the key loop then rejects it with
        // its own message. Whether the component really has such a field is checked only when an
        // Animator binds the clip.
        track.Property = v.is_number() ? TrackProperty::FLOAT_FIELD : TrackProperty::COLOR_FIELD;
      }
      // Must come after the field's kind is settled, since it gives 1 for a float and 4 for a
      // colour.
      const int d = track.Dimension();
      struct Key {
        float time;
        float v[4];
        KeyInterpolation interp;
      };
      std::vector<Key> parsed;
      for (size_t ki = 0; ki < keys.size(); ++ki) {
        const json& kj = keys[ki];
        const std::string kat = at + " key " + std::to_string(ki);
        if (!kj.is_object() || !kj.contains("time") || !kj["time"].is_number() || !kj.contains("value"))
          return fail(kat + " needs \"time\" and \"value\"");
        Key k{kj["time"].get<float>(), {0, 0, 0, 0}, track_interp};
        if (!std::isfinite(k.time) || k.time < 0) return fail(kat + ": the time is a number of seconds from 0");
        if (kj.contains("interp") && !ReadInterp(kj["interp"], k.interp)) return fail(kat + ": \"interp\" is linear, smooth or step");
        const json& v = kj["value"];
        size_t count = 0;
        bool ok = true;
        switch (track.Property) {
          case TrackProperty::POSITION:
          case TrackProperty::SCALE: ok = detail::ReadFloats(v, k.v, 3, 3, nullptr); break;
          // Three numbers are Euler angles and four a quaternion; the quaternion is normalized
          // because the document may hold one of any length.
          case TrackProperty::ROTATION: {
            ok = detail::ReadFloats(v, k.v, 3, 4, &count);
            if (ok) {
              Quaternion q = count == 3 ? Quaternion::Euler(k.v[0], k.v[1], k.v[2])
                                        : Quaternion{k.v[0], k.v[1], k.v[2], k.v[3]}.Normalized();
              k.v[0] = q.x, k.v[1] = q.y, k.v[2] = q.z, k.v[3] = q.w;
            }
            break;
          }
          case TrackProperty::ACTIVE:
            ok = v.is_boolean();
            if (ok) k.v[0] = v.get<bool>() ? 1.0f : 0.0f;
            // Overrides the track's and the key's "interp", as there is nothing between on and
            // off.
            k.interp = KeyInterpolation::STEP;
            break;
          case TrackProperty::FLOAT_FIELD:
            ok = v.is_number();
            if (ok) k.v[0] = v.get<float>();
            break;
          case TrackProperty::COLOR_FIELD: {
            Color c;
            if (v.is_string()) {
              ok = detail::ParseHexColor(v.get<std::string>(), c);
            } else {
              float f[4] = {0, 0, 0, 1};
              ok = detail::ReadFloats(v, f, 3, 4, &count);
              c = {f[0], f[1], f[2], count == 4 ? f[3] : 1.0f};
            }
            k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
            break;
          }
        }
        if (!ok) return fail(kat + ": unusable value " + Describe(v) + " for \"" + prop + "\"");
        parsed.push_back(k);
      }
      // The sort is stable so that keys with equal times keep the document's order, which decides
      // the value before and after a jump.
      std::stable_sort(parsed.begin(), parsed.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
      for (size_t i = 0; i < parsed.size(); ++i) {
        Key& k = parsed[i];
        if (track.Property == TrackProperty::ROTATION && i > 0) {
          // Neighbouring keys on one hemisphere: interpolation then takes the shorter arc.
          const Key& prev = parsed[i - 1];
          // q and -q are the same rotation. The previous key has already been flipped if needed,
          // so the choice carries on along the track. This must happen before ComputeTangents,
          // which takes slopes between the raw components.
          float dot = prev.v[0] * k.v[0] + prev.v[1] * k.v[1] + prev.v[2] * k.v[2] + prev.v[3] * k.v[3];
          if (dot < 0)
            for (float& x : k.v) x = -x;
        }
        track.Times.push_back(k.time);
        track.Values.insert(track.Values.end(), k.v, k.v + d);
        track.Interpolation.push_back(k.interp);
      }
      ComputeTangents(track);
      last_key = std::max(last_key, track.Times.back());
      clip->tracks_.push_back(std::move(track));
    }
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) return fail("\"events\" is a list");
    for (size_t ei = 0; ei < j["events"].size(); ++ei) {
      const json& ej = j["events"][ei];
      if (!ej.is_object() || !ej.contains("time") || !ej["time"].is_number() || !ej.contains("method") ||
          !ej["method"].is_string() || ej["method"].get<std::string>().empty())
        return fail("event " + std::to_string(ei) + " needs \"time\" and \"method\"");
      AnimationEvent e{ej["time"].get<float>(), ej["method"].get<std::string>()};
      if (!std::isfinite(e.Time) || e.Time < 0) return fail("event " + std::to_string(ei) + ": the time is a number of seconds from 0");
      clip->events_.push_back(std::move(e));
    }
    // Events at the same time stay in document order.
    std::stable_sort(clip->events_.begin(), clip->events_.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.Time < b.Time; });
  }
  // Without "length" the clip ends at the latest key of its tracks, or at 0 if it has none. A
  // given length may differ: with the last key at 0.8 and a length of 1, the final value holds for
  // 0.2 seconds; keys past the length are not reached.
  clip->length_ = last_key;
  if (j.contains("length")) {
    if (!j["length"].is_number() || !std::isfinite(j["length"].get<float>()) || j["length"].get<float>() < 0)
      return fail("\"length\" is a number of seconds");
    clip->length_ = j["length"].get<float>();
  }
  // An event past the end would never be reached: it fires at the end.
  for (AnimationEvent& e : clip->events_) e.Time = std::min(e.Time, clip->length_);
  return clip;
}

Result<std::shared_ptr<AnimationClip>> AnimationClip::Parse(std::string_view json_text, std::string name) {
  // The last argument turns exceptions off, so malformed text gives a discarded value, tested
  // next.
  json j = json::parse(json_text, nullptr, false);
  if (j.is_discarded()) return Result<std::shared_ptr<AnimationClip>>::Failure(name + ": not a JSON document");
  // A separate copy, because `name` is moved away in the call that also needs it for messages.
  std::string where = name;
  return ClipReader::Read(j, std::move(name), where);
}

Result<std::shared_ptr<AnimationClip>> AnimationClip::LoadFile(const std::string& path) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return Result<std::shared_ptr<AnimationClip>>::Failure("Animation clip file " + path + " cannot be read");
  auto r = Parse(*text, std::filesystem::path(path).stem().string());
  // Puts the path before the clip's name: "anims/Wave.json: Wave: track 0 has no keys".
  if (!r.Ok()) return Result<std::shared_ptr<AnimationClip>>::Failure(path + ": " + r.Error());
  return r;
}

}  // namespace engine
