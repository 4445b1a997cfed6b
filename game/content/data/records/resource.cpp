/*
 * Holds a resource amount in I1, clamped after each change to between 0 and the cap in I2; Add
 * creates a missing pair.
 */
#include "game/content/data/records/resource.h"

#include <algorithm>
#include <limits>

namespace CommonTypes::GeneralTypes {
namespace {

// Callers sum in 64 bits, so 2147483647 + 1 stays 2147483647 instead of overflowing.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

Resource::Resource(ResType type, int32_t amount) : Type(type) { Add(amount); }

void Resource::Add(int32_t Num) {
  if (!Amount) {
    Amount = std::make_shared<IntInt>(Num, std::numeric_limits<int32_t>::max());
  } else {
    Amount->I1 = Saturate(int64_t{Amount->I1} + Num);
  }
  ClampRess();
}

bool Resource::Remove(int32_t Num) {
  // A shortfall leaves the amount untouched.
  if (!Amount || Amount->I1 < Num) return false;
  Amount->I1 = Saturate(int64_t{Amount->I1} - Num);
  ClampRess();
  return true;
}

bool Resource::Has(int32_t Num) const { return Amount && Amount->I1 >= Num; }

void Resource::ClampRess() {
  if (!Amount) return;
  if (Amount->I1 > Amount->I2) Amount->I1 = Amount->I2;
  // Comes after the cap, so a negative I2 still ends at 0.
  if (Amount->I1 < 0) Amount->I1 = 0;
}

}  // namespace CommonTypes::GeneralTypes
