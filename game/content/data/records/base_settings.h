// BaseSettings: the base of the general settings; carries their name.
#pragma once

#include "game/content/data/records/text.h"

namespace CommonTypes::Settings {

struct BaseSettings {
  Text Name;

  virtual ~BaseSettings() = default;
};

}  // namespace CommonTypes::Settings
