// AnalyticsManager: the entry point of the analytics events: level starts and ends with the run's
// duration and result word, ad checks and starts, the rate-us answer.
//
//   analytics->StartLevel();                            // "level_start"
//   analytics->EndLevel(true, false, 100);              // "level_finish", result "finished"
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "game/level/game_state.h"
#include "game/services/attribution_comp.h"
#include "game/services/metrics_comp.h"

namespace Brannoc {

class LevelController;

class AnalyticsManager : public engine::Component {
  BRANNOC_COMPONENT(AnalyticsManager)
 public:
  engine::Ref<Brannoc::MetricsComp> MetricsComp;
  engine::Ref<Brannoc::AttributionComp> AttributionComp;
  float timeLevelStarted = 0;

  void Awake() override;
  void InitMetrics();
  // Adds (IsSubscribe) or removes its listener to the level controller's state changes. The
  // listener does nothing: the level controller calls StartLevel and EndLevel itself.
  void SubscribeToEvents(LevelController* level, bool IsSubscribe);
  void StartLevel();
  void EndLevel(bool Finished, bool Left, int Progress);
  void AdAvailable(const std::string& adType, const std::string& result, const std::string& placement, bool connection);
  void AdStarted(const std::string& adType, const std::string& placement, bool connection);
  void VideoAdWatched(const std::string& adType, const std::string& result, const std::string& placement, bool connection);
  void RateUs(int rateResult);

 private:
  void OnGameStateChange(GameState state) {}
};

}  // namespace Brannoc
