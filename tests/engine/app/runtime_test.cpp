// The runtime's start and end: what components and systems see when it goes away.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/core/system.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

// The components and the Recorder system append to this one list, so it shows their order relative
// to each other. It is global because the last lines are written after the test's own objects are
// gone.
std::vector<std::string> g_log;
// Recorder stays silent until this is set, so other runners leave no lines from it. Witness
// ignores the flag and logs whenever it is called.
bool g_recording = false;

class Recorder : public System {
 public:
  void OnSceneUnloading(Scene& scene) override {
    if (g_recording) g_log.push_back("unloading " + scene.Name());
  }
  void OnShutdown() override {
    if (g_recording) g_log.push_back("system.OnShutdown");
  }
};
BRANNOC_REGISTER_SYSTEM(Recorder, 1000);

class Witness : public Component {
  BRANNOC_COMPONENT(Witness)
 public:
  bool spawn = false;
  void OnEnable() override { g_log.push_back(GetObject().Name() + ".OnEnable"); }
  void OnDisable() override { g_log.push_back(GetObject().Name() + ".OnDisable"); }
  void OnDestroy() override {
    g_log.push_back(GetObject().Name() + ".OnDestroy");
    // The new Witness has spawn false, so destroying "late" makes nothing more and the chain ends
    // after one object.
    if (spawn) Object::Create("late")->AddComponent<Witness>();
  }
};
BRANNOC_REGISTER_COMPONENT(Witness) {}

TEST(Runtime, ShutdownDestroysEveryObjectThenShutsTheSystemsDown) {
  g_log.clear();
  {
    HeadlessRunner run;
    Object* kept = Object::Create("kept");
    kept->AddComponent<Witness>()->spawn = true;  // makes an object while the runtime goes away
    DontDestroyOnLoad(kept);
    Object::Create("level")->AddComponent<Witness>();
    run.Step(1);
    // Drops the OnEnable lines of "kept" and "level", so that only the shutdown is compared.
    g_log.clear();
    g_recording = true;
  }
  g_recording = false;
  // "Untitled" is unloaded twice because "late" appears while "kept" is being destroyed, after the
  // first pass. Systems shut down only once that straggler is gone too.
  EXPECT_EQ(g_log, (std::vector<std::string>{"unloading Untitled", "level.OnDisable", "level.OnDestroy",
                                             "unloading DontDestroyOnLoad", "kept.OnDisable", "kept.OnDestroy",
                                             "late.OnEnable", "unloading Untitled", "late.OnDisable", "late.OnDestroy",
                                             "system.OnShutdown"}));
}

TEST(Runtime, HeadlessFramesMustTakeTime) {
  // A frame of no time (or of no number) would make AdvanceSeconds run forever.
  for (const float frame : {0.0f, -0.01f, std::nanf(""), INFINITY}) {
    HeadlessOptions options;
    options.FrameTime = frame;
    // The braces matter: with parentheses the statement would declare a new variable called
    // options instead of constructing a runner from it.
    EXPECT_THROW(HeadlessRunner{options}, std::invalid_argument) << frame;
  }
  HeadlessOptions options;
  options.FrameTime = 0.1f;
  HeadlessRunner run(options);
  EXPECT_EQ(run.AdvanceSeconds(0.5f), 5);
}

}  // namespace
