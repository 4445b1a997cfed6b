// MetricsComp: builds each analytics event's parameters and hands the event to the engine's
// analytics service (engine/platform/analytics.h), asking it to write out its buffer after the
// events that call for it. Events() also keeps every event handed over, in order.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/analytics.h"
#include "engine/scene/component.h"

namespace Brannoc {

struct AnalyticsEvent {
  using Value = std::variant<std::string, int>;
  std::string Name;
  std::vector<std::pair<std::string, Value>> Parameters;  // in insertion order
  bool Flushed = false;                                   // the buffer was asked to send at once
};

class MetricsComp : public engine::Component {
  BRANNOC_COMPONENT(MetricsComp)
 public:
  void Init();
  bool HasReporter() const { return _metricsReporter != nullptr; }

  void LevelStart(int world, int level);
  void LevelFinish(int world, int level, const std::string& Result, int TimeSec, int progress);
  void AdAvailable(const std::string& adType, const std::string& result, const std::string& placement, bool connection);
  void AdStarted(const std::string& adType, const std::string& placement, bool connection);
  void VideoAdWatched(const std::string& adType, const std::string& result, const std::string& placement, bool connection);
  void RateUs(int rateResult);

  const std::vector<AnalyticsEvent>& Events() const { return events_; }

 private:
  void SendCustomEvent(AnalyticsEvent event);
  engine::AnalyticsService* _metricsReporter = nullptr;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace Brannoc
