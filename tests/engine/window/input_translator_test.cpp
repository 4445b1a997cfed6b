#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/input/input.h"
#include "engine/input/text_input.h"
#include "engine/window/input_translator.h"

namespace engine {
namespace {

// A 540 x 960 window drawn at twice the pixels (a high-DPI screen), fed through InputState.
struct Fixture {
  InputState state;
  InputTranslator in{state};
  Fixture() { in.SetMetrics({.WindowWidth = 540, .WindowHeight = 960, .DrawableWidth = 1080, .DrawableHeight = 1920}); }
  // Applies what arrived, as the frame loop does.
  void Frame() {
    state.BeginFrame();
    in.BeginPump();
  }
  const Touch* Find(int id) const {
    for (const Touch& t : state.Touches())
      if (t.FingerId == id) return &t;
    return nullptr;
  }
};

TEST(InputTranslator, PositionsArePixelsFromTheBottomLeft) {
  Fixture f;
  // Window points (mouse), origin top-left, at twice the density.
  const std::pair<Vector2, Vector2> window[] = {
      {{0, 0}, {0, 1920}}, {{540, 960}, {1080, 0}}, {{270, 240}, {540, 1440}}, {{0.25f, 0.75f}, {0.5f, 1918.5f}}};
  for (const auto& [in, out] : window)
    EXPECT_TRUE(Vector3::Approximately(f.in.WindowToPixels(in.x, in.y), out, 1e-2f)) << in.x << ", " << in.y;
  // Touch coordinates 0..1 of the window, origin top-left.
  const std::pair<Vector2, Vector2> touch[] = {
      {{0, 0}, {0, 1920}}, {{1, 1}, {1080, 0}}, {{0.25f, 0.75f}, {270, 480}}, {{0.5f, 0.5f}, {540, 960}}};
  for (const auto& [in, out] : touch)
    EXPECT_TRUE(Vector3::Approximately(f.in.NormalizedToPixels(in.x, in.y), out, 1e-2f)) << in.x << ", " << in.y;
}

TEST(InputTranslator, MouseIsTouchZeroAndSyntheticDuplicatesAreDropped) {
  Fixture f;
  // The platform's copies: a mouse click made from a touch, a touch made from the mouse.
  f.in.MouseButton(true, 10, 10, /*synthetic=*/true);
  f.in.FingerDown(-1, 0, 0.5f, 0.5f, /*synthetic=*/true);
  f.Frame();
  EXPECT_TRUE(f.state.Touches().empty());

  f.in.MouseButton(true, 100, 200, false);
  f.Frame();
  ASSERT_EQ(f.state.Touches().size(), 1u);
  EXPECT_EQ(f.state.Touches()[0].FingerId, 0);
  EXPECT_EQ(f.state.Touches()[0].Phase, TouchPhase::BEGAN);
  EXPECT_TRUE(Vector3::Approximately(f.state.Touches()[0].Position, Vector2{200, 1520}));
  f.in.MouseMove(110, 200, 10, 0, false);
  f.Frame();
  EXPECT_EQ(f.Find(0)->Phase, TouchPhase::MOVED);
  EXPECT_TRUE(Vector3::Approximately(f.Find(0)->DeltaPosition, Vector2{20, 0}));
  EXPECT_TRUE(Vector3::Approximately(f.state.PointerDelta(), Vector2{20, 0})) << "pointer axes in pixels";
  f.in.MouseButton(false, 110, 200, false);
  f.Frame();
  EXPECT_EQ(f.Find(0)->Phase, TouchPhase::ENDED);
}

TEST(InputTranslator, FingersTakeTheLowestFreeIds) {
  Fixture f;
  f.in.FingerDown(7, 1001, 0.1f, 0.1f, false);  // -> 0
  f.in.FingerDown(7, 1002, 0.2f, 0.2f, false);  // -> 1
  f.Frame();
  EXPECT_NE(f.Find(0), nullptr);
  EXPECT_NE(f.Find(1), nullptr);
  f.in.FingerUp(7, 1001, 0.1f, 0.1f, false);
  f.Frame();
  f.Frame();
  f.in.FingerDown(7, 1003, 0.3f, 0.3f, false);  // 0 is free again
  f.in.MouseButton(true, 10, 10, false);        // the mouse takes the next free one
  f.Frame();
  ASSERT_NE(f.Find(0), nullptr);
  EXPECT_TRUE(Vector3::Approximately(f.Find(0)->Position, f.in.NormalizedToPixels(0.3f, 0.3f)));
  EXPECT_EQ(f.in.MouseId(), 2);
  // Moves of an unknown finger are ignored.
  f.in.FingerMove(7, 9999, 0.5f, 0.5f, false);
  f.in.FingerUp(7, 9999, 0.5f, 0.5f, false);
  f.Frame();
  EXPECT_EQ(f.state.Touches().size(), 3u);
}

TEST(InputTranslator, CtrlWheelIsAPinchOfTwoTouches) {
  Fixture f;
  f.in.Wheel(0, 1, /*ctrl=*/true, 270, 480, false);
  f.Frame();
  ASSERT_EQ(f.state.Touches().size(), 2u);
  EXPECT_TRUE(f.in.PinchActive());
  for (const Touch& t : f.state.Touches()) EXPECT_EQ(t.Phase, TouchPhase::BEGAN);
  float span0 = Vector2::Distance(f.state.Touches()[0].Position, f.state.Touches()[1].Position);
  EXPECT_NEAR(span0, 2 * InputTranslator::kPinchStartHalfSpan, 1e-3f);
  // The first step moves the fingers a frame after they went down.
  f.Frame();
  float span1 = Vector2::Distance(f.state.Touches()[0].Position, f.state.Touches()[1].Position);
  EXPECT_NEAR(span1, span0 * InputTranslator::kWheelStepScale, 1e-2f) << "wheel up spreads the fingers";
  for (const Touch& t : f.state.Touches()) EXPECT_EQ(t.Phase, TouchPhase::MOVED);
  f.in.Wheel(0, -2, true, 270, 480, false);
  f.Frame();
  float span2 = Vector2::Distance(f.state.Touches()[0].Position, f.state.Touches()[1].Position);
  EXPECT_LT(span2, span1) << "wheel down brings them together";
  // The centre stays where the pointer was.
  Vector2 mid = (f.state.Touches()[0].Position + f.state.Touches()[1].Position) * 0.5f;
  EXPECT_TRUE(Vector3::Approximately(mid, f.in.WindowToPixels(270, 480), 1e-2f));
  // A quarter of a second without steps lifts them.
  for (int i = 0; i <= InputTranslator::kPinchIdleFrames; ++i) f.Frame();
  EXPECT_FALSE(f.in.PinchActive());
  f.Frame();
  for (const Touch& t : f.state.Touches()) EXPECT_EQ(t.Phase, TouchPhase::ENDED);
}

TEST(InputTranslator, ReleasingCtrlEndsThePinchAndPlainWheelScrolls) {
  Fixture f;
  f.in.Key(KeyCode::LEFT_CONTROL, true, false);
  f.in.Wheel(0, 1, false, 100, 100, false);  // ctrl known from the key itself
  f.Frame();
  EXPECT_TRUE(f.in.PinchActive());
  f.in.Key(KeyCode::LEFT_CONTROL, false, false);
  EXPECT_FALSE(f.in.PinchActive());
  f.Frame();
  f.in.Wheel(0, 3, false, 100, 100, false);
  f.Frame();
  EXPECT_TRUE(Vector3::Approximately(f.state.ScrollDelta(), Vector2{0, 3}));
  // Where the wheel turned, in drawable pixels from the bottom-left (the window is 2x).
  EXPECT_TRUE(Vector3::Approximately(f.state.ScrollPosition(), Vector2{200, 1920 - 200}));
  EXPECT_FALSE(f.in.PinchActive());
}

TEST(InputTranslator, TouchpadGestureIsAPinchOnlyWithoutRealTouches) {
  Fixture f;
  f.in.Pinch(0.05f, 0.5f, 0.5f);
  f.Frame();
  EXPECT_EQ(f.state.Touches().size(), 2u);
  f.Frame();
  float span = Vector2::Distance(f.state.Touches()[0].Position, f.state.Touches()[1].Position);
  EXPECT_GT(span, 2 * InputTranslator::kPinchStartHalfSpan);
  // A real finger ends the emulation and gestures from real fingers are not doubled.
  f.in.FingerDown(1, 5, 0.2f, 0.2f, false);
  EXPECT_FALSE(f.in.PinchActive());
  f.in.Pinch(0.05f, 0.5f, 0.5f);
  EXPECT_FALSE(f.in.PinchActive());
}

TEST(InputTranslator, KeysRepeatsAndFocusLoss) {
  Fixture f;
  f.in.Key(KeyCode::ESCAPE, true, false);
  f.in.Key(KeyCode::ESCAPE, true, true);  // auto-repeat: not a new press
  f.in.Key(KeyCode::DELETE, true, true);  // a repeat of a key never pressed is nothing
  f.in.MouseButton(true, 5, 5, false);
  f.Frame();
  EXPECT_TRUE(f.state.KeyPressed(KeyCode::ESCAPE));
  EXPECT_EQ(f.state.KeyRepeats(KeyCode::ESCAPE), 1);
  EXPECT_FALSE(f.state.Key(KeyCode::DELETE));
  EXPECT_EQ(f.state.KeyRepeats(KeyCode::DELETE), 0);
  f.in.Key(KeyCode::ESCAPE, true, true);
  f.in.Key(KeyCode::ESCAPE, true, true);
  f.Frame();
  EXPECT_TRUE(f.state.Key(KeyCode::ESCAPE));
  EXPECT_FALSE(f.state.KeyPressed(KeyCode::ESCAPE));
  EXPECT_EQ(f.state.KeyRepeats(KeyCode::ESCAPE), 2);  // repeats between two frames all count
  f.Frame();
  EXPECT_EQ(f.state.KeyRepeats(KeyCode::ESCAPE), 0);
  // Focus lost: everything held is let go, so nothing stays stuck down.
  f.in.ReleaseAll();
  f.Frame();
  EXPECT_FALSE(f.state.Key(KeyCode::ESCAPE));
  EXPECT_TRUE(f.state.KeyReleased(KeyCode::ESCAPE));
  ASSERT_EQ(f.state.Touches().size(), 1u);
  EXPECT_EQ(f.state.Touches()[0].Phase, TouchPhase::CANCELED);
  f.in.Text("Привет");
  f.Frame();
  EXPECT_EQ(f.state.Text(), "Привет");
}

TEST(KeyFromSdlKeycode, MapsTheKeysTheGameUses) {
  const std::pair<int32_t, KeyCode> cases[] = {
      {SDLK_ESCAPE, KeyCode::ESCAPE}, {SDLK_AC_BACK, KeyCode::ESCAPE}, {SDLK_RETURN, KeyCode::RETURN},
      {SDLK_KP_ENTER, KeyCode::RETURN}, {SDLK_SPACE, KeyCode::SPACE}, {SDLK_BACKSPACE, KeyCode::BACKSPACE},
      {SDLK_a, KeyCode::A}, {SDLK_v, KeyCode::V}, {SDLK_z, KeyCode::Z}, {SDLK_0, KeyCode::ALPHA0},
      {SDLK_9, KeyCode::ALPHA9}, {SDLK_F1, KeyCode::F1}, {SDLK_F12, KeyCode::F12}, {SDLK_LEFT, KeyCode::LEFT},
      {SDLK_LCTRL, KeyCode::LEFT_CONTROL}, {SDLK_RSHIFT, KeyCode::RIGHT_SHIFT}, {SDLK_CAPSLOCK, KeyCode::NONE},
      {SDLK_F13, KeyCode::NONE},
  };
  for (const auto& [sdl, key] : cases) EXPECT_EQ(KeyFromSdlKeycode(sdl), key) << sdl;
}

TEST(TextInput, RemembersTheSwitchAndCallsTheWindowWhenThereIsOne) {
  TextInput::ClearBackend();
  TextInput::Start();
  EXPECT_TRUE(TextInput::Active());
  int starts = 0, stops = 0;
  // A window appearing while a field is focused switches text entry on at once.
  TextInput::SetBackend({[&](const Rect*) { ++starts; }, [&] { ++stops; }});
  EXPECT_EQ(starts, 1);
  TextInput::Stop();
  TextInput::Stop();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(TextInput::Active());
  Rect area{1, 2, 3, 4};
  const Rect* seen = nullptr;
  TextInput::SetBackend({[&](const Rect* r) { seen = r; }, [] {}});
  TextInput::Start(&area);
  EXPECT_EQ(seen, &area);
  TextInput::Stop();
  TextInput::ClearBackend();
}

}  // namespace
}  // namespace engine
