/*
 * Plays an AnimatorController on an object: runs state clocks, starts transitions, writes the pose
 * and sends clip events. Each Advance first makes sure the controller is set up and its tracks are
 * bound to objects, then spends the frame's time in phases (state, fade, state), then writes the
 * pose once, and last sends the events gathered on the way. Play, CrossFade and the parameter
 * setters only change slots and values that the next Advance works from, apart from the pose a
 * fade may write as it starts. Indices into states and parameters belong to bound_controller_, so
 * EnsureController must run before they are used.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animation_system.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Animator) {
  r.Field("Controller", &Animator::Controller);
  r.Field("Speed", &Animator::Speed);
  r.Method("Rebind", &Animator::Rebind);
}

namespace {
// No loop of events runs away when a very short looping clip meets a long frame.
constexpr int kMaxPassesPerFrame = 1000;
}  // namespace

void Animator::OnEnable() {
  if (AnimationSystem* s = AnimationSystem::Get()) s->Add(this);
}

// Only stops the frame updates: the state, its clock and the parameters stay, so enabling again
// carries on from there.
void Animator::OnDisable() {
  if (AnimationSystem* s = AnimationSystem::Get()) s->Remove(this);
}

// The set keeps a fault that recurs each frame from filling the log: a text is logged only when it
// is new to warned_.
void Animator::Warn(const std::string& text) const {
  if (warned_.insert(text).second) Log::Warning(text, Name());
}

// ---- parameters -----------------------------------------------------------------------------

bool Animator::EnsureController() {
  // Controller is a plain field that may be assigned at any time, so a change is noticed here, by
  // pointer, on the next use. A change drops the fade, the parameter values and the binding, since
  // all of them hold indices or sizes of the old controller.
  if (Controller == bound_controller_) return bool(Controller);
  bound_controller_ = Controller;
  bound_ = false;
  in_transition_ = false;
  params_.clear();
  current_ = next_ = Slot{};
  if (!Controller) return false;
  // params_ runs parallel to Controller->Parameters(); the index from FindParameter serves for
  // both.
  for (const AnimatorParameter& p : Controller->Parameters())
    params_.push_back(ParamValue{p.DefaultFloat, p.DefaultInt, p.DefaultBool});
  current_.State = Controller->DefaultState();
  return true;
}

// Returns null, after a warning, when the controller, the name or the type does not fit; setters
// then do nothing and getters return zero or false.
Animator::ParamValue* Animator::Param(std::string_view name, AnimatorParameterType type, bool for_set) {
  if (!EnsureController()) {
    Warn("Animator has no controller; parameter '" + std::string(name) + "' is ignored");
    return nullptr;
  }
  int i = Controller->FindParameter(name);
  if (i < 0) {
    Warn("Parameter '" + std::string(name) + "' does not exist.");
    return nullptr;
  }
  AnimatorParameterType actual = Controller->Parameters()[size_t(i)].Type;
  // GetBool also reads whether a trigger waits; every other use needs the declared type.
  bool fits = actual == type || (!for_set && type == AnimatorParameterType::BOOL && actual == AnimatorParameterType::TRIGGER);
  if (!fits) {
    Warn("Parameter type '" + std::string(name) + "' does not match.");
    return nullptr;
  }
  return &params_[size_t(i)];
}

const Animator::ParamValue* Animator::Param(std::string_view name, AnimatorParameterType type) const {
  // Even a read may be the first use of a new controller and has to set it up, hence the cast.
  return const_cast<Animator*>(this)->Param(name, type, false);
}

void Animator::SetFloat(std::string_view name, float value) {
  if (ParamValue* p = Param(name, AnimatorParameterType::FLOAT, true)) p->F = value;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (ParamValue* p = Param(name, AnimatorParameterType::INT, true)) p->I = value;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (ParamValue* p = Param(name, AnimatorParameterType::BOOL, true)) p->B = value;
}

// The trigger stays set until a transition with it among its conditions starts, or until
// ResetTrigger.
void Animator::SetTrigger(std::string_view name) {
  if (ParamValue* p = Param(name, AnimatorParameterType::TRIGGER, true)) p->B = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (ParamValue* p = Param(name, AnimatorParameterType::TRIGGER, true)) p->B = false;
}

float Animator::GetFloat(std::string_view name) const {
  const ParamValue* p = Param(name, AnimatorParameterType::FLOAT);
  return p ? p->F : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
  const ParamValue* p = Param(name, AnimatorParameterType::INT);
  return p ? p->I : 0;
}

bool Animator::GetBool(std::string_view name) const {
  const ParamValue* p = Param(name, AnimatorParameterType::BOOL);
  return p && p->B;
}

bool Animator::HasParameter(std::string_view name) const {
  return Controller && Controller->FindParameter(name) >= 0;
}

// ---- states ---------------------------------------------------------------------------------

double Animator::StateLength(int state) const {
  // A state without a clip, or with one of practically no length, counts as one second long.
  // Normalized times then stay defined and no caller divides by zero: an exit time of 0.5 on an
  // empty state comes after half a second.
  const AnimationClip* clip = Controller->States()[size_t(state)].Clip.get();
  return clip && clip->Length() > 1e-6f ? double(clip->Length()) : 1.0;
}

AnimatorStateInfo Animator::InfoOf(const Slot& slot) const {
  AnimatorStateInfo info;
  const AnimatorState& s = Controller->States()[size_t(slot.State)];
  info.Name = s.Name;
  // Slot clocks are not wrapped, so the whole part counts passes: 2.5 seconds into a one-second
  // loop gives 2.5.
  info.NormalizedTime = float(slot.Time / StateLength(slot.State));
  info.Length = s.Clip ? s.Clip->Length() : 0.0f;
  info.Loop = s.Clip && s.Clip->Loop();
  info.Speed = s.Speed;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
  if (!const_cast<Animator*>(this)->EnsureController() || current_.State < 0) return {};
  return InfoOf(current_);
}

AnimatorStateInfo Animator::GetNextStateInfo() const {
  // After a controller swap next_ still holds an index into the old controller until
  // EnsureController resets it.
  if (!in_transition_ || !Controller || Controller != bound_controller_) return {};
  return InfoOf(next_);
}

float Animator::TransitionProgress() const {
  if (!in_transition_ || fade_duration_ <= 0) return 0;
  return float(std::clamp(fade_elapsed_ / fade_duration_, 0.0, 1.0));
}

void Animator::Play(std::string_view state, float normalized_time) {
  if (!EnsureController()) return;
  int s = Controller->FindState(state);
  if (s < 0) {
    Warn("Animator.Play: state '" + std::string(state) + "' could not be found");
    return;
  }
  in_transition_ = false;
  // Half way into a two-second clip puts the clock at 1 second; negative times start at 0. The
  // final true marks the slot as fresh, so an event exactly at the starting time still fires.
  current_ = Slot{s, double(std::max(0.0f, normalized_time)) * StateLength(s), true};
}

void Animator::CrossFade(std::string_view state, float seconds, float normalized_time) {
  if (!EnsureController()) return;
  int s = Controller->FindState(state);
  if (s < 0) {
    Warn("Animator.CrossFade: state '" + std::string(state) + "' could not be found");
    return;
  }
  StartFade(s, seconds, normalized_time);
}

// All conditions must hold, and a transition without conditions passes at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.Conditions) {
    const ParamValue& v = params_[size_t(c.Parameter)];
    const bool is_int = Controller->Parameters()[size_t(c.Parameter)].Type == AnimatorParameterType::INT;
    // An int parameter is compared as a float here, so greater and less work for both number
    // types.
    const float x = is_int ? float(v.I) : v.F;
    bool ok = false;
    switch (c.Mode) {
      case ConditionMode::IF: ok = v.B; break;
      case ConditionMode::IF_NOT: ok = !v.B; break;
      case ConditionMode::GREATER: ok = x > c.Threshold; break;
      case ConditionMode::LESS: ok = x < c.Threshold; break;
      case ConditionMode::EQUALS: ok = v.I == int(c.Threshold); break;
      case ConditionMode::NOT_EQUAL: ok = v.I != int(c.Threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

// From the playing state (or any state), not back into itself unless allowed, conditions holding.
bool Animator::Eligible(const AnimatorTransition& t) const {
  if (t.From >= 0 && t.From != current_.State) return false;
  if (t.From < 0 && t.To == current_.State && !t.CanTransitionToSelf) return false;
  return ConditionsHold(t);
}

void Animator::StartTransition(const AnimatorTransition& t) {
  // Uses up the triggers this transition asked for, or they would start it again later. Other
  // waiting triggers keep their state.
  for (const AnimatorCondition& c : t.Conditions)
    if (Controller->Parameters()[size_t(c.Parameter)].Type == AnimatorParameterType::TRIGGER) params_[size_t(c.Parameter)].B = false;
  StartFade(t.To, t.Duration, t.Offset);
}

void Animator::StartFade(int state, float seconds, float normalized_offset) {
  Slot dest{state, double(std::max(0.0f, normalized_offset)) * StateLength(state), true};
  // The state being left shows its pose at the moment it is left (within a frame, at its exit
  // time): a value the destination does not animate then keeps where the source ended, not where
  // the last frame had it (an empty state after a clip holds the clip's last pose exactly).
  if (bound_ && !in_transition_ && current_.State >= 0) EvaluateSlot(current_, values_a_, nullptr);
  // A fade of no length is a cut: the destination is current at once and Base is not needed.
  if (seconds <= 0) {
    in_transition_ = false;
    current_ = dest;
    return;
  }
  if (in_transition_) current_ = next_;  // a fade asked for by code during a fade starts from its destination
  next_ = dest;
  in_transition_ = true;
  fade_elapsed_ = 0;
  fade_duration_ = seconds;
  // Base stands in for whichever side of the fade does not animate a property. It is read after
  // the source's pose was written above, so it holds where the source ended. Before the first
  // binding there is nothing to read; Bind fills Base itself.
  if (bound_)
    for (Property& p : properties_) ReadProperty(p, p.Base);
}

// Moves a slot's clock to `to_time`, collecting the events passed on the way.
void Animator::Step(Slot& slot, double to_time, double clock_at_start) {
  if (slot.State < 0) return;
  const AnimatorState& st = Controller->States()[size_t(slot.State)];
  const double from = slot.Time;
  // A slot covers the times after `from` up to and including `to_time`, so an event on the border
  // of two steps fires once. Only a fresh slot includes `from` as well.
  const bool inclusive = slot.Fresh;
  slot.Time = to_time;
  slot.Fresh = false;
  const AnimationClip* clip = st.Clip.get();
  if (!clip || clip->Events().empty()) return;
  const double rate = double(st.Speed);
  // Turns a clip time into seconds since the start of the frame, so events of two states can be
  // put in one order. At rate 2, a step from 0.5 that began 0.1 into the frame meets an event at
  // 0.9 at 0.1 + 0.4 / 2 = 0.3. At rate 0 only an event at a fresh start can match.
  auto offset = [&](double at) { return clock_at_start + (rate > 0 ? (at - from) / rate : 0.0); };
  const double length = clip->Length();
  const bool loop = clip->Loop() && length > 1e-6;
  for (const AnimationEvent& e : clip->Events()) {
    const double te = e.Time;
    if (!loop) {
      if ((inclusive ? te >= from : te > from) && te <= to_time) events_.push_back({offset(te), &e.Method, clip});
      continue;
    }
    // Every pass: te, te + length, te + 2 length ...
    double k = std::max(0.0, std::ceil((from - te) / length));
    // The first pass at or after `from`. With length 1 and an event at 0.25, from = 1.5 gives k =
    // 2 and at = 2.25. From exactly 1.25, k = 1 gives 1.25 again, which a slot that is not fresh
    // has already fired, so it moves on to 2.25.
    double at = te + k * length;
    if (at < from || (!inclusive && at <= from)) at += length;
    for (int passes = 0; at <= to_time && passes < kMaxPassesPerFrame; ++passes, at += length)
      events_.push_back({offset(at), &e.Method, clip});
  }
}

// ---- the frame ------------------------------------------------------------------------------

void Animator::Advance(float dt) {
  if (!EnsureController() || current_.State < 0) return;
  // Binding waits for the first frame that needs it, so the animated children must exist by then;
  // tracks whose object is not found are skipped.
  if (!bound_) Bind();
  events_.clear();
  // Holds the clips the pending events point into, whatever the event handlers do to Controller.
  std::shared_ptr<AnimatorController> keep = Controller;
  const auto& states = Controller->States();
  // A negative Speed stops the animator instead of running it backwards.
  double remaining = std::max(0.0, double(dt) * double(Speed));
  double clock = 0;
  bool started = false;
  auto rate_of = [&](const Slot& s) { return double(states[size_t(s.State)].Speed); };

  // Four rounds are the longest course: finish a running fade, start a transition, finish that
  // fade too, and spend the rest in the new state. `started` limits a frame to one new transition,
  // so short states cannot chase each other endlessly.
  for (int guard = 0; guard < 4; ++guard) {
    if (in_transition_) {
      // Both states run during a fade, and both send events. With 0.1 seconds left in the frame
      // and 0.04 in the fade, each advances by 0.04 times its speed, next_ becomes current_, and
      // the other 0.06 goes to the next round.
      double step = std::min(remaining, std::max(0.0, fade_duration_ - fade_elapsed_));
      Step(current_, current_.Time + step * rate_of(current_), clock);
      Step(next_, next_.Time + step * rate_of(next_), clock);
      fade_elapsed_ += step;
      remaining -= step;
      clock += step;
      // The small tolerance lets a fade end although the summed steps fall a rounding error short.
      if (fade_elapsed_ < fade_duration_ - 1e-9) break;
      current_ = next_;
      in_transition_ = false;
      continue;
    }
    if (!started) {
      // A transition that may start now: conditions hold and its exit time (if any) has come.
      const double length = StateLength(current_.State);
      const double n0 = current_.Time / length;
      const bool looping = states[size_t(current_.State)].Clip && states[size_t(current_.State)].Clip->Loop();
      const AnimatorTransition* now = nullptr;
      const AnimatorTransition* later = nullptr;
      double later_at = 0, later_time = 0;
      const double rate = rate_of(current_);
      // The first eligible transition that can start now wins, even over one listed earlier that
      // still waits for its exit time.
      for (const AnimatorTransition& t : Controller->Transitions()) {
        if (!Eligible(t)) continue;
        if (!t.HasExitTime) {
          now = &t;
          break;
        }
        const double e = t.ExitTime;
        // On a looping clip an exit time below 1 comes round in every pass. Otherwise it is passed
        // once, and a condition that comes true later starts the transition at once.
        const bool per_pass = looping && e < 1.0;
        if (!per_pass && n0 >= e - 1e-9) {
          now = &t;
          break;
        }
        // Otherwise it waits for the exit time: where, within this frame, is it reached?
        if (rate <= 0) continue;
        double x = e;
        if (per_pass) {
          // The next pass of the exit time after n0: with e = 0.75, n0 = 2.3 gives 0.75 + 2 =
          // 2.75, and n0 = 2.8 gives 3.75.
          x = e + std::max(0.0, std::floor(n0 - e) + 1.0);
          if (x <= n0) x += 1.0;
        }
        const double n1 = (current_.Time + remaining * rate) / length;
        if (x > n1) continue;
        const double at = std::max(0.0, (x * length - current_.Time) / rate);
        // The earliest exit time in the frame wins; on a tie the one listed first stays.
        if (!later || at < later_at) {
          later = &t;
          later_at = at;
          later_time = x * length;
        }
      }
      if (now) {
        started = true;
        StartTransition(*now);
        continue;
      }
      if (later) {
        started = true;
        // Rounding may put the exit time a hair past the frame's end; without the limit
        // `remaining` would turn negative.
        later_at = std::min(later_at, remaining);
        // Lands exactly on the exit time, so an event there fires before the state is left.
        Step(current_, later_time, clock);
        remaining -= later_at;
        clock += later_at;
        StartTransition(*later);
        continue;
      }
    }
    Step(current_, current_.Time + remaining * rate_of(current_), clock);
    remaining = 0;
    break;
  }
  // Comes before the events, so handlers see this frame's pose and whatever they change is not
  // overwritten until the next frame.
  ApplyPose();

  if (events_.empty()) return;
  // A fade adds the events of one state and then of the other, so they have to be sorted by their
  // moment in the frame. Equal moments keep the order in which they were collected.
  std::stable_sort(events_.begin(), events_.end(), [](const PendingEvent& a, const PendingEvent& b) { return a.At < b.At; });
  std::vector<PendingEvent> due;
  // Moved to a local list, so the loop does not depend on the member while handlers run.
  due.swap(events_);
  std::weak_ptr<Component> self = weak_from_this();
  for (const PendingEvent& e : due) {
    // Held through the call and the warning after it, so the component outlives a handler that
    // destroys it.
    auto alive = self.lock();
    // A handler may disable or destroy the animator: the rest of its events wait with it.
    if (!alive || IsDestroyed() || !IsActiveAndEnabled()) break;
    if (GetObject().SendMessage(*e.Method) == 0)
      Warn("Animation event '" + *e.Method + "' of clip '" + e.Clip->Name() + "' has no receiver on '" + GetObject().Name() + "'");
  }
}

// ---- binding and the pose -------------------------------------------------------------------

void Animator::Bind() {
  bound_ = true;
  properties_.clear();
  track_properties_.assign(Controller->States().size(), {});
  Transform& root = GetTransform();
  for (size_t si = 0; si < Controller->States().size(); ++si) {
    const AnimationClip* clip = Controller->States()[si].Clip.get();
    if (!clip) continue;
    auto& map = track_properties_[si];
    for (const AnimationTrack& track : clip->Tracks()) {
      // Pushed before the checks, so the map keeps one entry per track; -1 stays for a skipped
      // track and EvaluateSlot passes over it.
      map.push_back(-1);
      Transform* target = root.Find(track.Path);
      if (!target) {
        Warn("Animation clip '" + clip->Name() + "': no object '" + track.Path + "' under '" + GetObject().Name() + "'; its track is skipped");
        continue;
      }
      Component* component = nullptr;
      const FieldInfo* field = nullptr;
      if (track.Property == TrackProperty::FLOAT_FIELD || track.Property == TrackProperty::COLOR_FIELD) {
        const std::string what = track.Component + "." + track.Field;
        for (const auto& c : target->GetObject().Components())
          if (!c->IsDestroyed() && c->Type().Name() == track.Component) {
            component = c.get();
            break;
          }
        if (component) field = component->Type().FindField(track.Field);
        const bool fits = field && (track.Property == TrackProperty::FLOAT_FIELD ? field->Is<float>() : field->Is<Color>());
        if (!fits) {
          Warn("Animation clip '" + clip->Name() + "': '" + (track.Path.empty() ? GetObject().Name() : track.Path) + "' has no " +
               (track.Property == TrackProperty::FLOAT_FIELD ? "float" : "colour") + " field " + what + "; its track is skipped");
          continue;
        }
      }
      int index = -1;
      for (size_t pi = 0; pi < properties_.size(); ++pi) {
        const Property& p = properties_[pi];
        // For transform and active tracks component and field are null on both sides and compare
        // equal.
        if (p.Kind == track.Property && p.Transform.Get() == target && p.Field == field && p.Component.Get() == component) {
          index = int(pi);
          break;
        }
      }
      if (index < 0) {
        index = int(properties_.size());
        Property p{track.Property, Ref<Transform>(target), Ref<Component>(component), field};
        // Read before any clip has written to it, for a fade that is already running when binding
        // happens.
        ReadProperty(p, p.Base);
        properties_.push_back(std::move(p));
      }
      map.back() = index;
    }
  }
  // Each property takes four floats whatever its kind, so entry 3 starts at float 12.
  values_a_.assign(properties_.size() * 4, 0.0f);
  values_b_.assign(properties_.size() * 4, 0.0f);
  has_a_.assign(properties_.size(), 0);
  has_b_.assign(properties_.size(), 0);
}

// If the object or component is gone, `out` keeps its old contents.
void Animator::ReadProperty(Property& p, float* out) const {
  Transform* t = p.Transform.Get();
  if (!t) return;
  switch (p.Kind) {
    case TrackProperty::POSITION: {
      Vector3 v = t->LocalPosition();
      out[0] = v.x, out[1] = v.y, out[2] = v.z;
      break;
    }
    case TrackProperty::ROTATION: {
      Quaternion q = t->LocalRotation();
      out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      break;
    }
    case TrackProperty::SCALE: {
      Vector3 v = t->LocalScale();
      out[0] = v.x, out[1] = v.y, out[2] = v.z;
      break;
    }
    case TrackProperty::ACTIVE: out[0] = t->GetObject().ActiveSelf() ? 1.0f : 0.0f; break;
    case TrackProperty::FLOAT_FIELD:
      if (Component* c = p.Component.Get()) out[0] = p.Field->Get<float>(*c);
      break;
    case TrackProperty::COLOR_FIELD:
      if (Component* c = p.Component.Get()) {
        Color col = p.Field->Get<Color>(*c);
        out[0] = col.r, out[1] = col.g, out[2] = col.b, out[3] = col.a;
      }
      break;
  }
}

void Animator::WriteProperty(Property& p, const float* v) const {
  Transform* t = p.Transform.Get();
  if (!t) return;
  switch (p.Kind) {
    case TrackProperty::POSITION: t->SetLocalPosition({v[0], v[1], v[2]}); break;
    case TrackProperty::ROTATION: t->SetLocalRotation({v[0], v[1], v[2], v[3]}); break;
    case TrackProperty::SCALE: t->SetLocalScale({v[0], v[1], v[2]}); break;
    // The threshold matters in fades: from off (0) to on (1), the object switches on half way.
    case TrackProperty::ACTIVE: t->GetObject().SetActive(v[0] >= 0.5f); break;
    case TrackProperty::FLOAT_FIELD:
      if (Component* c = p.Component.Get()) p.Field->Set<float>(*c, v[0]);
      break;
    case TrackProperty::COLOR_FIELD:
      if (Component* c = p.Component.Get()) p.Field->Set<Color>(*c, Color{v[0], v[1], v[2], v[3]});
      break;
  }
}

// Without `has`, values go straight to the objects. With it, they are only stored and marked, for
// ApplyPose to mix. A state without a clip does neither, so the objects keep their last pose.
void Animator::EvaluateSlot(const Slot& slot, std::vector<float>& values, std::vector<uint8_t>* has) {
  const AnimatorState& st = Controller->States()[size_t(slot.State)];
  const AnimationClip* clip = st.Clip.get();
  if (!clip) return;
  const double length = clip->Length();
  // A loop wraps (2.5 seconds of a one-second clip samples 0.5), and other clips hold their end.
  // The length test keeps fmod away from zero.
  const float t = float(clip->Loop() && length > 1e-6 ? std::fmod(slot.Time, length) : std::min(slot.Time, length));
  const auto& map = track_properties_[size_t(slot.State)];
  const auto& tracks = clip->Tracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const int p = map[i];
    if (p < 0) continue;
    float* out = values.data() + size_t(p) * 4;
    tracks[i].Evaluate(t, out);
    if (has) (*has)[size_t(p)] = 1;
    else WriteProperty(properties_[size_t(p)], out);
  }
}

void Animator::ApplyPose() {
  if (!in_transition_) {
    EvaluateSlot(current_, values_a_, nullptr);
    return;
  }
  std::fill(has_a_.begin(), has_a_.end(), 0);
  std::fill(has_b_.begin(), has_b_.end(), 0);
  EvaluateSlot(current_, values_a_, &has_a_);
  EvaluateSlot(next_, values_b_, &has_b_);
  const float w = TransitionProgress();
  for (size_t i = 0; i < properties_.size(); ++i) {
    if (!has_a_[i] && !has_b_[i]) continue;
    Property& p = properties_[i];
    // A side that does not animate the property uses the value from the start of the fade. Leaving
    // a clip that moves an object for a state that does not, the object eases from the clip's
    // position to Base.
    const float* a = has_a_[i] ? &values_a_[i * 4] : p.Base;
    const float* b = has_b_[i] ? &values_b_[i * 4] : p.Base;
    float mixed[4];
    if (p.Kind == TrackProperty::ROTATION) {
      Quaternion q = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, w);
      mixed[0] = q.x, mixed[1] = q.y, mixed[2] = q.z, mixed[3] = q.w;
    } else {
      // With w = 0.25, a value going from 2 to 6 gives 3. All four floats are mixed, and
      // WriteProperty takes those its kind needs.
      for (int k = 0; k < 4; ++k) mixed[k] = a[k] + (b[k] - a[k]) * w;
    }
    WriteProperty(p, mixed);
  }
}

}  // namespace engine
