#include "engine/input/text_input.h"

namespace engine {

namespace {
struct State {
  bool active = false;
  TextInput::Backend backend;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void TextInput::Start(const Rect* area) {
  S().active = true;
  if (S().backend.Start) S().backend.Start(area);
}

void TextInput::Stop() {
  if (!S().active) return;
  S().active = false;
  if (S().backend.Stop) S().backend.Stop();
}

bool TextInput::Active() { return S().active; }

void TextInput::SetBackend(Backend backend) {
  S().backend = std::move(backend);
  // A field focused before the window existed gets its text entry now.
  if (S().active && S().backend.Start) S().backend.Start(nullptr);
}

void TextInput::ClearBackend() { S().backend = {}; }

}  // namespace engine
