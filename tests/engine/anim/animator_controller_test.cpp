/*
 * Checks how animator controllers are read from JSON. One test follows a full document into
 * parameters, states and transitions, where names have become indices and conditions have become
 * modes; another checks where a clip given by name is looked up. The last runs broken documents
 * through the parser and compares the exact error texts.
 */
#include "engine/anim/animator_controller.h"

#include <gtest/gtest.h>

#include "engine/core/asset_table.h"

namespace engine {
namespace {

// A fragment without outer braces, to be spliced into a document by the doc helper below. Idle and
// Jump exist so that a transition has valid ends.
constexpr const char* kStates = R"("states": [{"name": "Idle"}, {"name": "Jump"}])";

TEST(AnimatorController, ReadsParametersStatesAndTransitions) {
  // The "any" transition is written last on purpose, to show that the parser moves it to the
  // front.
  auto r = AnimatorController::Parse(R"({
    "parameters": [{"name": "IDLE", "type": "int", "default": 1}, {"name": "Fly", "type": "trigger"},
                   {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Ground", "type": "bool", "default": true}],
    "default": "Jump",
    "states": [{"name": "Idle", "clip": {"loop": true, "tracks": []}}, {"name": "Jump", "speed": 2}],
    "transitions": [
      {"from": "Idle", "to": "Jump", "conditions": [{"param": "Fly"}, {"param": "Ground", "value": false}], "duration": 0.1},
      {"from": "Jump", "to": "Idle", "exit_time": 0.9, "offset": 0.25, "conditions": [{"param": "IDLE", "op": "!=", "value": 3}]},
      {"from": "any", "to": "Idle", "conditions": [{"param": "Speed", "op": "<", "value": -1}], "can_transition_to_self": true}
    ]})", "Hero");
  ASSERT_TRUE(r.Ok()) << r.Error();
  const AnimatorController& c = *r.Value();
  EXPECT_EQ(c.Name(), "Hero");
  ASSERT_EQ(c.Parameters().size(), 4u);
  EXPECT_EQ(c.Parameters()[0].DefaultInt, 1);
  EXPECT_FLOAT_EQ(c.Parameters()[2].DefaultFloat, 0.5f);
  EXPECT_TRUE(c.Parameters()[3].DefaultBool);
  // "default" names the second state, so the result is index 1 and can't be mistaken for a
  // fallback to the first.
  EXPECT_EQ(c.DefaultState(), 1);
  ASSERT_TRUE(c.States()[0].Clip);
  // A clip written inside a state has no name of its own and takes the state's.
  EXPECT_EQ(c.States()[0].Clip->Name(), "Idle");
  EXPECT_TRUE(c.States()[0].Clip->Loop());
  EXPECT_FLOAT_EQ(c.States()[1].Speed, 2.0f);
  ASSERT_EQ(c.Transitions().size(), 3u);
  // Any-state transitions come first.
  EXPECT_EQ(c.Transitions()[0].From, -1);
  EXPECT_TRUE(c.Transitions()[0].CanTransitionToSelf);
  EXPECT_EQ(c.Transitions()[0].Conditions[0].Mode, ConditionMode::LESS);
  // Written first but found at index 1, since the any-state transition went ahead of it. The other
  // two keep their written order.
  const AnimatorTransition& fly = c.Transitions()[1];
  EXPECT_EQ(fly.From, 0);
  EXPECT_EQ(fly.To, 1);
  EXPECT_FALSE(fly.HasExitTime);
  EXPECT_FLOAT_EQ(fly.Duration, 0.1f);
  ASSERT_EQ(fly.Conditions.size(), 2u);
  // On a bool parameter, "value": false becomes the mode IF_NOT.
  EXPECT_EQ(fly.Conditions[1].Mode, ConditionMode::IF_NOT);
  const AnimatorTransition& back = c.Transitions()[2];
  EXPECT_TRUE(back.HasExitTime);
  EXPECT_FLOAT_EQ(back.ExitTime, 0.9f);
  EXPECT_FLOAT_EQ(back.Offset, 0.25f);
  EXPECT_EQ(back.Conditions[0].Mode, ConditionMode::NOT_EQUAL);
  // The parameter is an int, yet its comparison value is kept as a float.
  EXPECT_FLOAT_EQ(back.Conditions[0].Threshold, 3.0f);
}

TEST(AnimatorController, FindsNamedClipsInTheBundleFirstThenTheAssetTable) {
  auto shared = AnimationClip::Parse(R"({"length": 1})", "Shared");
  auto local = AnimationClip::Parse(R"({"length": 2})", "Wave");
  ASSERT_TRUE(shared.Ok() && local.Ok());
  AssetTable::Add<AnimationClip>("Shared", shared.Value());
  // "Wave" goes into the table with the wrong clip deliberately. If the table were asked before
  // the resolver, state B would get the shared clip and the pointer comparison below would fail.
  AssetTable::Add<AnimationClip>("Wave", shared.Value());
  // Stands in for a bundle that holds just "Wave". Null means not found here, which sends the
  // lookup for "Shared" on to the asset table.
  auto resolver = [&](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
    if (type == typeid(AnimationClip) && name == "Wave") return local.Value();
    return nullptr;
  };
  auto r = AnimatorController::Parse(R"({"states": [{"name": "A", "clip": "Shared"}, {"name": "B", "clip": "Wave"}]})", "C", resolver);
  ASSERT_TRUE(r.Ok()) << r.Error();
  EXPECT_EQ(r.Value()->States()[0].Clip, shared.Value());
  EXPECT_EQ(r.Value()->States()[1].Clip, local.Value());
  // The table is reached through static calls and is not owned by this test, so its entries are
  // taken out again to keep them from later tests.
  AssetTable::Remove<AnimationClip>("Shared");
  AssetTable::Remove<AnimationClip>("Wave");
}

TEST(AnimatorController, RejectsBrokenDocuments) {
  // Wraps parameter and transition fragments around the two shared states, so a case spells out
  // little more than the part that is wrong.
  auto doc = [](const std::string& params, const std::string& transitions) {
    return "{\"parameters\": [" + params + "], " + kStates + ", \"transitions\": [" + transitions + "]}";
  };
  const std::string trig = R"({"name": "T", "type": "trigger"})";
  const std::string num = R"({"name": "N", "type": "int"})";
  // The text is a std::string because doc returns temporaries; a const char* into one would dangle
  // by the time the loop runs. Every other part of a document has to be valid, or a different
  // error could come first: the negative "duration" case has an "exit_time" so that it isn't
  // refused for lacking a condition.
  struct Case {
    std::string json;
    const char* error;
  } cases[] = {
      {"{}", "C: no \"states\""},
      {R"({"states": [{"name": "A"}, {"name": "A"}]})", "C: state \"A\" is declared twice"},
      {R"({"states": [{"name": "A", "clip": "Nowhere"}]})", "C: state \"A\": clip \"Nowhere\" not found"},
      {R"({"states": [{"name": "A", "clip": {"tracks": [{"property": "scale"}]}}]})", "C: state \"A\": track 0 has no keys"},
      {R"({"states": [{"name": "A"}], "default": "B"})", "C: the default state \"B\" is not a state"},
      {doc(R"({"name": "X", "type": "string"})", ""), "C: parameter \"X\": the type is int, float, bool or trigger, not \"string\""},
      {doc(trig, R"({"from": "Idle", "to": "Fall", "conditions": [{"param": "T"}]})"), "C: transition 0: no state \"Fall\""},
      {doc(trig, R"({"from": "Idle", "to": "Jump", "conditions": [{"param": "Q"}]})"), "C: transition 0: no parameter \"Q\""},
      {doc(trig, R"({"from": "Idle", "to": "Jump", "conditions": [{"param": "T", "op": "=="}]})"),
       "C: transition 0: trigger \"T\" takes no \"op\" or \"value\""},
      {doc(num, R"({"from": "Idle", "to": "Jump", "conditions": [{"param": "N", "op": ">=", "value": 1}]})"),
       "C: transition 0: \"N\" compares with \"==\", \"!=\", \">\" or \"<\""},
      {doc(num, R"({"from": "Idle", "to": "Jump", "conditions": [{"param": "N", "op": "==", "value": 1.5}]})"),
       "C: transition 0: \"N\" needs a whole number \"value\""},
      {doc(trig, R"({"from": "Idle", "to": "Jump"})"), "C: transition 0 needs a condition or an exit time"},
      {doc(trig, R"({"from": "Idle", "to": "Jump", "exit_time": 1, "duration": -1})"), "C: transition 0: \"duration\" is a number of seconds"},
  };
  for (const Case& c : cases) {
    auto r = AnimatorController::Parse(c.json, "C");
    ASSERT_FALSE(r.Ok()) << c.json;
    // Whole texts are compared, including the "C: " prefix from the name passed to Parse. An error
    // inside a nested clip carries its state's name in front, as in the "track 0 has no keys"
    // case.
    EXPECT_EQ(r.Error(), c.error);
  }
}

}  // namespace
}  // namespace engine
