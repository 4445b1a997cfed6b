// The vibration service: one on/off switch shared by the whole game, the length and amplitude of
// a vibration, and Vibrate().
//
//   Vibration::SetEnabled(Preferences::GetInt("VIBRATION") != 1);
//   Vibration::SetLength(40);        // milliseconds
//   Vibration::SetAmplitude(180);    // 1..255, as phones take it
//   Vibration::Vibrate();            // nothing when switched off
//
// On desktop a connected game controller rumbles, when the window system has started SDL's game
// controller support; without one the request is only recorded. Every request that was made (switch
// on) is kept in Requests() for tests, up to the last 256.
#pragma once

#include <vector>

#include "engine/core/system.h"

namespace engine {

struct VibrationRequest {
  int length_ms = 0;
  int amplitude = 0;
  bool rumbled = false;  // a game controller took it
};

class VibrationSystem : public System {
 public:
  bool enabled = true;
  int length_ms = 50;
  int amplitude = 255;
  std::vector<VibrationRequest> requests;
  void OnShutdown() override;
  void* controller = nullptr;  // the SDL game controller opened for rumble
};

namespace Vibration {
bool Enabled();
void SetEnabled(bool enabled);
int Length();
void SetLength(int milliseconds);   // clamped to 0..5000
int Amplitude();
void SetAmplitude(int amplitude);   // clamped to 1..255
void Vibrate();
const std::vector<VibrationRequest>& Requests();
void ClearRequests();
}  // namespace Vibration

}  // namespace engine
