// AdSettings: ad pacing.
#pragma once

#include <cstdint>

namespace BrannocTypeDefs::Settings {

struct AdSettings {
  int16_t BannerFreeAmount = 0;             // the banner shows from this level on
  int16_t AdsFreeAmount = 0;                // completed levels before interstitials (0 or less: never)
  int32_t SecondsBetweenInterstitials = 0;  // least seconds between two interstitials
  int32_t SecondsBetweenRewardedAds = 0;    // least seconds between two rewarded ads
};

}  // namespace BrannocTypeDefs::Settings
