// Multi-step routines: C++20 coroutines owned by a component.
//
//   engine::Routine Hero::Blink(int times) {          // parameters by value, never by reference
//     for (int i = 0; i < times; ++i) {
//       SetVisible(false);
//       co_await engine::Seconds(0.1f);               // scaled time: slow motion stretches it
//       SetVisible(true);
//       co_await engine::NextFrame();
//     }
//     co_await engine::Realtime(1.0f);                // unscaled time
//     co_await engine::Until([this] { return ready_; });
//     co_await Wave();                                // runs another routine to its end
//   }
//   ...
//   RoutineHandle h = StartRoutine(Blink(3));         // runs at once up to its first co_await
//   StopRoutine(h);  StopAllRoutines();
//
// A routine is resumed once per frame after the components' Update. It ends when it returns, when
// it is stopped, when its owner is destroyed, or when the owner's object is deactivated (disabling
// the component does not stop it). A stop asked for from inside the routine itself takes effect at
// its next co_await, whatever it awaits. Awaiting a RoutineHandle waits for a routine that may
// belong to another component; the waiter goes on when that routine ends for any reason: at once
// when it returns, and on the scheduler's next pass when it was stopped (a stop happens inside a
// deactivation or a destruction, where other code must not run).
//
// Coroutine lambdas must not capture (the captures die with the lambda object, not the
// coroutine), and coroutines take no reference parameters: either would dangle after the first
// suspension. Member coroutines are fine: the owner outlives its routines.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Component;
struct RoutineState;

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> State;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return bool(h_); }
  Handle Release() { return std::exchange(h_, {}); }

  // `co_await SubRoutine()` runs it on the same owner and scheduler and goes on when it ends.
  struct Awaiter;
  Awaiter operator co_await() &&;

 private:
  explicit Routine(Handle h) : h_(h) {}
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Names a started routine; empty once it has ended.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  bool operator==(const RoutineHandle& o) const { return !state_.owner_before(o.state_) && !o.state_.owner_before(state_); }
  const std::weak_ptr<RoutineState>& State() const { return state_; }

  struct Awaiter;
  Awaiter operator co_await() const;

 private:
  std::weak_ptr<RoutineState> state_;
};

enum class RoutineWait { NONE, NEXT_FRAME, SCALED, REALTIME, UNTIL, ROUTINE };

class RoutineScheduler;

struct RoutineState {
  Routine::Handle Handle;
  Component* Owner = nullptr;
  RoutineScheduler* Scheduler = nullptr;  // the one that runs it (and the steps it awaits)
  RoutineWait Wait = RoutineWait::NONE;
  double WakeAt = 0;
  uint64_t SuspendFrame = 0;
  std::function<bool()> Until;
  std::weak_ptr<RoutineState> Awaited;
  std::weak_ptr<RoutineState> Parent;  // set for a routine run as a step of another
  std::vector<std::weak_ptr<RoutineState>> Waiters;
  bool Running = false;
  bool Finished = false;
  bool StopRequested = false;
};

// Awaitables.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct Seconds {
  explicit Seconds(float s) : Duration(s) {}
  float Duration;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct Realtime {
  explicit Realtime(float s) : Duration(s) {}
  float Duration;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
// Goes on on the first later frame where the predicate holds. (Every wait lasts at least until the
// next frame, so a loop of waits can never spin inside one frame.)
struct Until {
  explicit Until(std::function<bool()> p) : Predicate(std::move(p)) {}
  std::function<bool()> Predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

struct Routine::Awaiter {
  Routine Child;
  std::shared_ptr<RoutineState> Started;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

struct RoutineHandle::Awaiter {
  std::weak_ptr<RoutineState> Target;
  bool await_ready() const noexcept { return false; }
  // Goes straight on when the target has ended already, unless the waiter itself was stopped.
  bool await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Runs every routine: started by components, resumed by the frame loop.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  // Starts `routine` for `owner` and runs it up to its first suspension.
  std::shared_ptr<RoutineState> Start(Component* owner, Routine routine);
  void Stop(const std::shared_ptr<RoutineState>& state);
  void StopAllOf(const Component* owner);
  // Resumes every routine whose wait is over; called once per frame.
  void Tick(uint64_t frame, double scaled_time, double real_time);
  size_t RunningCount() const;
  void StopAll();

 private:
  void Resume(RoutineState& s);
  void Finish(const std::shared_ptr<RoutineState>& s);
  bool Ready(const RoutineState& s) const;
  std::vector<std::shared_ptr<RoutineState>> active_;
  // The routines of each owner, so that stopping one component's routines (at every destruction
  // and deactivation) does not walk every routine. Ended ones are dropped by Tick.
  std::unordered_map<const Component*, std::vector<std::shared_ptr<RoutineState>>> by_owner_;
  std::vector<const Component*> ended_owners_;  // scratch of Tick
  uint64_t frame_ = 0;
  double scaled_ = 0, real_ = 0;
  bool ticking_ = false;
};

}  // namespace engine
