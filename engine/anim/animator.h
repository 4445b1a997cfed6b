// The Animator component: runs an AnimatorController (animator_controller.h) on its object and the
// objects below it, once per frame after Update (and routines, delayed calls and tweens), in scaled
// time, so slow motion slows it.
//
//   auto* anim = hero->AddComponent<Animator>();
//   anim->Controller = AssetTable::Find<AnimatorController>("Hero");   // or a template field
//   anim->SetTrigger("SJump1");         // held until a transition that needs it fires
//   anim->SetInteger("IDLE", 1);
//   if (anim->GetCurrentStateInfo().name == "IDLE") ...
//   anim->SetEnabled(false);            // freezes the pose and the clock; enabling resumes
//
// How a frame goes: transitions are looked at with the parameters as Update left them: any-state
// transitions first, then the playing state's, in order; the first whose conditions hold (and whose
// exit time has come) starts, at the moment within the frame its exit time is reached, and consumes
// the triggers it needs. At most one transition starts per frame, and one in progress is not
// interrupted; a trigger set meanwhile waits for it to end. During a cross-fade both states play
// and their poses mix by the fade's progress (a value only one of them animates mixes with the
// value it had when the fade began). Events fire in the order their times pass within the frame,
// each once per pass of its time: also when one frame steps over it, at every wrap of a looping
// clip, and in the source and the destination of a cross-fade. A state's time is the clip's: a
// state without a clip, or with a clip of length 0, counts one second for exit times.
//
// Tracks are bound to their objects on the first frame (and again after Rebind or a new
// controller); a track whose object, component or field is missing is skipped with one warning.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {

class Transform;
struct FieldInfo;

struct AnimatorStateInfo {
  std::string Name{};         // empty when there is no state
  float NormalizedTime = 0;  // 1 per pass of the clip; grows past 1
  float Length = 0;           // the clip's seconds
  bool Loop = false;
  float Speed = 1;
};

class Animator : public Component {
  BRANNOC_COMPONENT(Animator)

 public:
  std::shared_ptr<AnimatorController> Controller;
  float Speed = 1;  // multiplies every state's speed

  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // a trigger reads true while it waits
  bool HasParameter(std::string_view name) const;

  // The state playing (the source during a cross-fade) and the destination of a cross-fade.
  AnimatorStateInfo GetCurrentStateInfo() const;
  AnimatorStateInfo GetNextStateInfo() const;
  bool IsInTransition() const { return in_transition_; }
  // How far the cross-fade is, 0..1: the destination's weight. 0 when none.
  float TransitionProgress() const;

  // Plays `state` at once from `normalized_time`, ending any cross-fade.
  void Play(std::string_view state, float normalized_time = 0);
  // Cross-fades to `state` over `seconds`.
  void CrossFade(std::string_view state, float seconds, float normalized_time = 0);
  // Binds the tracks to the objects again on the next frame (after the hierarchy changed).
  void Rebind() { bound_ = false; }

  // Advances by `dt` seconds of scaled time and writes the pose; the animation system calls it
  // once per frame for every active and enabled animator.
  void Advance(float dt);

 private:
  void OnEnable() override;
  void OnDisable() override;

  struct Slot {
    int State = -1;
    double Time = 0;    // seconds of the state's clip played since it was entered, unwrapped
    bool Fresh = true;  // the next step includes its starting time (events at it fire)
  };
  struct ParamValue {
    float F = 0;
    int I = 0;
    bool B = false;
  };
  struct Property {
    TrackProperty Kind{};
    Ref<engine::Transform> Transform{};
    Ref<engine::Component> Component{};
    const FieldInfo* Field = nullptr;
    float Base[4] = {0, 0, 0, 0};  // the value when the running fade began
  };
  struct PendingEvent {
    double At = 0;  // seconds into the frame
    const std::string* Method = nullptr;
    const AnimationClip* Clip = nullptr;
  };

  bool EnsureController();
  void Bind();
  ParamValue* Param(std::string_view name, AnimatorParameterType type, bool for_set);
  const ParamValue* Param(std::string_view name, AnimatorParameterType type) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool Eligible(const AnimatorTransition& t) const;
  double StateLength(int state) const;
  // What GetCurrentStateInfo and GetNextStateInfo report for a playing slot.
  AnimatorStateInfo InfoOf(const Slot& slot) const;
  void Step(Slot& slot, double to_time, double clock_at_start);
  void StartTransition(const AnimatorTransition& t);
  void StartFade(int state, float seconds, float normalized_offset);
  void EvaluateSlot(const Slot& slot, std::vector<float>& values, std::vector<uint8_t>* has);
  void ApplyPose();
  void ReadProperty(Property& p, float* out) const;
  void WriteProperty(Property& p, const float* v) const;
  void Warn(const std::string& text) const;

  std::shared_ptr<AnimatorController> bound_controller_;
  std::vector<ParamValue> params_;
  Slot current_, next_;
  bool in_transition_ = false;
  double fade_elapsed_ = 0, fade_duration_ = 0;

  bool bound_ = false;
  std::vector<Property> properties_;
  std::vector<std::vector<int>> track_properties_;  // per state: the property of each track, -1 skipped
  std::vector<float> values_a_, values_b_;
  std::vector<uint8_t> has_a_, has_b_;
  std::vector<PendingEvent> events_;
  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
