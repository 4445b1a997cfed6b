// Order of the messages components receive, on the real engine.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "engine/time/time.h"

namespace {

using namespace engine;

// Shared by the components and the test bodies, which add a -- entry to split the messages before
// a certain point of a case from those after it.
std::vector<std::string> g_log;

class Probe : public Component {
  BRANNOC_COMPONENT(Probe)
 public:
  std::string Label = "p";
  int updates = 0;
  void Awake() override { g_log.push_back(Label + ".Awake"); }
  void OnEnable() override { g_log.push_back(Label + ".OnEnable"); }
  void Start() override { g_log.push_back(Label + ".Start"); }
  void Update() override {
    // Logs only the first update, so an expected list does not depend on how many frames a case
    // runs.
    if (updates++ == 0) g_log.push_back(Label + ".Update");
  }
  void OnDisable() override { g_log.push_back(Label + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(Label + ".OnDestroy"); }
};

BRANNOC_REGISTER_COMPONENT(Probe) { r.Field("Label", &Probe::Label); }

struct Case {
  const char* name;
  std::function<void(HeadlessRunner&)> act;
  std::vector<std::string> expected;
};

Probe* AddProbe(Object* o, const char* label) {
  // Label is known only after AddComponent returns, so Awake/OnEnable of an active object log "p".
  auto* p = o->AddComponent<Probe>();
  p->Label = label;
  return p;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LifecycleOrder : public ::testing::TestWithParam<Case> {};

TEST_P(LifecycleOrder, MessagesArriveInOrder) {
  HeadlessRunner run;
  g_log.clear();
  GetParam().act(run);
  EXPECT_EQ(g_log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleOrder,
    ::testing::Values(
        Case{"CreateOnActiveObject",
             [](HeadlessRunner& run) {
               AddProbe(Object::Create("A"), "a");
               // The second frame shows that neither Awake nor Start comes again.
               run.Step(2);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update"}},
        Case{"CreateOnInactiveObjectWaitsForActivation",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               o->SetActive(false);
               AddProbe(o, "a");
               run.Step(2);
               g_log.push_back("--");
               // The activation sends the Awake and OnEnable held back until now, by which time
               // the label is set; hence a.Awake here and not p.Awake.
               o->SetActive(true);
               run.Step(1);
             },
             {"--", "a.Awake", "a.OnEnable", "a.Start", "a.Update"}},
        Case{"DeactivateAndReactivate",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               AddProbe(o, "a");
               run.Step(1);
               o->SetActive(false);
               // Reactivation brings OnEnable alone: Awake and Start have already been sent.
               o->SetActive(true);
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update", "a.OnDisable", "a.OnEnable"}},
        Case{"DisableComponentThenEnable",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               Probe* p = AddProbe(o, "a");
               // Disabled before its first frame, so Start is held back until a frame on which the
               // component is enabled.
               p->SetEnabled(false);
               run.Step(1);
               g_log.push_back("--");
               p->SetEnabled(true);
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.OnDisable", "--", "a.OnEnable", "a.Start", "a.Update"}},
        Case{"DisabledBeforeAwakeStillAwakesButNeverStarts",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               o->SetActive(false);
               Probe* p = AddProbe(o, "a");
               // Activation still wakes a disabled component, but sends it no OnEnable, Start or
               // Update.
               p->SetEnabled(false);
               o->SetActive(true);
               run.Step(2);
             },
             {"a.Awake"}},
        Case{"DestroyTakesEffectAtEndOfFrame",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               AddProbe(o, "a");
               run.Step(1);
               // Both messages come after the mark because the destruction waits for the end of
               // the next frame.
               Destroy(o);
               g_log.push_back("--");
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update", "--", "a.OnDisable", "a.OnDestroy"}},
        Case{"DestroyImmediateRunsAtOnce",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               AddProbe(o, "a");
               // No frame has run yet, so there is neither Start nor Update in the list.
               DestroyImmediate(o);
               g_log.push_back("--");
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.OnDisable", "a.OnDestroy", "--"}},
        Case{"DestroyNeverAwokenSendsNothing",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               o->SetActive(false);
               AddProbe(o, "a");
               // A component that never woke gets no OnDestroy either.
               Destroy(o);
               run.Step(1);
             },
             {}},
        Case{"DeactivatingParentReachesChildren",
             [](HeadlessRunner& run) {
               Object* parent = Object::Create("P");
               Object* child = Object::Create("C", &parent->GetTransform());
               AddProbe(child, "c");
               run.Step(1);
               // The child keeps its own active flag, but what counts is the hierarchy: it gets
               // one OnDisable and one OnEnable, both caused by the parent.
               parent->SetActive(false);
               child->SetActive(true);  // still inactive in the hierarchy
               parent->SetActive(true);
             },
             {"p.Awake", "p.OnEnable", "c.Start", "c.Update", "c.OnDisable", "c.OnEnable"}},
        Case{"ChildAddedUnderInactiveParentWakesWithIt",
             [](HeadlessRunner& run) {
               Object* parent = Object::Create("P");
               parent->SetActive(false);
               Object* child = Object::Create("C", &parent->GetTransform());
               AddProbe(child, "c");
               g_log.push_back("--");
               // No frame follows, so the list stops short of Start.
               parent->SetActive(true);
             },
             {"--", "c.Awake", "c.OnEnable"}},
        Case{"StartOnceBeforeFirstUpdateOnly",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               AddProbe(o, "a");
               run.Step(1);
               o->SetActive(false);
               o->SetActive(true);
               run.Step(3);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update", "a.OnDisable", "a.OnEnable"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Lifecycle, DestroyedObjectReadsEmptyThroughRef) {
  HeadlessRunner run;
  Object* o = Object::Create("A");
  Probe* p = o->AddComponent<Probe>();
  Ref<Object> ro = o;
  Ref<Probe> rp = p;
  // The transform goes with its object, so a reference to it must read empty as well.
  Ref<Transform> rt = &o->GetTransform();
  EXPECT_TRUE(ro && rp && rt);
  Destroy(o);
  EXPECT_TRUE(ro) << "Destroy waits for the end of the frame";
  run.Step(1);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rp);
  EXPECT_FALSE(rt);
  EXPECT_TRUE(ro.Expired());
  // Expired tells a target that is gone from a reference that was never set.
  EXPECT_FALSE(Ref<Object>().Expired());
}

// Destroys its object from its own first update. The pause counters serve another test, which runs
// no frame, so its components live through it.
class SelfDestroyer : public Component {
  BRANNOC_COMPONENT(SelfDestroyer)
 public:
  int pauses = 0, resumes = 0, after = 0;
  void Update() override {
    DestroyImmediate(&GetObject());
    ++after;  // still valid memory until the end of the frame
  }
  void OnApplicationPause(bool paused) override { (paused ? pauses : resumes)++; }
};
BRANNOC_REGISTER_COMPONENT(SelfDestroyer) {}

TEST(Lifecycle, DestroyingItsOwnObjectInsideUpdateIsSafe) {
  HeadlessRunner run;
  Object* o = Object::Create("A");
  // Held through a reference because a plain pointer would be left dangling after the step.
  Ref<SelfDestroyer> d = o->AddComponent<SelfDestroyer>();
  run.Step(1);  // address sanitizer catches any use of freed memory here
  EXPECT_FALSE(d);
  run.Step(1);
}

TEST(Lifecycle, ApplicationPauseReachesEveryComponentOnceEachWay) {
  HeadlessRunner run;
  Object* a = Object::Create("A");
  Object* b = Object::Create("B");
  b->SetActive(false);
  auto* ca = a->AddComponent<SelfDestroyer>();
  auto* cb = b->AddComponent<SelfDestroyer>();
  // Disabled and on an inactive object, so neither state keeps the pause message away.
  cb->SetEnabled(false);
  run.GetRuntime().SetApplicationPaused(true);
  run.GetRuntime().SetApplicationPaused(true);  // no change, no second message
  run.GetRuntime().SetApplicationPaused(false);
  EXPECT_EQ(ca->pauses, 1);
  EXPECT_EQ(ca->resumes, 1);
  EXPECT_EQ(cb->pauses, 1);
  EXPECT_EQ(cb->resumes, 1);
}

// ---- destruction and changes made from inside the messages -----------------------------------

// A component that logs its messages under a label and runs a hook in some of them.
struct Hooks {
  // The empty defaults let a case name just the hooks it needs in a designated initialiser.
  std::function<void(Component&)> awake = {}, enable = {}, update = {}, disable = {}, destroy = {};
};

class Hook : public Component {
  BRANNOC_COMPONENT(Hook)
 public:
  // Defined further down, after the globals it takes the label and hooks from.
  Hook();
  std::string label;
  Hooks hooks;
  bool updated = false;
  void Awake() override { Note("Awake", hooks.awake); }
  void OnEnable() override { Note("OnEnable", hooks.enable); }
  void Start() override { g_log.push_back(label + ".Start"); }
  void Update() override {
    if (!updated) Note("Update", hooks.update);
    updated = true;
  }
  void OnDisable() override { Note("OnDisable", hooks.disable); }
  void OnDestroy() override { Note("OnDestroy", hooks.destroy); }

 private:
  void Note(const char* what, const std::function<void(Component&)>& hook) {
    // Logged before the hook runs, so whatever the hook triggers appears after the message that
    // caused it.
    g_log.push_back(label + "." + what);
    if (hook) hook(*this);
  }
};
BRANNOC_REGISTER_COMPONENT(Hook) { r.Field("Label", &Hook::label); }

// The label and hooks of the next Hook made: they are in place before its Awake runs.
std::string g_next_label = "h";
Hooks g_next_hooks;
// Takes the hooks and then empties the global, since a moved-from function holds an unspecified
// value. Without that, a Hook made later by other means, such as from a template, could inherit
// them.
Hook::Hook() : label(g_next_label), hooks(std::move(g_next_hooks)) { g_next_hooks = {}; }

// Fills the globals right before the component is built. A hook may call this again from inside
// Awake or OnDestroy, because the constructor has already taken the outer values by then.
Hook* AddHook(Object* o, std::string label, Hooks hooks = {}) {
  g_next_label = std::move(label);
  g_next_hooks = std::move(hooks);
  return o->AddComponent<Hook>();
}

class ChangesFromInsideMessages : public ::testing::TestWithParam<Case> {};

TEST_P(ChangesFromInsideMessages, KeepTheOrderAndLeaveNothingBehind) {
  HeadlessRunner run;
  g_log.clear();
  GetParam().act(run);
  // The expected lists cover these two frames as well, which is where Start and Update come from,
  // since no case here steps the runner itself.
  run.Step(2);  // the address sanitizer catches anything left pointing at released memory
  EXPECT_EQ(g_log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChangesFromInsideMessages,
    ::testing::Values(
        Case{"ComponentAddedInOnDestroyGoesWithItsObject",
             [](HeadlessRunner&) {
               Object* o = Object::Create("A");
               // The component arrives while its object is being destroyed. It still gets the full
               // sequence from Awake to OnDestroy, but no Start, as it is gone before a frame
               // runs.
               AddHook(o, "a", {.destroy = [](Component& c) { AddHook(&c.GetObject(), "late"); }});
               DestroyImmediate(o);
             },
             {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy", "late.Awake", "late.OnEnable", "late.OnDisable",
              "late.OnDestroy"}},
        Case{"ChildCreatedInItsParentsOnDestroyGoesWithIt",
             [](HeadlessRunner&) {
               Object* p = Object::Create("P");
               AddHook(p, "p", {.destroy = [](Component& c) {
                         // The new child is woken and then destroyed along with the parent,
                         // instead of being left alive under a parent that is gone.
                         AddHook(Object::Create("Late", &c.GetTransform()), "late");
                       }});
               DestroyImmediate(p);
             },
             {"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnDestroy", "late.Awake", "late.OnEnable", "late.OnDisable",
              "late.OnDestroy"}},
        Case{"ChildsOnDestroyDestroysItsSiblingAndAnotherObject",
             [](HeadlessRunner&) {
               Object* p = Object::Create("P");
               Object* x = Object::Create("X");
               AddHook(p, "p");
               // Made before C1 so that the hook of C1 can capture it, but parented after C1 so
               // that it comes later among the children.
               Object* c2 = Object::Create("C2");
               AddHook(Object::Create("C1", &p->GetTransform()), "c1", {.destroy = [x, c2](Component&) {
                         DestroyImmediate(x);
                         DestroyImmediate(c2);
                       }});
               c2->GetTransform().SetParent(&p->GetTransform());
               AddHook(c2, "c2");
               AddHook(x, "x");
               // Drops the creation messages, so the list starts with the destruction.
               g_log.clear();
               // Children go before their parent. C1's hook destroys X and C2 on the way, so C2 is
               // already gone when its turn comes and sends nothing twice.
               DestroyImmediate(p);
             },
             {"c1.OnDisable", "c1.OnDestroy", "x.OnDisable", "x.OnDestroy", "c2.OnDisable", "c2.OnDestroy", "p.OnDisable",
              "p.OnDestroy"}},
        Case{"ReenabledInsideItsOwnOnDisableWhileBeingDestroyed",
             [](HeadlessRunner&) {
               Object* o = Object::Create("A");
               // Toggles the component while it is being disabled by its own destruction; no
               // second OnEnable or OnDisable may result.
               Hook* h = AddHook(o, "a", {.disable = [](Component& c) {
                                   c.SetEnabled(false);
                                   c.SetEnabled(true);
                                 }});
               DestroyImmediate(h);
             },
             {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}},
        Case{"InstantiateInsideAwakeAndAddComponentInsideOnEnable",
             [](HeadlessRunner&) {
               // Static so that the awake hook can use it without a capture.
               static Template t;
               t = Template::Parse(R"({"name": "B", "components": [{"type": "Hook", "fields": {"Label": "b"}}]})", "B")
                       .Value();
               Object* o = Object::Create("A");
               // B is woken in full inside A's Awake, before A gets OnEnable. The field from the
               // template replaces the label the constructor took, which gives b in the log.
               AddHook(o, "a", {.awake = [](Component&) { Instantiate(t); },
                                .enable = [](Component& c) { AddHook(&c.GetObject(), "c"); }});
             },
             {"a.Awake", "b.Awake", "b.OnEnable", "a.OnEnable", "c.Awake", "c.OnEnable", "a.Start", "b.Start",
              "c.Start", "a.Update", "b.Update", "c.Update"}},
        Case{"ComponentAddedDuringUpdateStartsBeforeItsFirstUpdateOnTheNextFrame",
             [](HeadlessRunner&) {
               // B joins during the updates of the first frame, so its Start and first update fall
               // on the second; the test's two frames are just enough.
               AddHook(Object::Create("A"), "a", {.update = [](Component&) { AddHook(Object::Create("B"), "b"); }});
             },
             {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "b.Awake", "b.OnEnable", "b.Start", "b.Update"}},
        Case{"ReparentedUnderAnInactiveParentAndBack",
             [](HeadlessRunner&) {
               Object* off = Object::Create("Off");
               off->SetActive(false);
               Object* c = Object::Create("C");
               AddHook(c, "c");
               // Moving under an inactive parent disables the component as SetActive(false) would,
               // and moving out enables it again, without a second Awake.
               c->GetTransform().SetParent(&off->GetTransform());
               EXPECT_FALSE(c->ActiveInHierarchy());
               c->GetTransform().SetParent(nullptr);
               // Made under the inactive parent: awoken only when moved out from under it.
               Object* d = Object::Create("D", &off->GetTransform());
               AddHook(d, "d");
               g_log.push_back("--");
               // The first time D is active in the hierarchy, so Awake comes now.
               d->GetTransform().SetParent(nullptr);
             },
             {"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable", "--", "d.Awake", "d.OnEnable", "c.Start",
              "d.Start", "c.Update", "d.Update"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Lifecycle, ParentsThatAreGoneOrGoingAreRefused) {
  HeadlessRunner run;
  LogCapture capture;
  // A parent destroyed at once earlier in the frame: its memory is released at the end of it.
  Object* gone = Object::Create("Gone");
  DestroyImmediate(gone);
  Object* made = Object::Create("Made", &gone->GetTransform());
  Object* copy = Instantiate(*Object::Create("Original"), &gone->GetTransform());
  // Set as parent while that parent's own OnDestroy runs.
  Object* stray = Object::Create("Stray");
  Object* going = Object::Create("Going");
  // Runs inside the first frame below, when the deferred destruction of Going is carried out.
  AddHook(going, "g", {.destroy = [stray](Component& c) { stray->GetTransform().SetParent(&c.GetTransform()); }});
  Destroy(going);
  run.Step(2);
  for (Object* o : {made, copy, stray}) {
    // Each object stays alive as a root at the origin: losing the requested parent does not cost
    // the object itself.
    EXPECT_EQ(o->GetTransform().Parent(), nullptr) << o->Name();
    EXPECT_FALSE(o->IsDestroyed()) << o->Name();
    EXPECT_EQ(o->GetTransform().Position(), Vector3::Zero()) << o->Name();
  }
  // One error for each refusal.
  EXPECT_EQ(capture.Lines(LogLevel::ERROR).size(), 3u);
}

// The frame messages reach a component whichever way it came into a scene (each way registers it
// with the scene, which is where the messages its type overrides are noted).
class Beat : public Component {
  BRANNOC_COMPONENT(Beat)
 public:
  // Filled by Awake, so components the test holds no pointer to, such as copies, are counted too.
  // The list outlives each runner, hence the clear at the start of a test.
  static inline std::vector<Beat*> all;
  int fixed = 0, updates = 0, late = 0;
  void Awake() override { all.push_back(this); }
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++late; }
};
BRANNOC_REGISTER_COMPONENT(Beat) {}

// Overrides nothing itself: the messages of the type it derives from still reach it.
class BeatChild : public Beat {
  BRANNOC_COMPONENT(BeatChild)
};
BRANNOC_REGISTER_COMPONENT(BeatChild) {}

struct WayIn {
  const char* name;
  std::function<void(HeadlessRunner&)> act;
  size_t beats;  // components expected to beat
};
void PrintTo(const WayIn& w, std::ostream* os) { *os << w.name; }

class FrameMessages : public ::testing::TestWithParam<WayIn> {};

TEST_P(FrameMessages, ReachComponentsHoweverTheyCameIn) {
  // An empty scene, so after loading it the components left are those kept on purpose.
  SceneManager::Register("BeatNext", [] {});
  HeadlessRunner run;
  Beat::all.clear();
  GetParam().act(run);
  // The set-up has already run frames, so counting starts afresh here.
  for (Beat* b : Beat::all) b->fixed = b->updates = b->late = 0;
  const double fixed_before = Time::Current().FixedTime;
  run.Step(10);
  // How many fixed steps fall into ten frames depends on the clock's remainder, so the number is
  // derived from the fixed time that passed. Rounding removes floating-point error before the
  // count is compared.
  const long steps = std::lround((Time::Current().FixedTime - fixed_before) / Time::FixedDeltaTime());
  // Without this, a run with no fixed step would pass while testing nothing.
  ASSERT_GT(steps, 0);
  ASSERT_EQ(Beat::all.size(), GetParam().beats);
  for (Beat* b : Beat::all) {
    EXPECT_EQ(b->updates, 10);
    EXPECT_EQ(b->late, 10);
    EXPECT_EQ(b->fixed, steps);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrameMessages,
    ::testing::Values(
        WayIn{"AddComponent", [](HeadlessRunner& run) { Object::Create("A")->AddComponent<Beat>(); run.Step(1); }, 1},
        WayIn{"DerivedType", [](HeadlessRunner& run) { Object::Create("A")->AddComponent<BeatChild>(); run.Step(1); }, 1},
        WayIn{"ActivatedLater",
              [](HeadlessRunner& run) {
                Object* o = Object::Create("A");
                o->SetActive(false);
                o->AddComponent<Beat>();
                // A frame spent inactive first, so the activation happens after the scene has
                // already been running.
                run.Step(1);
                o->SetActive(true);
                run.Step(1);
              },
              1},
        WayIn{"CopyOfALiveObject",
              [](HeadlessRunner& run) {
                Object* o = Object::Create("A");
                o->AddComponent<Beat>();
                // Both the original and the copy wake, which gives two beats.
                Instantiate(*o);
                run.Step(1);
              },
              2},
        WayIn{"KeptAcrossASceneLoad",
              [](HeadlessRunner& run) {
                Object* o = Object::Create("A");
                o->AddComponent<Beat>();
                run.Step(1);
                // Marks the object before the load, which would otherwise take it with the old
                // scene.
                DontDestroyOnLoad(o);
                run.LoadScene("BeatNext");
                run.Step(1);
              },
              1}));


}  // namespace
