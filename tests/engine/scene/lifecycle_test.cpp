// Order of the messages components receive, on the real engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"

namespace lifecycle_test {

using namespace engine;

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
               o->SetActive(true);
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update", "a.OnDisable", "a.OnEnable"}},
        Case{"DisableComponentThenEnable",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               Probe* p = AddProbe(o, "a");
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
               Destroy(o);
               g_log.push_back("--");
               run.Step(1);
             },
             {"p.Awake", "p.OnEnable", "a.Start", "a.Update", "--", "a.OnDisable", "a.OnDestroy"}},
        Case{"DestroyImmediateRunsAtOnce",
             [](HeadlessRunner& run) {
               Object* o = Object::Create("A");
               AddProbe(o, "a");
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
  Ref<Transform> rt = &o->GetTransform();
  EXPECT_TRUE(ro && rp && rt);
  Destroy(o);
  EXPECT_TRUE(ro) << "Destroy waits for the end of the frame";
  run.Step(1);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rp);
  EXPECT_FALSE(rt);
  EXPECT_TRUE(ro.Expired());
  EXPECT_FALSE(Ref<Object>().Expired());
}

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
  cb->SetEnabled(false);
  run.GetRuntime().SetApplicationPaused(true);
  run.GetRuntime().SetApplicationPaused(true);  // no change, no second message
  run.GetRuntime().SetApplicationPaused(false);
  EXPECT_EQ(ca->pauses, 1);
  EXPECT_EQ(ca->resumes, 1);
  EXPECT_EQ(cb->pauses, 1);
  EXPECT_EQ(cb->resumes, 1);
}

}  // namespace lifecycle_test
