// The platform's text entry: the interface's text field switches it on while it has the focus,
// so typed characters (and, on phones, the on-screen keyboard) reach Input::InputString().
//
//   TextInput::Start(&field_rect);   // screen pixels from the bottom-left; null: anywhere
//   ... Input::InputString() holds what was typed each frame ...
//   TextInput::Stop();
//
// Without a window (headless runs, tests) the switch is only remembered; scripted text still
// arrives through the input script.
#pragma once

#include <functional>

#include "engine/core/screen.h"

namespace engine {

class TextInput {
 public:
  static void Start(const Rect* area = nullptr);
  static void Stop();
  static bool Active();

  // Set by the window System while a window exists.
  struct Backend {
    std::function<void(const Rect* area)> Start;
    std::function<void()> Stop;
  };
  static void SetBackend(Backend backend);
  static void ClearBackend();
};

}  // namespace engine
