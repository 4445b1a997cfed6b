// UserProfile: the player's saved profile: account, progression and name.
//
//   auto user = std::make_shared<UserProfile>();
//   user->SetNewLevel(1, 3);                          // the frontier: pack 1, level 3
//   std::string json = user->ToJson();                // without the password
//   std::shared_ptr<UserProfile> back = UserProfile::FromJson(json, &error);   // null when it does not decode
//
// Stored form: {"Id":42,"CurrentPack":1,"CurrentLevel":3,"LevelTotal":15,"Inventory":[],
// "Characters":[],"Choreography":[],"Name":"..."}, keys in this order and no spaces. The password
// is never part of it (it lives in the credential store); a stored text that still has a
// "Password" key is read with it. Reading, missing keys keep the constructor's values and unknown
// keys are ignored; a value of the wrong kind or out of range makes the text not decode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/content/data/records/resource.h"

namespace Brannoc {

struct UserProfile {
  int64_t Id = 0;            // account number on the game server; 0 until the account exists
  std::string Password;      // issued by the server; kept in the credential store only
  int32_t CurrentPack = 0;   // the frontier pack
  int32_t CurrentLevel = 0;  // the frontier level within that pack
  int32_t LevelTotal = 0;    // levels completed so far
  std::vector<CommonTypes::GeneralTypes::Resource> Inventory;
  std::vector<std::string> Characters;
  std::vector<std::string> Choreography;
  std::string Name;  // display name

  void SetNewLevel(int32_t LevelPack, int32_t Level) {
    CurrentPack = LevelPack;
    CurrentLevel = Level;
  }
  void SetCompleteLevel() { LevelTotal += 1; }
  bool IsHaveCharacter(std::string_view Name) const;
  bool IsHaveChoreography(std::string_view Name) const;
  void AddCharacter(std::string Name);
  void AddChoreography(std::string Name);

  // The stored JSON text, without the password.
  std::string ToJson() const;
  // The profile in `text`; null (and the reason in `error` when given) when it does not decode.
  // `had_password` (when given) tells whether the text held a "Password" key.
  [[nodiscard]] static std::shared_ptr<UserProfile> FromJson(std::string_view text, std::string* error = nullptr,
                                                             bool* had_password = nullptr);
};

}  // namespace Brannoc
