// Event subscriptions made by components: they end with the component, however it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/event/event.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace {

using namespace engine;

// Kept outside the components so that what they heard can still be read after they are destroyed.
std::vector<std::string> g_heard;

// Subscribes one of its methods when it wakes and never removes it.
class Listener : public Component {
  BRANNOC_COMPONENT(Listener)
 public:
  Event<int>* source = nullptr;
  std::string label = "l";
  void Hear(int v) { g_heard.push_back(label + std::to_string(v)); }
};
BRANNOC_REGISTER_COMPONENT(Listener) {}

// Subscribes on the component's behalf, with the component as owner. No handle is kept, so the
// destruction of the owner is what ends the subscription.
Listener* MakeListener(Event<int>& e, const std::string& label) {
  Listener* l = Object::Create(label)->AddComponent<Listener>();
  l->source = &e;
  l->label = label;
  e.Add(l, &Listener::Hear);
  return l;
}

class ComponentEvents : public ::testing::Test {
 protected:
  // The framework makes a fresh fixture for each test, but the list is global, so it has to be
  // emptied here.
  ComponentEvents() { g_heard.clear(); }
  HeadlessRunner run;
  Event<int> event;
};

struct DestroyCase {
  const char* name;
  bool whole_object;
  bool immediate;
};

class ListenerDestroyed : public ComponentEvents, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(ListenerDestroyed, HearsNothingMore) {
  const DestroyCase& c = GetParam();
  Listener* gone = MakeListener(event, "gone");
  MakeListener(event, "kept");
  event.Invoke(1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"gone1", "kept1"}));
  g_heard.clear();

  // A deferred destruction waits for the end of a frame and an immediate one happens here; each is
  // tried on the component alone and on its whole object.
  if (c.immediate) c.whole_object ? DestroyImmediate(&gone->GetObject()) : DestroyImmediate(gone);
  else c.whole_object ? Destroy(&gone->GetObject()) : Destroy(gone);
  event.Invoke(2);  // a deferred destruction has not happened yet: still listening
  run.Step(2);      // memory of the destroyed one is released at the end of the frame
  event.Invoke(3);
  if (c.immediate) EXPECT_EQ(g_heard, (std::vector<std::string>{"kept2", "kept3"}));
  else EXPECT_EQ(g_heard, (std::vector<std::string>{"gone2", "kept2", "kept3"}));
  // The count shows that the subscription was removed, not merely passed over when the event is
  // invoked.
  EXPECT_EQ(event.Count(), 1u);
  EXPECT_FALSE(event.Contains(gone, &Listener::Hear));
}

INSTANTIATE_TEST_SUITE_P(ComponentEvents, ListenerDestroyed,
                         ::testing::Values(DestroyCase{"Destroy", false, false},
                                           DestroyCase{"DestroyImmediate", false, true},
                                           DestroyCase{"DestroyItsObject", true, false},
                                           DestroyCase{"DestroyItsObjectImmediately", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComponentEvents, ImmediateDestructionBeforeTheFrameEndsCallsNothing) {
  Listener* l = MakeListener(event, "a");
  DestroyImmediate(l);
  event.Invoke(1);  // the component's memory still exists here, but it is destroyed
  EXPECT_TRUE(g_heard.empty());
  EXPECT_TRUE(event.Empty());
}

// Destroys or removes others while the event calls it.
class Remover : public Component {
  BRANNOC_COMPONENT(Remover)
 public:
  Event<int>* source = nullptr;
  Component* victim = nullptr;
  bool remove_self = false;
  void Hear(int v) {
    g_heard.push_back("remover" + std::to_string(v));
    if (remove_self) source->Remove(this, &Remover::Hear);
    if (victim) {
      DestroyImmediate(victim);
      // Cleared so that a second call does not destroy it again. When the victim is this component
      // itself, the write relies on its memory lasting until the end of the frame.
      victim = nullptr;
    }
  }
};
BRANNOC_REGISTER_COMPONENT(Remover) {}

TEST_F(ComponentEvents, AListenerDestroyingAnotherDuringTheCallSkipsIt) {
  auto* r = Object::Create("R")->AddComponent<Remover>();
  r->source = &event;
  event.Add(r, &Remover::Hear);
  // Subscribed after the remover, so it is destroyed before its turn in the same call; last shows
  // that the call goes on behind it.
  Listener* later = MakeListener(event, "later");
  MakeListener(event, "last");
  r->victim = later;
  event.Invoke(1);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover1", "last1"}));
  run.Step(1);
  g_heard.clear();
  event.Invoke(2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover2", "last2"}));
}

TEST_F(ComponentEvents, AListenerRemovingItselfDuringTheCallHearsOnce) {
  auto* r = Object::Create("R")->AddComponent<Remover>();
  r->source = &event;
  // The remover drops its own entry while the event is calling it, and next, right behind it, must
  // not lose its turn.
  r->remove_self = true;
  event.Add(r, &Remover::Hear);
  MakeListener(event, "next");
  event.Invoke(1);
  event.Invoke(2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover1", "next1", "next2"}));
}

TEST_F(ComponentEvents, AListenerDestroyingItselfDuringTheCallIsSafe) {
  auto* r = Object::Create("R")->AddComponent<Remover>();
  r->source = &event;
  // Its own victim: the component is destroyed while its method is still running, and the call
  // must go on to the next listener.
  r->victim = r;
  event.Add(r, &Remover::Hear);
  MakeListener(event, "next");
  event.Invoke(1);
  run.Step(1);
  event.Invoke(2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"remover1", "next1", "next2"}));
}

TEST_F(ComponentEvents, ALambdaOwnedByAComponentEndsWithIt) {
  Listener* l = MakeListener(event, "owned");
  // The lambda holds a raw pointer to the component; naming the component as owner is what stops
  // the lambda from being called once it is gone.
  event.Add(l, [l](int v) { l->Hear(v * 10); });
  // Has no owner, so it outlives the component and is removed through its handle.
  EventHandle free = event.Add([](int v) { g_heard.push_back("free" + std::to_string(v)); });
  event.Invoke(1);
  Destroy(&l->GetObject());
  run.Step(1);
  event.Invoke(2);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"owned1", "owned10", "free1", "free2"}));
  EXPECT_TRUE(event.Remove(free));
  EXPECT_TRUE(event.Empty());
}

}  // namespace
