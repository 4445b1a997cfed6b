// FloatPair: two floats, used as a range (F1 the low end, F2 the high end).
#pragma once

namespace CommonTypes::GeneralTypes {

struct FloatPair {
  float F1 = 0;
  float F2 = 0;
};

}  // namespace CommonTypes::GeneralTypes
