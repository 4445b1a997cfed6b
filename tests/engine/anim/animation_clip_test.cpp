/*
 * Checks animation clips from JSON text to sampled values. Each test parses a small document, most
 * through Clip, then looks at the resulting tracks and events or samples a track at chosen times
 * with At and RotationAt. The sampling tests cover linear, smooth and step keys and rotations; the
 * last test feeds broken documents to the parser and compares its error texts in full.
 */
#include "engine/anim/animation_clip.h"

#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace engine {
namespace {

// Parses under the fixed name "Test". A failure is recorded with the parser's message and gives
// null, so callers assert the pointer before using it. EXPECT is needed here because a fatal
// ASSERT can't be used in a function that returns a value.
std::shared_ptr<AnimationClip> Clip(const std::string& json) {
  auto r = AnimationClip::Parse(json, "Test");
  EXPECT_TRUE(r.Ok()) << r.Error();
  return r.Ok() ? r.Value() : nullptr;
}

float At(const AnimationTrack& t, float time, int k = 0) {
  // Room for the widest value, four components. Zeroed first, so a component the track does not
  // write reads as 0.
  float v[4] = {};
  t.Evaluate(time, v);
  return v[k];
}

// Takes the four sampled components in the order Evaluate writes them; meant for rotation tracks.
Quaternion RotationAt(const AnimationTrack& t, float time) {
  float v[4] = {};
  t.Evaluate(time, v);
  return {v[0], v[1], v[2], v[3]};
}

TEST(AnimationClip, ParsesTracksEventsAndLength) {
  // The document is untidy on purpose: the position keys and the events are out of order, one
  // track has no "path", and one event lies far beyond the last key.
  auto clip = Clip(R"({
    "loop": true,
    "tracks": [
      {"path": "Body", "property": "position", "keys": [{"time": 0.8, "value": [0, 2, 0]}, {"time": 0, "value": [0, 0, 0]}]},
      {"path": ".", "property": "Fader.Alpha", "keys": [{"time": 0, "value": 0.5}]},
      {"property": "Fader.Tint", "keys": [{"time": 0, "value": "#FF000080"}]},
      {"path": "Sign", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 0.4, "value": true}]}
    ],
    "events": [{"time": 0.5, "method": "Late"}, {"time": 0.1, "method": "Early"}, {"time": 9, "method": "Past"}]
  })");
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->Loop());
  EXPECT_FLOAT_EQ(clip->Length(), 0.8f);  // the last key's time
  ASSERT_EQ(clip->Tracks().size(), 4u);
  const auto& pos = clip->Tracks()[0];
  EXPECT_EQ(pos.Path, "Body");
  EXPECT_EQ(pos.Times, (std::vector<float>{0, 0.8f}));  // keys sorted by time
  // The written path "." is stored as an empty string.
  EXPECT_EQ(clip->Tracks()[1].Path, "");
  // "Fader.Alpha" is split at the dot into component and field. The property has no type of its
  // own in the document: a number as key value makes a float field, a "#" string a colour field.
  EXPECT_EQ(clip->Tracks()[1].Property, TrackProperty::FLOAT_FIELD);
  EXPECT_EQ(clip->Tracks()[1].Component, "Fader");
  EXPECT_EQ(clip->Tracks()[1].Field, "Alpha");
  EXPECT_EQ(clip->Tracks()[2].Property, TrackProperty::COLOR_FIELD);
  // Component 3 is alpha, the last pair of hex digits: 0x80 is 128, so about 0.502.
  EXPECT_NEAR(At(clip->Tracks()[2], 0, 3), 128 / 255.0f, 1e-6f);
  // The active flag steps: false until its next key.
  EXPECT_EQ(At(clip->Tracks()[3], 0.39f), 0.0f);
  EXPECT_EQ(At(clip->Tracks()[3], 0.4f), 1.0f);
  // The event at 9 is kept, not dropped, so three remain; they are sorted by time although "Late"
  // was written first.
  ASSERT_EQ(clip->Events().size(), 3u);
  EXPECT_EQ(clip->Events()[0].Method, "Early");
  EXPECT_EQ(clip->Events()[1].Method, "Late");
  EXPECT_FLOAT_EQ(clip->Events()[2].Time, 0.8f);  // past the end: at the end
}

TEST(AnimationClip, ExplicitLengthWins) {
  // The last key is at 0.5, so a length of 2 can come from nowhere but the "length" entry.
  auto clip = Clip(R"({"length": 2, "tracks": [{"property": "scale", "keys": [{"time": 0.5, "value": [1, 1, 1]}]}]})");
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->Length(), 2.0f);
}

TEST(AnimationClip, InterpolatesLinearSmoothAndStep) {
  // "interp" appears at two levels: on a track for its keys, and on a single key in the third
  // track. The fourth track rises by 10 and then by 1, a sharp bend where a careless smooth curve
  // would overshoot.
  auto clip = Clip(R"({"tracks": [
    {"property": "Fader.Alpha", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
    {"property": "Fader.Alpha", "interp": "smooth", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
    {"property": "Fader.Alpha", "keys": [{"time": 0, "value": 0, "interp": "step"}, {"time": 1, "value": 1}]},
    {"property": "Fader.Alpha", "interp": "smooth", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 10}, {"time": 2, "value": 11}]}
  ]})");
  ASSERT_TRUE(clip);
  const auto& t = clip->Tracks();
  EXPECT_FLOAT_EQ(At(t[0], 0.25f), 0.25f);
  EXPECT_FLOAT_EQ(At(t[0], -1.0f), 0.0f);  // clamped before the first key
  EXPECT_FLOAT_EQ(At(t[0], 5.0f), 1.0f);   // and after the last
  // Two smooth keys ease in and out: 3u^2 - 2u^3.
  EXPECT_NEAR(At(t[1], 0.25f), 0.15625f, 1e-6f);
  // Halfway gives 0.75 - 0.25 = 0.5, the same as linear; the sample at 0.25, 0.1875 - 0.03125 =
  // 0.15625, is the one that tells the two apart.
  EXPECT_NEAR(At(t[1], 0.5f), 0.5f, 1e-6f);
  // A step key holds its value right up to the next key, and the new value applies at that key's
  // own time.
  EXPECT_FLOAT_EQ(At(t[2], 0.99f), 0.0f);
  EXPECT_FLOAT_EQ(At(t[2], 1.0f), 1.0f);
  // Rising keys with a steep then a shallow stretch: never beyond the keys' range.
  for (float x = 0; x <= 2.0f; x += 0.01f) {
    float v = At(t[3], x);
    EXPECT_GE(v, -1e-4f) << x;
    EXPECT_LE(v, 11.0f + 1e-4f) << x;
    // In the second stretch the value must also stay at or above the middle key's 10, so a dip
    // after the bend fails too. The 1e-4 margins allow for float rounding.
    if (x >= 1.0f) {
      EXPECT_GE(v, 10.0f - 1e-4f) << x;
    }
  }
}

TEST(AnimationClip, RotationsTurnAsRotations) {
  // Three numbers are Euler angles in degrees, four a quaternion. 0.7071068 is the sine and cosine
  // of 45 degrees, half of the 90-degree turn about Y, so the first two tracks should match.
  auto clip = Clip(R"({"tracks": [
    {"property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
    {"property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0, 1]}, {"time": 1, "value": [0, 0.7071068, 0, 0.7071068]}]},
    {"property": "rotation", "keys": [{"time": 0, "value": [0, 170, 0]}, {"time": 1, "value": [0, -170, 0]}]},
    {"property": "rotation", "interp": "smooth", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}
  ]})");
  ASSERT_TRUE(clip);
  const auto& t = clip->Tracks();
  EXPECT_TRUE(Quaternion::Approximately(RotationAt(t[0], 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(Quaternion::Approximately(RotationAt(t[0], 0.25f), Quaternion::Euler(0, 22.5f, 0)));
  // Euler keys and quaternion keys describe the same turn.
  EXPECT_TRUE(Quaternion::Approximately(RotationAt(t[1], 0.5f), RotationAt(t[0], 0.5f)));
  // From 170 to -170 degrees: 20 degrees through 180, not 340 back through 0.
  EXPECT_TRUE(Quaternion::Approximately(RotationAt(t[2], 0.5f), Quaternion::Euler(0, 180, 0), 0.05f));
  // Smooth keys ease the turn: a quarter of the time covers less than a quarter of the angle.
  EXPECT_TRUE(Quaternion::Approximately(RotationAt(t[3], 0.5f), Quaternion::Euler(0, 45, 0), 0.05f));
  // An even turn would be at 22.5 degrees here. Eased by 3u^2 - 2u^3 it is near 0.156 * 90 = 14,
  // so a bound of 20 separates the two.
  EXPECT_LT(Quaternion::Angle(RotationAt(t[3], 0.25f), Quaternion::Identity()), 20.0f);
  EXPECT_NEAR(Quaternion::Angle(RotationAt(t[3], 1.0f), Quaternion::Identity()), 90.0f, 0.05f);
}

TEST(AnimationClip, RejectsBrokenDocumentsWithTheirPlace) {
  // Pairs a document with the whole message expected for it. Messages open with the name given to
  // Parse, and tracks, keys and events are counted from 0, so rewording a message in the parser
  // means changing it here as well.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"{", "Test: not a JSON document"},
      {"[]", "Test: a clip is a JSON object"},
      {R"({"tracks": [{"property": "spin", "keys": [{"time": 0, "value": 1}]}]})",
       "Test: track 0: unknown property \"spin\" (position, rotation, scale, active or Component.Field)"},
      {R"({"tracks": [{"property": "position", "keys": []}]})", "Test: track 0 has no keys"},
      {R"({"tracks": [{"property": "position", "keys": [{"time": 0, "value": [1, 2]}]}]})",
       "Test: track 0 key 0: unusable value [1,2] for \"position\""},
      {R"({"tracks": [{"property": "active", "keys": [{"time": 0, "value": 1}]}]})",
       "Test: track 0 key 0: unusable value 1 for \"active\""},
      {R"({"tracks": [{"property": "scale", "keys": [{"time": -1, "value": [1, 1, 1]}]}]})",
       "Test: track 0 key 0: the time is a number of seconds from 0"},
      {R"({"tracks": [{"property": "scale", "interp": "cubic", "keys": [{"time": 0, "value": [1, 1, 1]}]}]})",
       "Test: track 0: \"interp\" is linear, smooth or step"},
      {R"({"events": [{"time": 1}]})", "Test: event 0 needs \"time\" and \"method\""},
      {R"({"length": "long"})", "Test: \"length\" is a number of seconds"},
  };
  for (const Case& c : cases) {
    auto r = AnimationClip::Parse(c.json, "Test");
    // Stops at the first document that parses by mistake, printing it, so Error() is read from
    // failed results alone.
    ASSERT_FALSE(r.Ok()) << c.json;
    EXPECT_EQ(r.Error(), c.error);
  }
}

}  // namespace
}  // namespace engine
