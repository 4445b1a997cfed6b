#include "engine/input/text_input.h"

namespace engine {

namespace {
struct State {
  bool Active = false;
  TextInput::Backend Backend;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void TextInput::Start(const Rect* area) {
  S().Active = true;
  if (S().Backend.Start) S().Backend.Start(area);
}

void TextInput::Stop() {
  if (!S().Active) return;
  S().Active = false;
  if (S().Backend.Stop) S().Backend.Stop();
}

bool TextInput::Active() { return S().Active; }

void TextInput::SetBackend(Backend backend) {
  S().Backend = std::move(backend);
  // A field focused before the window existed gets its text entry now.
  if (S().Active && S().Backend.Start) S().Backend.Start(nullptr);
}

void TextInput::ClearBackend() { S().Backend = {}; }

}  // namespace engine
