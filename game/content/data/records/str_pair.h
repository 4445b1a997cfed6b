// StrPair: two texts. In colour lists Str1 is the obstacles colour and Str2 the road tint colour.
#pragma once

#include <utility>

#include "game/content/data/records/text.h"

namespace CommonTypes::GeneralTypes {

struct StrPair {
  Text Str1;
  Text Str2;

  StrPair() = default;
  StrPair(Text str1, Text str2) : Str1(std::move(str1)), Str2(std::move(str2)) {}
};

}  // namespace CommonTypes::GeneralTypes
