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
  return s && !s->finished;
}

namespace {
RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }
void Suspend(Routine::Handle h, RoutineWait wait) {
  RoutineState& s = StateOf(h);
  s.wait = wait;
  s.suspend_frame = Time::FrameCount();
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const { Suspend(h, RoutineWait::NEXT_FRAME); }

void Seconds::await_suspend(Routine::Handle h) const {
  Suspend(h, RoutineWait::SCALED);
  StateOf(h).wake_at = Time::TimeSinceStartPrecise() + double(seconds);
}

void Realtime::await_suspend(Routine::Handle h) const {
  Suspend(h, RoutineWait::REALTIME);
  StateOf(h).wake_at = Time::Current().unscaled_time + double(seconds);
}

void Until::await_suspend(Routine::Handle h) {
  Suspend(h, RoutineWait::UNTIL);
  StateOf(h).until = std::move(predicate);
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  RoutineState& parent = StateOf(h);
  parent.wait = RoutineWait::ROUTINE;
  // Stopped already (its owner destroyed from inside it, say): the step never starts, and the
  // scheduler ends the caller as soon as it is suspended here.
  if (parent.stop_requested) return true;
  // The step belongs to the caller's scheduler: it is resumed, stopped and counted with it.
  auto child_state = parent.scheduler->Start(parent.owner, std::move(child));
  if (child_state && !child_state->finished) {
    parent.awaited = child_state;
    child_state->parent = h.promise().state;
    child_state->waiters.push_back(h.promise().state);
    started = child_state;
  }
  // The step may have stopped its caller (StopAllRoutines): the caller ends here, not later.
  if (parent.stop_requested) return true;
  return child_state && !child_state->finished;  // done already: go straight on
}

RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{state_}; }

bool RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  RoutineState& me = StateOf(h);
  me.wait = RoutineWait::ROUTINE;
  me.awaited = target;
  if (me.stop_requested) return true;
  auto s = target.lock();
  if (!s || s->finished) return false;
  s->waiters.push_back(h.promise().state);
  return true;
}

// ---- scheduler -------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid()) return nullptr;
  auto state = std::make_shared<RoutineState>();
  state->handle = routine.Release();
  state->owner = owner;
  state->scheduler = this;
  state->handle.promise().state = state;
  active_.push_back(state);
  by_owner_[owner].push_back(state);
  Resume(*state);
  return state;
}

void RoutineScheduler::Resume(RoutineState& s) {
  if (s.finished || s.running) return;
  s.wait = RoutineWait::NONE;
  s.until = nullptr;
  s.running = true;
  // The state outlives the resume whatever the routine does (its frame's promise holds it until
  // Finish), so no reference is taken here: this runs for every routine every frame.
  s.handle.resume();
  s.running = false;
  if (s.handle.done() || s.stop_requested) {
    std::shared_ptr<RoutineState> self = s.handle.promise().state;
    Finish(self);
  }
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
  if (s->finished) return;
  s->finished = true;
  if (s->handle) {
    s->handle.promise().state.reset();  // break the frame → state cycle
    s->handle.destroy();
    s->handle = {};
  }
  if (s->stop_requested) {
    // Stopping a routine stops the routines it runs as steps of its own.
    if (auto child = s->awaited.lock())
      if (child->parent.lock() == s) Stop(child);
    // Its waiters go on at the next pass (Ready sees it ended), not from inside the stop: stops
    // happen while an object is deactivated or destroyed, with its lists being walked.
    s->waiters.clear();
    return;
  }
  auto waiters = std::move(s->waiters);
  for (auto& w : waiters)
    if (auto ws = w.lock())
      if (!ws->finished && ws->wait == RoutineWait::ROUTINE && ws->awaited.lock() == s) Resume(*ws);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
  if (!s || s->finished) return;
  s->stop_requested = true;
  // A routine that stops itself finishes when it next suspends (Resume sees the request).
  if (!s->running) Finish(s);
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
    s->stop_requested = true;
    if (!s->running) Finish(s);
  }
  active_.clear();
  by_owner_.clear();
}

bool RoutineScheduler::Ready(const RoutineState& s) const {
  if (s.finished || s.running) return false;
  if (s.suspend_frame >= frame_) return false;  // every wait lasts into a later frame
  switch (s.wait) {
    case RoutineWait::NONE: return true;
    case RoutineWait::NEXT_FRAME: return true;
    case RoutineWait::SCALED: return scaled_ >= s.wake_at;
    case RoutineWait::REALTIME: return real_ >= s.wake_at;
    case RoutineWait::UNTIL: return !s.until || s.until();
    case RoutineWait::ROUTINE: {
      auto a = s.awaited.lock();
      return !a || a->finished;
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
    if (s->finished) ended_owners_.push_back(s->owner);
    return s->finished;
  });
  if (ended_owners_.empty()) return;
  std::sort(ended_owners_.begin(), ended_owners_.end());
  ended_owners_.erase(std::unique(ended_owners_.begin(), ended_owners_.end()), ended_owners_.end());
  for (const Component* owner : ended_owners_) {
    auto it = by_owner_.find(owner);
    if (it == by_owner_.end()) continue;
    std::erase_if(it->second, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
    if (it->second.empty()) by_owner_.erase(it);
  }
  ended_owners_.clear();
}

size_t RoutineScheduler::RunningCount() const {
  size_t n = 0;
  for (auto& s : active_) n += s->finished ? 0 : 1;
  return n;
}

}  // namespace engine
