#include "engine/routine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/time/time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine stopped by an exception: ") + e.what());
  } catch (...) {
    Log::Error("Routine stopped by an exception");
  }
}

bool RoutineHandle::IsRunning() const {
  auto s = state_.lock();
  return s && !s->Finished;
}

namespace {
RoutineState& StateOf(Routine::Handle h) { return *h.promise().State; }
void Suspend(Routine::Handle h, RoutineWait wait) {
  RoutineState& s = StateOf(h);
  s.Wait = wait;
  s.SuspendFrame = Time::FrameCount();
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const { Suspend(h, RoutineWait::NEXT_FRAME); }

void Seconds::await_suspend(Routine::Handle h) const {
  Suspend(h, RoutineWait::SCALED);
  StateOf(h).WakeAt = Time::TimeSinceStartPrecise() + double(Duration);
}

void Realtime::await_suspend(Routine::Handle h) const {
  Suspend(h, RoutineWait::REALTIME);
  StateOf(h).WakeAt = Time::Current().UnscaledTime + double(Duration);
}

void Until::await_suspend(Routine::Handle h) {
  Suspend(h, RoutineWait::UNTIL);
  StateOf(h).Until = std::move(Predicate);
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  RoutineState& parent = StateOf(h);
  parent.Wait = RoutineWait::ROUTINE;
  // Stopped already (its owner destroyed from inside it, say): the step never starts, and the
  // scheduler ends the caller as soon as it is suspended here.
  if (parent.StopRequested) return true;
  // The step belongs to the caller's scheduler: it is resumed, stopped and counted with it.
  auto child_state = parent.Scheduler->Start(parent.Owner, std::move(Child));
  if (child_state && !child_state->Finished) {
    parent.Awaited = child_state;
    child_state->Parent = h.promise().State;
    child_state->Waiters.push_back(h.promise().State);
    Started = child_state;
  }
  // The step may have stopped its caller (StopAllRoutines): the caller ends here, not later.
  if (parent.StopRequested) return true;
  return child_state && !child_state->Finished;  // done already: go straight on
}

RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{state_}; }

bool RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  RoutineState& me = StateOf(h);
  me.Wait = RoutineWait::ROUTINE;
  me.Awaited = Target;
  if (me.StopRequested) return true;
  auto s = Target.lock();
  if (!s || s->Finished) return false;
  s->Waiters.push_back(h.promise().State);
  return true;
}

// ---- scheduler -------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid()) return nullptr;
  auto state = std::make_shared<RoutineState>();
  state->Handle = routine.Release();
  state->Owner = owner;
  state->Scheduler = this;
  state->Handle.promise().State = state;
  active_.push_back(state);
  by_owner_[owner].push_back(state);
  Resume(*state);
  return state;
}

void RoutineScheduler::Resume(RoutineState& s) {
  if (s.Finished || s.Running) return;
  s.Wait = RoutineWait::NONE;
  s.Until = nullptr;
  s.Running = true;
  // The state outlives the resume whatever the routine does (its frame's promise holds it until
  // Finish), so no reference is taken here: this runs for every routine every frame.
  s.Handle.resume();
  s.Running = false;
  if (s.Handle.done() || s.StopRequested) {
    std::shared_ptr<RoutineState> self = s.Handle.promise().State;
    Finish(self);
  }
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
  if (s->Finished) return;
  s->Finished = true;
  if (s->Handle) {
    s->Handle.promise().State.reset();  // break the frame → state cycle
    s->Handle.destroy();
    s->Handle = {};
  }
  if (s->StopRequested) {
    // Stopping a routine stops the routines it runs as steps of its own.
    if (auto child = s->Awaited.lock())
      if (child->Parent.lock() == s) Stop(child);
    // Its waiters go on at the next pass (Ready sees it ended), not from inside the stop: stops
    // happen while an object is deactivated or destroyed, with its lists being walked.
    s->Waiters.clear();
    return;
  }
  auto waiters = std::move(s->Waiters);
  for (auto& w : waiters)
    if (auto ws = w.lock())
      if (!ws->Finished && ws->Wait == RoutineWait::ROUTINE && ws->Awaited.lock() == s) Resume(*ws);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
  if (!s || s->Finished) return;
  s->StopRequested = true;
  // A routine that stops itself finishes when it next suspends (Resume sees the request).
  if (!s->Running) Finish(s);
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  auto it = by_owner_.find(owner);
  if (it == by_owner_.end()) return;
  std::vector<std::shared_ptr<RoutineState>> mine = std::move(it->second);
  by_owner_.erase(it);
  for (auto& s : mine) Stop(s);
}

void RoutineScheduler::StopAll() {
  auto copy = active_;
  for (auto& s : copy) {
    s->StopRequested = true;
    if (!s->Running) Finish(s);
  }
  active_.clear();
  by_owner_.clear();
}

bool RoutineScheduler::Ready(const RoutineState& s) const {
  if (s.Finished || s.Running) return false;
  if (s.SuspendFrame >= frame_) return false;  // every wait lasts into a later frame
  switch (s.Wait) {
    case RoutineWait::NONE: return true;
    case RoutineWait::NEXT_FRAME: return true;
    case RoutineWait::SCALED: return scaled_ >= s.WakeAt;
    case RoutineWait::REALTIME: return real_ >= s.WakeAt;
    case RoutineWait::UNTIL: return !s.Until || s.Until();
    case RoutineWait::ROUTINE: {
      auto a = s.Awaited.lock();
      return !a || a->Finished;
    }
  }
  return false;
}

void RoutineScheduler::Tick(uint64_t frame, double scaled_time, double real_time) {
  frame_ = frame;
  scaled_ = scaled_time;
  real_ = real_time;
  // Routines started during this pass first run in Start and are looked at next frame. The list
  // only grows while it is walked (it may reallocate: each state is reached afresh by index).
  const size_t n = active_.size();
  for (size_t i = 0; i < n && i < active_.size(); ++i) {
    RoutineState& s = *active_[i];
    if (Ready(s)) Resume(s);
  }
  std::erase_if(active_, [this](const std::shared_ptr<RoutineState>& s) {
    if (s->Finished) ended_owners_.push_back(s->Owner);
    return s->Finished;
  });
  if (ended_owners_.empty()) return;
  std::sort(ended_owners_.begin(), ended_owners_.end());
  ended_owners_.erase(std::unique(ended_owners_.begin(), ended_owners_.end()), ended_owners_.end());
  for (const Component* owner : ended_owners_) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) continue;
    std::erase_if(it->second, [](const std::shared_ptr<RoutineState>& s) { return s->Finished; });
    if (it->second.empty()) by_owner_.erase(it);
  }
  ended_owners_.clear();
}

size_t RoutineScheduler::RunningCount() const {
  size_t n = 0;
  for (auto& s : active_) n += s->Finished ? 0 : 1;
  return n;
}

}  // namespace engine
