#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/headless_runner.h"
#include "engine/input/input.h"

namespace {

using namespace engine;

TEST(Input, ATapBetweenTwoFramesIsSeenBeganThenEnded) {
  HeadlessRunner run;
  InputState& in = run.GetRuntime().GetInput();
  in.PointerDown(0, {10, 20});
  in.PointerUp(0, {12, 20});
  run.Step(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::BEGAN);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  run.Step(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::ENDED);
  EXPECT_EQ(Input::GetTouch(0).position, Vector2(12, 20));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  run.Step(1);
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST(Input, MovesDeltasAxesAndTwoFingers) {
  HeadlessRunner run;
  run.PointerDown({100, 100}, 0);
  run.PointerDown({200, 100}, 1);
  run.Step(1);
  EXPECT_EQ(Input::TouchCount(), 2);
  run.PointerMove({130, 90}, 0);
  run.Step(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::MOVED);
  EXPECT_EQ(Input::GetTouch(0).delta_position, Vector2(30, -10));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::STATIONARY);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Unknown"), 0.0f);
  run.Step(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST(Input, KeysAreDownForOneFrame) {
  HeadlessRunner run;
  run.PressKey(KeyCode::ESCAPE);
  run.Step(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::ESCAPE));
  EXPECT_TRUE(Input::GetKey(KeyCode::ESCAPE));
  run.Step(1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::ESCAPE));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::ESCAPE));
  EXPECT_EQ(KeyCodeFromName("ALPHA3"), KeyCode::ALPHA3);
  EXPECT_EQ(KeyCodeFromName("nope"), KeyCode::NONE);
}

TEST(Input, SafeAreaIsTheScreenUnlessSimulated) {
  HeadlessRunner run;
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
  setenv("BRANNOC_SAFE_AREA", "0,40,540,880", 1);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 40, 540, 880}));
  setenv("BRANNOC_SAFE_AREA", "garbage", 1);
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
  unsetenv("BRANNOC_SAFE_AREA");
}

}  // namespace
