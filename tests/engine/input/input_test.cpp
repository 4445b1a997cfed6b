/*
 * Feeds pointer and key events to a headless runtime and checks what game code sees frame by
 * frame. Events go in between steps, through InputState or through the runner; Step then makes the
 * next frame, and the static Input functions read that frame. A touch shows one phase per frame,
 * so a press and release that arrive together are spread over two frames, and later events of that
 * finger may have to wait. The table tests write each frame as text, touches first and then
 * pointer events, to compare whole sequences.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/input/input.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"

namespace {

using namespace engine;

TEST(Input, ATapBetweenTwoFramesIsSeenBeganThenEnded) {
  HeadlessRunner run;
  InputState& in = run.GetRuntime().GetInput();
  in.PointerDown(0, {10, 20});
  in.PointerUp(0, {12, 20});
  run.Step(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::BEGAN);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  run.Step(1);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::ENDED);
  // The end carries the place of the release, not that of the press at (10, 20).
  EXPECT_EQ(Input::GetTouch(0).Position, Vector2(12, 20));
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
  EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::MOVED);
  EXPECT_EQ(Input::GetTouch(0).DeltaPosition, Vector2(30, -10));
  EXPECT_EQ(Input::GetTouch(1).Phase, TouchPhase::STATIONARY);
  // The mouse axes give a tenth of the first finger's movement: 30 becomes 3 and -10 becomes -1.
  // An axis with an unknown name reads 0 instead of failing.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Unknown"), 0.0f);
  // No new movement arrived, so the axis must fall back to 0 rather than keep its last value.
  run.Step(1);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST(Input, KeysAreDownForOneFrame) {
  HeadlessRunner run;
  run.PressKey(KeyCode::ESCAPE);
  run.Step(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::ESCAPE));
  EXPECT_TRUE(Input::GetKey(KeyCode::ESCAPE));
  // Nothing is sent before this step: the one PressKey gives both the frame with the key down and
  // the frame with its release.
  run.Step(1);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::ESCAPE));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::ESCAPE));
  EXPECT_EQ(KeyCodeFromName("ALPHA3"), KeyCode::ALPHA3);
  EXPECT_EQ(KeyCodeFromName("nope"), KeyCode::NONE);
}

// Events that arrive between two frames, and what each of the following frames shows.
struct BatchCase {
  const char* name;
  std::function<void(InputState&)> feed;
  std::vector<std::string> frames;  // touches ("BEGAN 0@10" = phase, finger, x) and events, per frame
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

// There is no default case, so compilers that warn about unhandled enumerators can point here when
// a phase is added.
const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::BEGAN: return "BEGAN";
    case TouchPhase::MOVED: return "MOVED";
    case TouchPhase::STATIONARY: return "STATIONARY";
    case TouchPhase::ENDED: return "ENDED";
    case TouchPhase::CANCELED: return "CANCELED";
  }
  return "?";
}

// Lower case keeps events apart from touch phases in the text of a frame.
const char* EventName(PointerEventKind k) {
  switch (k) {
    case PointerEventKind::DOWN: return "down";
    case PointerEventKind::MOVE: return "move";
    case PointerEventKind::UP: return "up";
    case PointerEventKind::CANCEL: return "cancel";
  }
  return "?";
}

class InputBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(InputBatches, AreSeenInOrderWithoutLosingABeginOrAnEnd) {
  HeadlessRunner run;
  // The whole batch goes in before the first step; the steps after it only let the queued events
  // come out.
  GetParam().feed(run.GetRuntime().GetInput());
  std::vector<std::string> seen;
  for (size_t i = 0; i < GetParam().frames.size(); ++i) {
    run.Step(1);
    std::string frame;
    for (const Touch& t : Input::Touches())
      frame += std::string(frame.empty() ? "" : " ") + PhaseName(t.Phase) + " " + std::to_string(t.FingerId) + "@" +
               std::to_string(int(t.Position.x));
    // The bar is written even without touches, so a quiet frame reads " |" and a press reads
    // "BEGAN 0@10 | down 0".
    frame += " |";
    for (const PointerEvent& e : run.GetRuntime().GetInput().FrameEvents())
      frame += std::string(" ") + EventName(e.Kind) + " " + std::to_string(e.PointerId);
    seen.push_back(frame);
  }
  EXPECT_EQ(seen, GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputBatches,
    ::testing::Values(
        BatchCase{"TwoTapsOfOneFinger",
                  [](InputState& in) {
                    // Four events of one finger take four frames, since each would otherwise hide
                    // the phase of the one before. The fifth frame shows that nothing is left
                    // over.
                    in.PointerDown(0, {10, 0});
                    in.PointerUp(0, {10, 0});
                    in.PointerDown(0, {50, 0});
                    in.PointerUp(0, {50, 0});
                  },
                  {"BEGAN 0@10 | down 0", "ENDED 0@10 | up 0", "BEGAN 0@50 | down 0", "ENDED 0@50 | up 0", " |"}},
        BatchCase{"TwoFingersDownOneUp",
                  [](InputState& in) {
                    // Both presses share the first frame because they belong to different fingers.
                    // The release of finger 0 has to wait for the second, where the move of finger
                    // 1 still follows it in order.
                    in.PointerDown(0, {10, 0});
                    in.PointerDown(1, {20, 0});
                    in.PointerUp(0, {10, 0});
                    in.PointerMove(1, {30, 0});
                  },
                  {"BEGAN 0@10 BEGAN 1@20 | down 0 down 1", "ENDED 0@10 MOVED 1@30 | up 0 move 1", "STATIONARY 1@30 |"}},
        BatchCase{"ATapInOneFrame",
                  [](InputState& in) { in.Tap(0, {10, 0}); },
                  {"BEGAN 0@10 | down 0 up 0", "ENDED 0@10 |", " |"}},
        BatchCase{"TwoTapsOfOneFingerInOneBatch",
                  [](InputState& in) {
                    // Tap reports down and up in the same frame, unlike a separate PointerDown and
                    // PointerUp, yet its touch still takes two frames to begin and end. The second
                    // tap therefore starts in the third frame.
                    in.Tap(0, {10, 0});
                    in.Tap(0, {50, 0});
                  },
                  {"BEGAN 0@10 | down 0 up 0", "ENDED 0@10 |", "BEGAN 0@50 | down 0 up 0", "ENDED 0@50 |", " |"}},
        BatchCase{"TapsOfTwoFingersTogether",
                  [](InputState& in) {
                    // Taps of different fingers do not wait for each other.
                    in.Tap(0, {10, 0});
                    in.Tap(1, {20, 0});
                  },
                  {"BEGAN 0@10 BEGAN 1@20 | down 0 up 0 down 1 up 1", "ENDED 0@10 ENDED 1@20 |", " |"}},
        BatchCase{"ATapWhileTheFingerIsStillBeginning",
                  [](InputState& in) {
                    // The press is never released before the tap, so the finger begins twice, at
                    // 10 and then at 40, and just one end follows.
                    in.PointerDown(0, {10, 0});
                    in.Tap(0, {40, 0});
                  },
                  {"BEGAN 0@10 | down 0", "BEGAN 0@40 | down 0 up 0", "ENDED 0@40 |", " |"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Input, ATouchReleasedAndPressedAgainBetweenFramesEndsBeforeItBeginsAgain) {
  HeadlessRunner run;
  InputState& in = run.GetRuntime().GetInput();
  in.PointerDown(0, {10, 0});
  // Two steps bring the touch past its beginning, so the release need not wait for that.
  run.Step(2);
  in.PointerUp(0, {10, 0});
  in.PointerDown(0, {40, 0});
  // The release takes this frame and the new press waits for the next. Shown together, they would
  // look like a finger that never lifted.
  run.Step(1);
  EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::ENDED);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  run.Step(1);
  EXPECT_EQ(Input::GetTouch(0).Phase, TouchPhase::BEGAN);
  EXPECT_EQ(Input::GetTouch(0).Position, Vector2(40, 0));
}

// What a game component reads in Update.
class TouchReader : public Component {
  BRANNOC_COMPONENT(TouchReader)
 public:
  std::vector<std::string> seen;
  // Runs inside the step, so it records what a component sees during the frame, along with the
  // frame's number, and not what is left after Step returns.
  void Update() override {
    for (const Touch& t : Input::Touches())
      seen.push_back(std::to_string(Time::FrameCount()) + " " + PhaseName(t.Phase) + " " +
                     std::to_string(int(t.Position.x)));
  }
};
BRANNOC_REGISTER_COMPONENT(TouchReader) {}

TEST(Input, EachTapOfTheRunnerLandsInTheStepItPrecedes) {
  HeadlessRunner run;
  auto* reader = Object::Create("Reader")->AddComponent<TouchReader>();
  // Uses up frame 1, so the tap that follows is seen to begin in frame 2.
  run.Step(1);
  run.Tap({10, 0});
  run.Step(1);
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"2 BEGAN 10"})) << "seen in the step after the tap";
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // Frame 3 shows the end of the first tap and frame 4 has no touch, which puts the next tap in
  // frame 5.
  run.Step(2);
  run.Tap({30, 0});  // a finger's next tap, after the last one ended
  run.Step(1);
  EXPECT_EQ(reader->seen, (std::vector<std::string>{"2 BEGAN 10", "3 ENDED 10", "5 BEGAN 30"}));
}

TEST(Input, KeyCodesOutsideTheTableAreIgnored) {
  HeadlessRunner run;
  InputState& in = run.GetRuntime().GetInput();
  // One code below the table, the first one past its end and one far beyond it. Used as an index
  // unchecked, each would reach outside the table.
  for (int code : {-1, int(KeyCode::COUNT), 5000}) {
    in.KeyDown(static_cast<KeyCode>(code));
    in.KeyUp(static_cast<KeyCode>(code));
  }
  // A real key must still work after the bad codes, and while it is down the bad ones must read as
  // not pressed.
  run.PressKey(KeyCode::A);
  run.Step(1);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  for (int code : {-1, int(KeyCode::COUNT), 5000}) {
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(code)));
    EXPECT_FALSE(Input::GetKeyDown(static_cast<KeyCode>(code)));
    EXPECT_FALSE(Input::GetKeyUp(static_cast<KeyCode>(code)));
  }
}

}  // namespace
