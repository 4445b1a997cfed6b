#include "engine/routine/routine.h"

#include <algorithm>
#include <exception>

#include "engine/app/runtime.h"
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
  StateOf(h).wake_at = double(Time::UnscaledTime()) + double(seconds);
}

void Until::await_suspend(Routine::Handle h) {
  Suspend(h, RoutineWait::UNTIL);
  StateOf(h).until = std::move(predicate);
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{std::move(*this), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle h) {
  RoutineState& parent = StateOf(h);
  auto child_state = Runtime::Current().Routines().Start(parent.owner, std::move(child));
  if (!child_state || child_state->finished) return false;  // done already: go straight on
  parent.wait = RoutineWait::ROUTINE;
  parent.awaited = child_state;
  child_state->parent = h.promise().state;
  child_state->waiters.push_back(h.promise().state);
  started = child_state;
  return true;
}

RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{state_}; }

bool RoutineHandle::Awaiter::await_ready() const {
  auto s = target.lock();
  return !s || s->finished;
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) const {
  RoutineState& me = StateOf(h);
  me.wait = RoutineWait::ROUTINE;
  me.awaited = target;
  if (auto s = target.lock()) s->waiters.push_back(h.promise().state);
}

// ---- scheduler -------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

std::shared_ptr<RoutineState> RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid()) return nullptr;
  auto state = std::make_shared<RoutineState>();
  state->handle = routine.Release();
  state->owner = owner;
  state->handle.promise().state = state;
  active_.push_back(state);
  Resume(state);
  return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
  if (s->finished || s->running) return;
  s->wait = RoutineWait::NONE;
  s->until = nullptr;
  s->running = true;
  s->handle.resume();
  s->running = false;
  if (s->handle.done() || s->stop_requested) Finish(s);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
  if (s->finished) return;
  s->finished = true;
  if (s->handle) {
    s->handle.promise().state.reset();  // break the frame → state cycle
    s->handle.destroy();
    s->handle = {};
  }
  // Stopping a routine stops the routines it runs as steps of its own.
  if (s->stop_requested)
    if (auto child = s->awaited.lock())
      if (child->parent.lock() == s) Stop(child);
  auto waiters = std::move(s->waiters);
  for (auto& w : waiters)
    if (auto ws = w.lock())
      if (!ws->finished && ws->wait == RoutineWait::ROUTINE && ws->awaited.lock() == s) Resume(ws);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
  if (!s || s->finished) return;
  s->stop_requested = true;
  // A routine that stops itself finishes when it next suspends (Resume sees the request).
  if (!s->running) Finish(s);
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  auto copy = active_;
  for (auto& s : copy)
    if (s->owner == owner) Stop(s);
}

void RoutineScheduler::StopAll() {
  auto copy = active_;
  for (auto& s : copy) {
    s->stop_requested = true;
    if (!s->running) Finish(s);
  }
  active_.clear();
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
  // Routines started during this pass first run in Start and are looked at next frame.
  auto snapshot = active_;
  for (auto& s : snapshot)
    if (Ready(*s)) Resume(s);
  std::erase_if(active_, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
}

size_t RoutineScheduler::RunningCount() const {
  size_t n = 0;
  for (auto& s : active_) n += s->finished ? 0 : 1;
  return n;
}

}  // namespace engine
