/*
 * Joins both numbers in decimal, so 3 and 7 give [3-7].
 */
#include "game/content/data/records/int_int.h"

namespace CommonTypes::GeneralTypes {

std::string IntInt::ToString() const {
  return "[" + std::to_string(I1) + "-" + std::to_string(I2) + "]";
}

}  // namespace CommonTypes::GeneralTypes
