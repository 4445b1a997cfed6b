// AuthData: the player's account on the game server.
#pragma once

#include <cstdint>

#include "game/content/data/records/text.h"

namespace BrannocTypeDefs::User {

struct AuthData {
  int64_t Id = 0;              // account number; 0 means no account yet
  CommonTypes::Text Password;  // issued by the server
};

}  // namespace BrannocTypeDefs::User
