/*
 * Passes level starts and ends, ad events and the rate-us answer to the MetricsComp on the same
 * object, which Awake looks up and initialises; without it every report is dropped. StartLevel and
 * EndLevel share timeLevelStarted, which is above zero only while a run is open, so an end is
 * reported only after a start.
 */
#include "game/services/analytics_manager.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/time/time.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AnalyticsManager) {
  r.Field("MetricsComp", &AnalyticsManager::MetricsComp);
  r.Field("AttributionComp", &AnalyticsManager::AttributionComp);
}

void AnalyticsManager::Awake() { InitMetrics(); }

void AnalyticsManager::InitMetrics() {
  MetricsComp = GetComponent<Brannoc::MetricsComp>();
  AttributionComp = GetComponent<Brannoc::AttributionComp>();
  if (MetricsComp) MetricsComp->Init();
  else engine::Log::Error("The analytics sender is not initialised: no MetricsComp on " + GetObject().Name());
}

void AnalyticsManager::SubscribeToEvents(LevelController* level, bool IsSubscribe) {
  if (!level) return;
  if (IsSubscribe) level->OnGameStateChange.Add(this, &AnalyticsManager::OnGameStateChange);
  else level->OnGameStateChange.Remove(this, &AnalyticsManager::OnGameStateChange);
}

void AnalyticsManager::StartLevel() {
  // Stamped before the checks, so the run is timed even when no start event can be sent.
  timeLevelStarted = engine::Time::TimeSinceStart();
  if (!MetricsComp || !Game::Exist()) return;
  const auto pair = Game::Instance()->WorldLevelPair();
  MetricsComp->LevelStart(pair.I1, pair.I2);
}

void AnalyticsManager::EndLevel(bool Finished, bool Left, int Progress) {
  const float elapsed = engine::Time::TimeSinceStart() - timeLevelStarted;
  // The stamp is 0 before the first start and -1 after an end, so a second EndLevel for the same
  // run reports nothing.
  if (!(timeLevelStarted > 0) || elapsed < 0) return;
  if (MetricsComp && Game::Exist()) {
    // Read afresh, not kept from StartLevel: if the current level advances before this call, the
    // event names the new one.
    const auto pair = Game::Instance()->WorldLevelPair();
    // Left outranks Finished, so EndLevel(true, true, 40) sends "left". The duration drops its
    // fraction: 12.9 s is sent as 12.
    MetricsComp->LevelFinish(pair.I1, pair.I2, Left ? "left" : Finished ? "finished" : "failed", static_cast<int>(elapsed), Progress);
  }
  timeLevelStarted = -1;
}

void AnalyticsManager::AdAvailable(const std::string& adType, const std::string& result, const std::string& placement, bool connection) {
  if (MetricsComp) MetricsComp->AdAvailable(adType, result, placement, connection);
}
void AnalyticsManager::AdStarted(const std::string& adType, const std::string& placement, bool connection) {
  if (MetricsComp) MetricsComp->AdStarted(adType, placement, connection);
}
void AnalyticsManager::VideoAdWatched(const std::string& adType, const std::string& result, const std::string& placement, bool connection) {
  if (MetricsComp) MetricsComp->VideoAdWatched(adType, result, placement, connection);
}
void AnalyticsManager::RateUs(int rateResult) {
  if (MetricsComp) MetricsComp->RateUs(rateResult);
}

}  // namespace Brannoc
