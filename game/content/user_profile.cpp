/*
 * Converts the player's profile to JSON text and back, and answers which characters and
 * choreographies the player owns. Writing leaves out the password, while reading still accepts one
 * from older text and tells the caller, so that SaveManager can move it. Reading is strict: the
 * helpers throw on a wrong type or range with the path of the value, and FromJson turns whatever
 * was thrown into a null result and an error text.
 */
#include "game/content/user_profile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Brannoc {

using Json = nlohmann::ordered_json;
using CommonTypes::GeneralTypes::IntInt;
using CommonTypes::GeneralTypes::Resource;
using CommonTypes::GeneralTypes::ResType;

bool UserProfile::IsHaveCharacter(std::string_view name) const {
  return std::find(Characters.begin(), Characters.end(), name) != Characters.end();
}
bool UserProfile::IsHaveChoreography(std::string_view name) const {
  return std::find(Choreography.begin(), Choreography.end(), name) != Choreography.end();
}
// Adds without looking for the name first, so a repeated call stores it twice; a caller that wants
// it once asks IsHaveCharacter before.
void UserProfile::AddCharacter(std::string name) { Characters.push_back(std::move(name)); }
void UserProfile::AddChoreography(std::string name) { Choreography.push_back(std::move(name)); }

std::string UserProfile::ToJson() const {
  Json out = Json::object();
  out["Id"] = Id;
  out["CurrentPack"] = CurrentPack;
  out["CurrentLevel"] = CurrentLevel;
  out["LevelTotal"] = LevelTotal;
  Json inventory = Json::array();
  for (const Resource& r : Inventory) {
    Json item = Json::object();
    item["Type"] = static_cast<int32_t>(r.Type);
    // The braces build a JSON object, because nlohmann reads a list of pairs that each begin with
    // a string as keys and values. A resource without an amount is written as null, which FromJson
    // reads back as no amount.
    if (r.Amount) item["Amount"] = Json{{"I1", r.Amount->I1}, {"I2", r.Amount->I2}};
    else item["Amount"] = nullptr;
    inventory.push_back(std::move(item));
  }
  out["Inventory"] = std::move(inventory);
  out["Characters"] = Characters;
  out["Choreography"] = Choreography;
  out["Name"] = Name;
  // A name that is not UTF-8 (it came from a text field) is written with replacement characters
  // rather than failing the save.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Reads whole numbers only, within the field's range; anything else is an error naming the key.
template <class Int>
Int ReadInt(const Json& value, const std::string& where) {
  // The parser stores non-negative whole numbers as unsigned and negative ones as signed, so each
  // kind has its own limit check. For an int32_t, 2147483648 takes the unsigned branch and fails
  // against 2147483647. A value written as 3.0 is a floating-point number and is refused below.
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto v = value.get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) return static_cast<Int>(v);
    } else {
      const auto v = value.get<int64_t>();
      if (v >= std::numeric_limits<Int>::min() && v <= std::numeric_limits<Int>::max()) return static_cast<Int>(v);
    }
    throw std::runtime_error(where + ": " + value.dump() + " is out of range");
  }
  throw std::runtime_error(where + ": expected a whole number, found " + std::string(value.type_name()));
}

std::string ReadText(const Json& value, const std::string& where) {
  // Null counts as an empty text, also for a single element of an array read by ReadTexts.
  if (value.is_null()) return {};
  if (!value.is_string()) throw std::runtime_error(where + ": expected a text, found " + std::string(value.type_name()));
  return value.get<std::string>();
}

std::vector<std::string> ReadTexts(const Json& value, const std::string& where) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) throw std::runtime_error(where + ": expected an array, found " + std::string(value.type_name()));
  // The index goes into the path, so a bad third character is reported as "Characters[2]".
  for (size_t i = 0; i < value.size(); ++i) out.push_back(ReadText(value[i], where + "[" + std::to_string(i) + "]"));
  return out;
}

}  // namespace

// Gives a whole profile or none: one bad value discards everything read so far. Unknown keys are
// ignored, and keys that are absent leave the field's default.
std::shared_ptr<UserProfile> UserProfile::FromJson(std::string_view text, std::string* error, bool* had_password) {
  if (had_password) *had_password = false;
  try {
    // Throws on malformed or empty text, which the handler below turns into the error result.
    const Json json = Json::parse(text.begin(), text.end());
    if (!json.is_object()) throw std::runtime_error("expected an object, found " + std::string(json.type_name()));
    auto user = std::make_shared<UserProfile>();
    for (const auto& [key, value] : json.items()) {
      if (key == "Id") user->Id = ReadInt<int64_t>(value, key);
      else if (key == "Password") {
        user->Password = ReadText(value, key);
        // Set even when the password is empty or null, since the key itself is what makes
        // SaveManager rewrite the text.
        if (had_password) *had_password = true;
      } else if (key == "CurrentPack") user->CurrentPack = ReadInt<int32_t>(value, key);
      else if (key == "CurrentLevel") user->CurrentLevel = ReadInt<int32_t>(value, key);
      else if (key == "LevelTotal") user->LevelTotal = ReadInt<int32_t>(value, key);
      else if (key == "Characters") user->Characters = ReadTexts(value, key);
      else if (key == "Choreography") user->Choreography = ReadTexts(value, key);
      else if (key == "Name") user->Name = ReadText(value, key);
      else if (key == "Inventory") {
        if (value.is_null()) continue;
        if (!value.is_array()) throw std::runtime_error("Inventory: expected an array, found " + std::string(value.type_name()));
        for (size_t i = 0; i < value.size(); ++i) {
          const std::string where = "Inventory[" + std::to_string(i) + "]";
          const Json& item = value[i];
          if (!item.is_object()) throw std::runtime_error(where + ": expected an object");
          Resource r;
          if (item.contains("Type")) r.Type = static_cast<ResType>(ReadInt<int32_t>(item["Type"], where + ".Type"));
          // A missing amount and a null one are treated alike. Inside an amount, I1 and I2 are
          // each optional and keep their default when absent.
          if (item.contains("Amount") && !item["Amount"].is_null()) {
            const Json& amount = item["Amount"];
            if (!amount.is_object()) throw std::runtime_error(where + ".Amount: expected an object");
            auto pair = std::make_shared<IntInt>();
            if (amount.contains("I1")) pair->I1 = ReadInt<int32_t>(amount["I1"], where + ".Amount.I1");
            if (amount.contains("I2")) pair->I2 = ReadInt<int32_t>(amount["I2"], where + ".Amount.I2");
            r.Amount = std::move(pair);
          }
          user->Inventory.push_back(std::move(r));
        }
      }
    }
    return user;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    // The password key may have been read before a later key failed; with no profile to return,
    // the flag must not stay set.
    if (had_password) *had_password = false;
    return nullptr;
  }
}

}  // namespace Brannoc
