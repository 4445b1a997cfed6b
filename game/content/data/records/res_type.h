// ResType: the kinds of countable resource.
#pragma once

#include <cstdint>

namespace CommonTypes::GeneralTypes {

enum class ResType : int32_t {
  GEMS = 0,
  HEALTH = 1,
  COINS = 2,
};

}  // namespace CommonTypes::GeneralTypes
