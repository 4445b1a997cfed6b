// The vibration service: the shared switch, its settings and the record of requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/app/runtime.h"
#include "engine/core/log.h"
#include "engine/platform/vibration.h"

namespace {

using namespace engine;

TEST(Vibration, RequestsFollowTheSwitchAndTheSettings) {
  HeadlessRunner run;
  EXPECT_TRUE(Vibration::Enabled());
  Vibration::SetLength(40);
  Vibration::SetAmplitude(180);
  Vibration::Vibrate();
  ASSERT_EQ(Vibration::Requests().size(), 1u);
  EXPECT_EQ(Vibration::Requests()[0].LengthMs, 40);
  EXPECT_EQ(Vibration::Requests()[0].Amplitude, 180);
  EXPECT_FALSE(Vibration::Requests()[0].Rumbled);  // no controller without the window system

  Vibration::SetEnabled(false);
  Vibration::Vibrate();
  EXPECT_EQ(Vibration::Requests().size(), 1u);
  Vibration::SetEnabled(true);

  Vibration::SetAmplitude(1000);
  Vibration::SetLength(-5);
  EXPECT_EQ(Vibration::Amplitude(), 255);
  EXPECT_EQ(Vibration::Length(), 0);
  Vibration::Vibrate();  // zero length: nothing to do
  EXPECT_EQ(Vibration::Requests().size(), 1u);
}

TEST(Vibration, EachRuntimeStartsSwitchedOnWithNoRecord) {
  {
    HeadlessRunner run;
    Vibration::SetEnabled(false);
    Vibration::Vibrate();
  }
  HeadlessRunner run;
  EXPECT_TRUE(Vibration::Enabled());
  EXPECT_TRUE(Vibration::Requests().empty());
}

// A back end that remembers what it was asked, as a phone's vibrator would be asked.
class Recording : public VibrationBackend {
 public:
  explicit Recording(std::vector<std::string>& asked) : asked_(asked) {}
  const char* Name() const override { return "recording"; }
  bool Vibrate(int length_ms, int amplitude) override {
    asked_.push_back(std::to_string(length_ms) + "/" + std::to_string(amplitude));
    return true;
  }

 private:
  std::vector<std::string>& asked_;
};

TEST(Vibration, HeadlessRunsUseTheHeadlessBackEnd) {
  HeadlessRunner run;
  EXPECT_STREQ(run.GetRuntime().GetSystem<VibrationSystem>()->BackendName(), "headless");
}

TEST(Vibration, TheBackEndGetsOnlyWhatTheSwitchLetsThrough) {
  HeadlessRunner run;
  std::vector<std::string> asked;
  run.GetRuntime().GetSystem<VibrationSystem>()->UseBackend(std::make_unique<Recording>(asked));
  Vibration::SetLength(9000);  // clamped to 5000
  Vibration::SetAmplitude(0);  // clamped to 1
  Vibration::Vibrate();
  Vibration::SetEnabled(false);
  Vibration::Vibrate();
  Vibration::SetEnabled(true);
  Vibration::SetLength(0);
  Vibration::Vibrate();
  EXPECT_EQ(asked, (std::vector<std::string>{"5000/1"}));
  ASSERT_EQ(Vibration::Requests().size(), 1u);
  EXPECT_TRUE(Vibration::Requests()[0].Rumbled) << "the back end took it";
}

TEST(Vibration, TheDesktopBackEndLogsEachRequest) {
  // SDL's controller support is not running here, so no device takes it.
  LogCapture log;
  auto desktop = MakeDesktopVibrationBackend();
  EXPECT_STREQ(desktop->Name(), "desktop");
  EXPECT_FALSE(desktop->Vibrate(40, 180));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Vibration: 40 ms at amplitude 180 (no device)"}));
}

}  // namespace
