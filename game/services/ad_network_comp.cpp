#include "game/services/ad_network_comp.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AdNetworkComp) { r.Field("Placement", &AdNetworkComp::Placement); }

// No ad-mediation service is part of this build: nothing is initialised, loaded or shown, and no
// ad is ever ready. The placements' flows then go on as they do when an ad is not ready.
void AdNetworkComp::Init() { engine::Log::Info("No ad service in this build; no ad will be ready"); }

bool AdNetworkComp::IsReady(const std::string& type) const { return false; }

bool AdNetworkComp::ShowInterstitial() { return false; }

void AdNetworkComp::ShowRewarded(const std::string& placement) {}

void AdNetworkComp::ShowBanner() {}

void AdNetworkComp::HideBanner() {}

}  // namespace Brannoc
