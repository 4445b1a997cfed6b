// IntInt: two 32-bit integers; its text form is "[I1-I2]".
#pragma once

#include <cstdint>
#include <string>

namespace CommonTypes::GeneralTypes {

struct IntInt {
  int32_t I1 = 0;
  int32_t I2 = 0;

  IntInt() = default;
  IntInt(int32_t i1, int32_t i2) : I1(i1), I2(i2) {}

  // "[" I1 "-" I2 "]"; a negative value keeps its sign after the dash: [-1-5], [3--2].
  std::string ToString() const;
};

}  // namespace CommonTypes::GeneralTypes
