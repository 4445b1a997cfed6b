// GeneralSettings: the content of the settings file "GeneralSettings".
#pragma once

#include <cstdint>
#include <memory>

#include "game/content/data/records/ad_settings.h"
#include "game/content/data/records/base_settings.h"
#include "game/content/data/records/camera_zoom_rotation.h"
#include "game/content/data/records/fever_settings.h"
#include "game/content/data/records/float_pair.h"
#include "game/content/data/records/taptic_settings_info.h"
#include "game/content/data/records/ui_color_scheme.h"

namespace BrannocTypeDefs::Settings {

struct GeneralSettings : CommonTypes::Settings::BaseSettings {
  int32_t NumCoinsAtStart = 0;            // carried; the game reads none
  int32_t NumCoinsPerCoinObj = 0;         // carried; the game reads none
  uint16_t LevelRateUsShowFirstTime = 0;  // the rate-us panel is offered from this level on
  int32_t HighScoreCount = 0;             // carried; the game reads none
  std::shared_ptr<CommonTypes::GeneralTypes::FloatPair> RandomSpeedRange;  // random-level speed range
  std::shared_ptr<BrannocTypeDefs::Settings::FeverSettings> FeverSettings;
  std::shared_ptr<BrannocTypeDefs::Settings::TapticSettingsInfo> TapticSettings;
  std::shared_ptr<BrannocTypeDefs::Settings::UIColorScheme> UIColorScheme;
  std::shared_ptr<BrannocTypeDefs::Settings::AdSettings> AdSettings;
  std::shared_ptr<BrannocTypeDefs::Settings::CameraZoomRotation> CameraZoomRotation;
  // Name (inherited)
};

}  // namespace BrannocTypeDefs::Settings
