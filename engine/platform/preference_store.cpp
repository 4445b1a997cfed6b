/*
 * Keeps preferences in three maps, one per kind of value, and moves them to and from one JSON
 * document. Load empties the maps first and fills them only from a document that passed its
 * checks, so a rejected document leaves an empty store rather than a half-read one. The setters
 * clear a key from the three maps before adding it to one, which keeps it to a single kind.
 * Changes stay in memory, marked by dirty_, until Save writes them.
 */
#include "engine/platform/preference_store.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/file_util.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {}

// Moves the damaged document out of the way by renaming it, so a later Save writes a new file at
// path_ instead of overwriting the evidence. With "p.corrupt" taken, the loop tries "p.2.corrupt",
// then "p.3.corrupt", and stops counting at 999.
void PreferenceStore::SetAside(const std::string& why) {
  std::string aside = path_ + ".corrupt";
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) aside = path_ + "." + std::to_string(n) + ".corrupt";
  if (std::rename(path_.c_str(), aside.c_str()) != 0) {
    Log::Error("Preferences " + path_ + " are damaged (" + why + ") and could not be set aside: " +
               std::strerror(errno) + "; starting with defaults");
    return;
  }
  Log::Error("Preferences " + path_ + " are damaged (" + why + "); kept as " + aside +
             ", starting with defaults");
}

bool PreferenceStore::Load() {
  ints_.clear();
  floats_.clear();
  strings_.clear();
  dirty_ = false;
  // Saves killed half-way leave their temporary files; nobody else would ever remove them.
  RemoveStaleTemporaryFiles(path_);
  std::error_code ec;
  if (!fs::exists(path_, ec)) return true;
  std::optional<std::string> text = ReadFile(path_);
  if (!text) {
    Log::Error("Preferences " + path_ + " cannot be read; starting with defaults");
    return false;
  }
  // With exceptions turned off here, broken text comes back as a discarded value, which the next
  // check turns into a reason.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  std::string why;
  if (doc.is_discarded()) why = "not JSON";
  else if (!doc.is_object()) why = "not a JSON object";
  // Values are gathered in local maps and moved into the members once the whole document has
  // passed.
  std::map<std::string, int, std::less<>> ints;
  std::map<std::string, float, std::less<>> floats;
  std::map<std::string, std::string, std::less<>> strings;
  if (why.empty()) {
    for (auto& [section, values] : doc.items()) {
      // This applies to unknown sections too: they may hold anything, but they must be objects.
      if (!values.is_object()) {
        why = "\"" + section + "\" is not an object";
        break;
      }
      for (auto& [key, v] : values.items()) {
        // The range is checked on the 64-bit value before narrowing: 2147483648 under "ints" is
        // refused as the wrong kind instead of wrapping to a negative number. One such value
        // rejects the whole document.
        if (section == "ints" && v.is_number_integer() && v.get<int64_t>() >= std::numeric_limits<int>::min() &&
            v.get<int64_t>() <= std::numeric_limits<int>::max())
          ints[key] = int(v.get<int64_t>());
        else if (section == "floats" && v.is_number())
          floats[key] = float(v.get<double>());
        else if (section == "strings" && v.is_string())
          strings[key] = v.get<std::string>();
        else if (section == "ints" || section == "floats" || section == "strings")
          why = "\"" + section + "/" + key + "\" has a value of the wrong kind";
        // Sections this build does not know are skipped: a newer build may have written them.
        if (!why.empty()) break;
      }
      if (!why.empty()) break;
    }
  }
  if (!why.empty()) {
    SetAside(why);
    return false;
  }
  ints_ = std::move(ints);
  floats_ = std::move(floats);
  strings_ = std::move(strings);
  return true;
}

std::string PreferenceStore::ToJson() const {
  nlohmann::json doc = {{"ints", nlohmann::json::object()},
                        {"floats", nlohmann::json::object()},
                        {"strings", nlohmann::json::object()}};
  for (auto& [k, v] : ints_) doc["ints"][k] = v;
  // Widening to double is exact, so the value narrows back to the same float in Load; 0.1f is
  // written as about 0.10000000149.
  for (auto& [k, v] : floats_) doc["floats"][k] = double(v);
  for (auto& [k, v] : strings_) doc["strings"][k] = v;
  // Invalid UTF-8 in a text is replaced rather than failing the whole save.
  return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string PreferenceStore::Save() {
  // An unchanged store does not touch the disk, so calling this often costs little.
  if (!dirty_) return {};
  fs::path parent = fs::path(path_).parent_path();
  std::string err = !parent.empty() && !MakeDirectories(parent.string()) ? "cannot create the folder " + parent.string()
                                                                         : WriteFileAtomic(path_, ToJson());
  if (!err.empty()) {
    Log::Error("Preferences not saved: " + err);
    return err;
  }
  // Cleared only after a successful write; after a failure the store stays dirty and the next Save
  // tries again.
  dirty_ = false;
  return {};
}

// Takes the key out of whichever map holds it and leaves dirty_ to the caller. The maps compare
// with std::less<>, so a string_view can be looked up without building a std::string.
void PreferenceStore::Erase(std::string_view key) {
  if (auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
  if (auto it = floats_.find(key); it != floats_.end()) floats_.erase(it);
  if (auto it = strings_.find(key); it != strings_.end()) strings_.erase(it);
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  // Needed even when the kind stays the same, because emplace leaves an existing entry as it is.
  Erase(key);
  ints_.emplace(std::string(key), value);
  dirty_ = true;
}

int PreferenceStore::GetInt(std::string_view key, int default_value) const {
  auto it = ints_.find(key);
  return it == ints_.end() ? default_value : it->second;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
  // Checked before Erase, so a refused value leaves the key's earlier value in place.
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity; storing one would silently turn into null.
    Log::Error("Preference \"" + std::string(key) + "\" not set: the value is not a finite number");
    return;
  }
  Erase(key);
  floats_.emplace(std::string(key), value);
  dirty_ = true;
}

float PreferenceStore::GetFloat(std::string_view key, float default_value) const {
  auto it = floats_.find(key);
  return it == floats_.end() ? default_value : it->second;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Erase(key);
  strings_.emplace(std::string(key), std::string(value));
  dirty_ = true;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view default_value) const {
  auto it = strings_.find(key);
  return it == strings_.end() ? std::string(default_value) : it->second;
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return ints_.find(key) != ints_.end() || floats_.find(key) != floats_.end() || strings_.find(key) != strings_.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
  // Deleting an absent key must not mark the store dirty, or the next Save would rewrite an
  // unchanged document.
  if (!HasKey(key)) return;
  Erase(key);
  dirty_ = true;
}

void PreferenceStore::DeleteAll() {
  if (ints_.empty() && floats_.empty() && strings_.empty()) return;
  ints_.clear();
  floats_.clear();
  strings_.clear();
  dirty_ = true;
}

}  // namespace engine
