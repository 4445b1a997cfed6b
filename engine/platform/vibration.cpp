#include "engine/platform/vibration.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>

#include "engine/core/host.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(VibrationSystem, 7);

namespace {

VibrationSystem& State() {
  auto* s = Host::Current().GetSystem<VibrationSystem>();
  assert(s);
  return *s;
}

// Rumbles the first game controller, when SDL's controller support is running. The platform layer
// never starts SDL itself: the window system owns its start and end.
bool Rumble(VibrationSystem& s, int length_ms, int amplitude) {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
  auto* pad = static_cast<SDL_GameController*>(s.controller);
  if (pad && !SDL_GameControllerGetAttached(pad)) {
    SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  for (int i = 0; !pad && i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
  s.controller = pad;
  if (!pad) return false;
  Uint16 strength = Uint16(amplitude * 257);  // 1..255 onto 0..65535
  return SDL_GameControllerRumble(pad, strength, strength, Uint32(length_ms)) == 0;
}

}  // namespace

void VibrationSystem::OnShutdown() {
  if (controller && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller));
  controller = nullptr;
}

namespace Vibration {
bool Enabled() { return State().enabled; }
void SetEnabled(bool enabled) { State().enabled = enabled; }
int Length() { return State().length_ms; }
void SetLength(int milliseconds) { State().length_ms = std::clamp(milliseconds, 0, 5000); }
int Amplitude() { return State().amplitude; }
void SetAmplitude(int amplitude) { State().amplitude = std::clamp(amplitude, 1, 255); }

void Vibrate() {
  VibrationSystem& s = State();
  if (!s.enabled || s.length_ms <= 0) return;
  VibrationRequest r{s.length_ms, s.amplitude, false};
  r.rumbled = Rumble(s, r.length_ms, r.amplitude);
  if (s.requests.size() >= 256) s.requests.erase(s.requests.begin());
  s.requests.push_back(r);
}

const std::vector<VibrationRequest>& Requests() { return State().requests; }
void ClearRequests() { State().requests.clear(); }
}  // namespace Vibration

}  // namespace engine
