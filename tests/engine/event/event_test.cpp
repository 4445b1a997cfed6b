/*
 * Pins down the rules of Event: callbacks run in the order they were added, removal works by
 * handle or by object and method, and the list may be changed while a dispatch is running. Most
 * tests append to a log of strings from the callbacks and compare it after Invoke, which checks
 * order and number of calls at once. Watched subscribers also report their own end through
 * EventLifeOf, so the event can drop them without a Remove.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/event.h"

namespace {

using engine::Event;
using engine::EventHandle;
using engine::EventSubscriberLife;

// A subscriber type that tells events when it is gone, as components do.
struct Watched {
  std::vector<std::string>* log;
  bool destroyed = false;
  void On(int v) { log->push_back("watched" + std::to_string(v)); }
};
EventSubscriberLife EventLifeOf(const Watched* w);
// Each Watched lives in a shared_ptr kept here, so that the event can see its memory go.
std::vector<std::shared_ptr<Watched>> g_watched;
// Gives the event two signs of the end: the weak pointer expires when the memory goes, and the
// function reads the flag while the memory is still there. The flag lies inside the object, so it
// may be read only while the weak pointer is alive. A pointer not kept in g_watched gets an empty
// life.
EventSubscriberLife EventLifeOf(const Watched* w) {
  for (auto& p : g_watched)
    if (p.get() == w)
      return {std::weak_ptr<const void>(p), [](const void* x) { return static_cast<const Watched*>(x)->destroyed; }};
  return {};
}

struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void On(int v) { log->push_back(name + std::to_string(v)); }
  void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};

TEST(Event, CallsSubscribersInSubscriptionOrder) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a"}, b{&log, "b"};
  // b goes in before a, so an order by name or by place in memory would not pass.
  e.Add(&b, &Listener::On);
  e.Add([&](int v) { log.push_back("lambda" + std::to_string(v)); });
  e.Add(&a, &Listener::On);
  e.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b1", "lambda1", "a1"}));
}

TEST(Event, RemoveByHandleAndByObjectAndMethod) {
  std::vector<std::string> log;
  Event<int> e;
  Listener a{&log, "a"};
  EventHandle h = e.Add([&](int) { log.push_back("h"); });
  e.Add(&a, &Listener::On);
  e.Add(&a, &Listener::Other);
  // Removal matches the pair of object and method: On goes, Other of the same object stays, and a
  // second try finds nothing.
  EXPECT_TRUE(e.Remove(&a, &Listener::On));
  EXPECT_FALSE(e.Remove(&a, &Listener::On));
  EXPECT_TRUE(e.Contains(&a, &Listener::Other));
  EXPECT_TRUE(e.Remove(h));
  EXPECT_FALSE(e.Remove(h));
  e.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"aother2"}));
  e.RemoveAll(&a);
  EXPECT_TRUE(e.Empty());
}

TEST(Event, RemovalDuringDispatch) {
  std::vector<std::string> log;
  Event<> e;
  // Declared ahead of the callbacks, which capture them by reference and read them only during
  // Invoke, when both have been filled in.
  EventHandle self = 0, later = 0;
  self = e.Add([&] {
    log.push_back("self");
    e.Remove(self);  // removes itself
    e.Remove(later); // and one not yet called
  });
  e.Add([&] {
    log.push_back("second");
    e.Add([&] { log.push_back("added"); });  // first called by the next dispatch
  });
  later = e.Add([&] { log.push_back("later"); });
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"self", "second"}));
  log.clear();
  // "second" adds one more callback in this dispatch too, but that one again waits for the next,
  // so "added" appears once.
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"second", "added"}));
}

TEST(Event, NestedDispatchAndClearInsideACallback) {
  int calls = 0;
  Event<int> e;
  e.Add([&](int depth) {
    ++calls;
    if (depth < 2) e.Invoke(depth + 1);
  });
  e.Add([&](int depth) {
    if (depth == 0) e.Clear();
  });
  // The calls nest as depth 0, 1, 2, which makes three. The second callback then runs for depth 2,
  // 1 and 0 as the dispatches unwind, so Clear comes last, still inside the outermost one.
  e.Invoke(0);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(e.Empty());
}

TEST(Event, ClearFromTheFirstCallbackStopsTheRest) {
  std::vector<std::string> log;
  Event<> e;
  e.Add([&] {
    log.push_back("first");
    // The list is emptied while one of its own callbacks is running, and the two still to come
    // must be skipped.
    e.Clear();
  });
  e.Add([&] { log.push_back("second"); });
  e.Add([&] { log.push_back("third"); });
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(e.Empty());
  e.Invoke();
  EXPECT_EQ(log.size(), 1u);
}

TEST(Event, SubscribersThatSayTheyAreGoneAreNotCalled) {
  std::vector<std::string> log;
  Event<int> e;
  g_watched = {std::make_shared<Watched>(Watched{&log}), std::make_shared<Watched>(Watched{&log}),
               std::make_shared<Watched>(Watched{&log})};
  Watched* flagged = g_watched[0].get();
  Watched* released = g_watched[1].get();
  e.Add(flagged, &Watched::On);
  // The lambda never touches its owner, so if the event missed the owner's end, "owned2" would
  // appear in the log below.
  e.Add(released, [&](int v) { log.push_back("owned" + std::to_string(v)); });
  e.Add(g_watched[2].get(), &Watched::On);
  e.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"watched1", "owned1", "watched1"}));
  flagged->destroyed = true;  // destroyed, memory still there
  g_watched[1].reset();       // memory released
  log.clear();
  e.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"watched2"}));
  // Subscribers that are gone do not count, nor can they be found or removed, even where the
  // memory still exists.
  EXPECT_EQ(e.Count(), 1u);
  EXPECT_FALSE(e.Contains(flagged, &Watched::On));
  EXPECT_FALSE(e.Remove(flagged, &Watched::On));
  // Releasing the last owner is enough to make the event empty, with no Invoke or Remove in
  // between.
  g_watched.clear();
  EXPECT_TRUE(e.Empty());
}

}  // namespace
