// HighScore: one row of the server's high-score table.
#pragma once

#include <cstdint>
#include <utility>

#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::User {

struct HighScore {
  int64_t Id = 0;  // account number
  CommonTypes::Text Name;
  int32_t Score = 0;

  HighScore() = default;
  HighScore(int64_t id, CommonTypes::Text name, int32_t score) : Id(id), Name(std::move(name)), Score(score) {}
};

}  // namespace BrannocTypeDefs::User
