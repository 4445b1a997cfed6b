// FeverSettings: tuning of the fever gauge.
#pragma once

namespace BrannocTypeDefs::Settings {

struct FeverSettings {
  float MaxFever = 0;          // the value at which the gauge is full
  float AddFever = 0;          // what one fever gain adds
  float IncreaseTimeFull = 0;  // seconds to rise from empty to full
  float DecreaseTimeFull = 0;  // seconds to drain from full to empty
  float PointsCoef = 0;        // points multiplier while in fever
};

}  // namespace BrannocTypeDefs::Settings
