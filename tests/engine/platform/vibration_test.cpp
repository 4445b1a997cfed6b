// The vibration service: the shared switch, its settings and the record of requests.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/platform/vibration.h"

namespace vibration_test {

using namespace engine;

TEST(Vibration, RequestsFollowTheSwitchAndTheSettings) {
  HeadlessRunner run;
  EXPECT_TRUE(Vibration::Enabled());
  Vibration::SetLength(40);
  Vibration::SetAmplitude(180);
  Vibration::Vibrate();
  ASSERT_EQ(Vibration::Requests().size(), 1u);
  EXPECT_EQ(Vibration::Requests()[0].length_ms, 40);
  EXPECT_EQ(Vibration::Requests()[0].amplitude, 180);
  EXPECT_FALSE(Vibration::Requests()[0].rumbled);  // no controller without the window system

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

}  // namespace vibration_test
