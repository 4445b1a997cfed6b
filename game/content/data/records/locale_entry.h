// LocaleEntry: one translated text and its localisation id (the game's ids begin with "SID_").
#pragma once

#include "game/content/data/records/text.h"

namespace CommonTypes::Settings {

struct LocaleEntry {
  Text SID;
  Text LString;
};

}  // namespace CommonTypes::Settings
