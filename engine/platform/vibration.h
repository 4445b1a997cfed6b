// The vibration service: one on/off switch shared by the whole game, the length and amplitude of
// a vibration, and Vibrate().
//
//   Vibration::SetEnabled(Preferences::GetInt("VIBRATION") != 1);
//   Vibration::SetLength(40);        // milliseconds
//   Vibration::SetAmplitude(180);    // 1..255, as phones take it
//   Vibration::Vibrate();            // nothing when switched off
//
// A back end does the vibrating, chosen when the app starts (as audio's is): on the desktop a
// connected game controller rumbles, when the window system has started SDL's game controller
// support, and every request is logged; headless runs only record. A phone's vibrator is one more
// back end behind the same interface. Every request that was made (switch on) is kept in
// Requests() for tests, up to the last 256.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/system.h"

namespace engine {

struct VibrationRequest {
  int LengthMs = 0;
  int Amplitude = 0;
  bool Rumbled = false;  // a device took it
};

// What vibrates. Lengths reach it in 1..5000 ms and amplitudes in 1..255.
class VibrationBackend {
 public:
  virtual ~VibrationBackend() = default;
  virtual const char* Name() const = 0;
  // Vibrates once; true when a device took the request.
  virtual bool Vibrate(int length_ms, int amplitude) = 0;
};

// Records nothing itself and vibrates nothing: the service keeps the record.
std::unique_ptr<VibrationBackend> MakeHeadlessVibrationBackend();
// The first game controller's rumble, when SDL's controller support runs; logs every request as
// "Vibration: 40 ms at amplitude 180 (game controller)" or "... (no device)".
std::unique_ptr<VibrationBackend> MakeDesktopVibrationBackend();

class VibrationSystem : public System {
 public:
  void OnStart() override;
  void OnShutdown() override;
  // Replaces the back end (tests, or a platform's own).
  void UseBackend(std::unique_ptr<VibrationBackend> backend);
  const char* BackendName() const { return backend_ ? backend_->Name() : "none"; }
  // Hands one vibration to the back end; true when a device took it.
  bool Send(int length_ms, int amplitude);

  bool Enabled = true;
  int LengthMs = 50;
  int Amplitude = 255;
  std::vector<VibrationRequest> Requests;

 private:
  std::unique_ptr<VibrationBackend> backend_;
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
