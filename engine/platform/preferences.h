// The running app's preference store, for game code.
//
//   Preferences::SetInt("CURRENT_POINTS", 40);
//   int points = Preferences::GetInt("CURRENT_POINTS", 0);
//   std::string profile = Preferences::GetString("USER_PROFILE");
//   Preferences::Save();                  // also done when the app pauses and when it quits
//
// The store is <config folder>/preferences.json (see application.h), loaded when the runtime
// starts. Each runtime has its own (a test runner's lives in its temporary data folder).
// Secrets do not belong here: use Credentials (credential_store.h).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/system.h"
#include "engine/platform/preference_store.h"

namespace engine {

namespace Preferences {
void SetInt(std::string_view key, int value);
int GetInt(std::string_view key, int default_value = 0);
void SetFloat(std::string_view key, float value);
float GetFloat(std::string_view key, float default_value = 0.0f);
void SetString(std::string_view key, std::string_view value);
std::string GetString(std::string_view key, std::string_view default_value = {});
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
// Writes the store now when it changed; false when the write failed (the error is logged).
[[nodiscard]] bool Save();
// The running app's store.
PreferenceStore& Store();
}  // namespace Preferences

// Owns the runtime's store: loads it at start, saves it when the app pauses and when it stops.
class PreferencesSystem : public System {
 public:
  PreferenceStore& Store();
  void OnStart() override;
  void OnApplicationPause(bool paused) override;
  void OnShutdown() override;

 private:
  std::unique_ptr<PreferenceStore> store_;
};

}  // namespace engine
