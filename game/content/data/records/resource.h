// Resource: an amount of one kind of resource with an upper bound.
//
//   Resource coins(ResType::COINS, 10);   // holds 10, bound 2147483647
//   coins.Remove(11);                     // false, still 10
//   coins.Add(5);                         // 15
//
// Amount->I1 is the amount held and Amount->I2 its bound; after every operation
// 0 <= I1 <= I2 (when the bound itself is not negative). Additions saturate instead of wrapping
// around, so adding to a full resource leaves it full.
#pragma once

#include <cstdint>
#include <memory>

#include "game/content/data/records/int_int.h"
#include "game/content/data/records/res_type.h"

namespace CommonTypes::GeneralTypes {

struct Resource {
  ResType Type = ResType::GEMS;
  std::shared_ptr<IntInt> Amount;

  Resource() = default;
  // Sets Type, then Add(amount).
  Resource(ResType type, int32_t amount);

  // Without an amount, starts one at Num with the largest bound; otherwise adds Num. Then clamps.
  void Add(int32_t Num);
  // False, changing nothing, without an amount or when less than Num is held; otherwise takes
  // Num away, clamps and returns true.
  [[nodiscard]] bool Remove(int32_t Num);
  // An amount is present and at least Num is held.
  bool Has(int32_t Num) const;
  // I1 lowered to I2 when above it, then raised to 0 when below it.
  void ClampRess();
};

}  // namespace CommonTypes::GeneralTypes
