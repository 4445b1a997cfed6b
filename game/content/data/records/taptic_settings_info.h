// TapticSettingsInfo: vibration defaults.
#pragma once

#include <cstdint>

namespace BrannocTypeDefs::Settings {

struct TapticSettingsInfo {
  bool TapticOn = false;     // vibration on when the player never chose
  int32_t TapticLength = 0;  // handed to the vibration service
  int32_t TapticAmp = 0;     // handed to the vibration service
};

}  // namespace BrannocTypeDefs::Settings
