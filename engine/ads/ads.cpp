#include "engine/ads/ads.h"

#include <cassert>
#include <cstdlib>
#include <string_view>

#include "engine/ads/house_ads.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/time/time.h"

namespace engine {

AdFailureMode AdFailureModeFromEnvironment() {
  const char* env = std::getenv("BRANNOC_ADS");
  const std::string_view value = env ? env : "";
  if (value.empty()) return AdFailureMode::NORMAL;
  if (value == "fail-load") return AdFailureMode::FAIL_LOAD;
  if (value == "fail-display") return AdFailureMode::FAIL_DISPLAY;
  if (value == "none") return AdFailureMode::NONE;
  if (value == "slow") return AdFailureMode::SLOW;
  // Said once per value: the service is made once per run, but tests and tools may ask again.
  static std::string logged;
  if (logged != value) {
    logged = std::string(value);
    Log::Warning("BRANNOC_ADS='" + logged + "' is none of fail-load, fail-display, none, slow; ads run normally");
  }
  return AdFailureMode::NORMAL;
}

// After the platform services, before the interface (900) lays out and draws what an update of
// the ads changed.
BRANNOC_REGISTER_SYSTEM(AdSystem, 850);

AdService& AdSystem::Service() {
  if (!service_) service_ = std::make_unique<HouseAdService>(AdFailureModeFromEnvironment());
  return *service_;
}

void AdSystem::SetService(std::unique_ptr<AdService> service) { service_ = std::move(service); }

void AdSystem::OnUpdate(float) {
  // The delta the runtime passes is scaled: slow motion must not stretch loading or a countdown.
  if (service_) service_->Advance(Time::UnscaledDeltaTime());
}

void AdSystem::OnShutdown() { service_.reset(); }

namespace Ads {
AdService& Service() {
  auto* s = Host::Current().GetSystem<AdSystem>();
  assert(s && "no AdSystem: link brannoc_engine_ads");
  return s->Service();
}
void SetService(std::unique_ptr<AdService> service) {
  auto* s = Host::Current().GetSystem<AdSystem>();
  assert(s && "no AdSystem: link brannoc_engine_ads");
  s->SetService(std::move(service));
}
}  // namespace Ads

}  // namespace engine
