// StrInt: a text and a 32-bit integer. Carried for completeness; the game reads none.
#pragma once

#include <cstdint>

#include "game/content/data/records/text.h"

namespace CommonTypes::GeneralTypes {

struct StrInt {
  Text S;
  int32_t I = 0;
};

}  // namespace CommonTypes::GeneralTypes
