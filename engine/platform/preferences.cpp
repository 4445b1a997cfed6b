#include "engine/platform/preferences.h"

#include <cassert>

#include "engine/core/host.h"
#include "engine/platform/application.h"

namespace engine {

PreferenceStore& PreferencesSystem::Store() {
  if (!store_) {
    store_ = std::make_unique<PreferenceStore>(Application::ConfigDir() + "/preferences.json");
    // A damaged file is set aside and logged by Load; the app goes on with the defaults.
    (void)store_->Load();
  }
  return *store_;
}

void PreferencesSystem::OnStart() { Store(); }

void PreferencesSystem::OnApplicationPause(bool paused) {
  // Pausing is the last moment a phone app can count on: it may be killed without a word after it.
  // Save logs a failure and keeps the changes for the next try; there is no one else to tell here.
  if (paused && store_) (void)store_->Save();
}

void PreferencesSystem::OnShutdown() {
  if (store_) (void)store_->Save();  // a failure is logged by Save
}

BRANNOC_REGISTER_SYSTEM(PreferencesSystem, 5);

namespace Preferences {

PreferenceStore& Store() {
  auto* system = Host::Current().GetSystem<PreferencesSystem>();
  assert(system && "the preferences system is registered with the platform library");
  return system->Store();
}

void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
int GetInt(std::string_view key, int default_value) { return Store().GetInt(key, default_value); }
void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
float GetFloat(std::string_view key, float default_value) { return Store().GetFloat(key, default_value); }
void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
std::string GetString(std::string_view key, std::string_view default_value) { return Store().GetString(key, default_value); }
bool HasKey(std::string_view key) { return Store().HasKey(key); }
void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void DeleteAll() { Store().DeleteAll(); }
bool Save() { return Store().Save().empty(); }

}  // namespace Preferences

}  // namespace engine
