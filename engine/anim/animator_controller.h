// Animator controllers: the state machine an Animator runs. A JSON asset, like clips.
//
//   auto c = AnimatorController::Parse(text, "Hero");      // clips named in it: AssetTable (or
//   if (!c.Ok()) Log::Error(c.Error());                    // the bundle's resolver, tried first)
//   AssetTable::Add<AnimatorController>("Hero", c.Value()); // an Animator's "Controller": "Hero"
//
// The document:
//
//   { "parameters": [ { "name": "IDLE", "type": "int", "default": 1 },   int, float, bool, trigger
//                     { "name": "SJump1", "type": "trigger" } ],
//     "default": "Idle",                     the state entered first; the first state when absent
//     "states": [ { "name": "Idle", "clip": "HeroIdle" },               a clip by asset name,
//                 { "name": "Jump", "clip": { ...a clip document... }, "speed": 1.5 },  or inline
//                 { "name": "Wait" } ],                                 or none (an empty state)
//     "transitions": [
//       { "from": "Idle", "to": "Jump", "conditions": [ { "param": "SJump1" } ], "duration": 0.1 },
//       { "from": "Jump", "to": "Idle", "exit_time": 1.0, "duration": 0.15,
//         "conditions": [ { "param": "IDLE", "op": "==", "value": 1 } ] },
//       { "from": "any", "to": "Win", "conditions": [ { "param": "Win1" } ] } ] }
//
// Conditions: a trigger is named alone; a bool takes "value" (true when absent); an int compares
// with "op" "==", "!=", ">" or "<"; a float with ">" or "<". All conditions of a transition must
// hold. "exit_time" (normalised time of the source state, 1 = the end of its clip) makes the
// transition wait for it: from then on for a clip that plays once, and at that point of every
// pass when below 1 on a looping clip. "duration" is the cross-fade in seconds (0 when absent);
// "offset" the normalised time the destination starts at. Transitions from "any" state are looked
// at first and never lead back into the state playing unless "can_transition_to_self" is true.
// A transition needs a condition or an exit time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/asset_table.h"
#include "engine/core/result.h"

namespace engine {

enum class AnimatorParameterType : uint8_t { FLOAT, INT, BOOL, TRIGGER };

struct AnimatorParameter {
  std::string Name{};
  AnimatorParameterType Type = AnimatorParameterType::FLOAT;
  float DefaultFloat = 0;
  int DefaultInt = 0;
  bool DefaultBool = false;
};

enum class ConditionMode : uint8_t { IF, IF_NOT, GREATER, LESS, EQUALS, NOT_EQUAL };

struct AnimatorCondition {
  int Parameter = 0;  // index into Parameters()
  ConditionMode Mode = ConditionMode::IF;
  float Threshold = 0;
};

struct AnimatorState {
  std::string Name{};
  std::shared_ptr<AnimationClip> Clip{};  // may be empty
  float Speed = 1;
};

struct AnimatorTransition {
  int From = -1;  // state index; -1 for any state
  int To = 0;
  std::vector<AnimatorCondition> Conditions{};
  bool HasExitTime = false;
  float ExitTime = 1;
  float Duration = 0;  // seconds
  float Offset = 0;    // normalised start time of the destination
  bool CanTransitionToSelf = false;
};

class AnimatorController {
 public:
  static Result<std::shared_ptr<AnimatorController>> Parse(std::string_view json_text, std::string name,
                                                           AssetTable::Resolver local_assets = nullptr);
  // The controller in a file, named after the file without folder and extension.
  static Result<std::shared_ptr<AnimatorController>> LoadFile(const std::string& path,
                                                              AssetTable::Resolver local_assets = nullptr);

  const std::string& Name() const { return name_; }
  const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
  const std::vector<AnimatorState>& States() const { return states_; }
  // In the order they are looked at: from any state first, then the rest, each in document order.
  const std::vector<AnimatorTransition>& Transitions() const { return transitions_; }
  int DefaultState() const { return default_state_; }
  int FindState(std::string_view name) const;      // -1 when none
  int FindParameter(std::string_view name) const;  // -1 when none

 private:
  AnimatorController() = default;
  std::string name_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
  int default_state_ = 0;
};

}  // namespace engine
