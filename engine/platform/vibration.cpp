/*
 * Passes the game's vibration requests to a replaceable back end and keeps a short record of them.
 * The settings, the record and the back end live in the current host's VibrationSystem, which the
 * Vibration functions look up on each call. A request goes from Vibrate through Send to the back
 * end, and the answer, whether a device took it, is stored with the request.
 */
#include "engine/platform/vibration.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/host.h"
#include "engine/core/log.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(VibrationSystem, 7);

namespace {

constexpr size_t kMaxRequests = 256;

VibrationSystem& State() {
  auto* s = Host::Current().GetSystem<VibrationSystem>();
  assert(s);
  return *s;
}

class HeadlessVibration final : public VibrationBackend {
 public:
  const char* Name() const override { return "headless"; }
  bool Vibrate(int, int) override { return false; }
};

class DesktopVibration final : public VibrationBackend {
 public:
  ~DesktopVibration() override {
    // Once SDL's controller support has ended, the handle is no longer valid and must not be
    // passed to SDL.
    if (controller_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_GameControllerClose(controller_);
  }
  const char* Name() const override { return "desktop"; }
  bool Vibrate(int length_ms, int amplitude) override {
    bool rumbled = Rumble(length_ms, amplitude);
    Log::Info("Vibration: " + std::to_string(length_ms) + " ms at amplitude " + std::to_string(amplitude) +
              (rumbled ? " (game controller)" : " (no device)"));
    return rumbled;
  }

 private:
  // Rumbles the first game controller, when SDL's controller support is running. The platform
  // layer never starts SDL itself: the window system owns its start and end.
  bool Rumble(int length_ms, int amplitude) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return false;
    // The handle is kept open between requests; an unplugged controller is closed here so that the
    // loop below can pick another one.
    if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
      SDL_GameControllerClose(controller_);
      controller_ = nullptr;
    }
    for (int i = 0; !controller_ && i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    if (!controller_) return false;
    // 255 * 257 = 65535 reaches the top of the range exactly, and 180 becomes 46260. Both motors
    // get the same strength.
    Uint16 strength = Uint16(amplitude * 257);  // 1..255 onto 0..65535
    return SDL_GameControllerRumble(controller_, strength, strength, Uint32(length_ms)) == 0;
  }

  SDL_GameController* controller_ = nullptr;
};

}  // namespace

std::unique_ptr<VibrationBackend> MakeHeadlessVibrationBackend() { return std::make_unique<HeadlessVibration>(); }
std::unique_ptr<VibrationBackend> MakeDesktopVibrationBackend() { return std::make_unique<DesktopVibration>(); }

void VibrationSystem::OnStart() {
  backend_ = Host::Current().Config().Headless ? MakeHeadlessVibrationBackend() : MakeDesktopVibrationBackend();
}

void VibrationSystem::OnShutdown() {
  // Scenes are gone by now; a controller is closed here so that it does not outlive SDL.
  backend_ = MakeHeadlessVibrationBackend();
}

void VibrationSystem::UseBackend(std::unique_ptr<VibrationBackend> backend) {
  // A null argument means the headless back end, so backend_ is set after this call in either
  // case.
  backend_ = backend ? std::move(backend) : MakeHeadlessVibrationBackend();
}

bool VibrationSystem::Send(int length_ms, int amplitude) {
  // Covers a request made before OnStart has chosen a back end.
  if (!backend_) backend_ = MakeHeadlessVibrationBackend();
  return backend_->Vibrate(length_ms, amplitude);
}

namespace Vibration {
bool Enabled() { return State().Enabled; }
void SetEnabled(bool enabled) { State().Enabled = enabled; }
int Length() { return State().LengthMs; }
void SetLength(int milliseconds) { State().LengthMs = std::clamp(milliseconds, 0, 5000); }
int Amplitude() { return State().Amplitude; }
void SetAmplitude(int amplitude) { State().Amplitude = std::clamp(amplitude, 1, 255); }

void Vibrate() {
  VibrationSystem& s = State();
  // A length of 0, which SetLength allows, works as a second off switch: nothing is sent or
  // recorded.
  if (!s.Enabled || s.LengthMs <= 0) return;
  VibrationRequest r{s.LengthMs, s.Amplitude, false};
  r.Rumbled = s.Send(r.LengthMs, r.Amplitude);
  // Drops the oldest entry first, so the record keeps the latest 256 in order.
  if (s.Requests.size() >= kMaxRequests) s.Requests.erase(s.Requests.begin());
  s.Requests.push_back(r);
}

const std::vector<VibrationRequest>& Requests() { return State().Requests; }
void ClearRequests() { State().Requests.clear(); }
}  // namespace Vibration

}  // namespace engine
