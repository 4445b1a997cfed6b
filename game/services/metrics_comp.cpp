/*
 * Builds a named event with its parameters for each kind of call and sends them all through
 * SendCustomEvent, which reports the event, flushes if asked and keeps a copy. Init has to run
 * first, since it fetches the reporter; until then events are logged, dropped and left out of
 * Events().
 */
#include "game/services/metrics_comp.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(MetricsComp) {}

void MetricsComp::Init() { _metricsReporter = &engine::Analytics::Service(); }

void MetricsComp::LevelStart(int world, int level) {
  SendCustomEvent({"level_start", {{"level", level}, {"world", world}}, true});
}

void MetricsComp::LevelFinish(int world, int level, const std::string& Result, int TimeSec, int progress) {
  SendCustomEvent({"level_finish", {{"world", world}, {"level", level}, {"result", Result}, {"time", TimeSec}, {"progress", progress}}, true});
}

// An event value holds either text or an int, so the connection flag travels as 1 or 0.
void MetricsComp::AdAvailable(const std::string& adType, const std::string& result, const std::string& placement, bool connection) {
  SendCustomEvent({"video_ads_available",
                   {{"ad_type", adType}, {"placement", placement}, {"result", result}, {"connection", connection ? 1 : 0}},
                   false});
}

void MetricsComp::AdStarted(const std::string& adType, const std::string& placement, bool connection) {
  SendCustomEvent({"video_ads_started", {{"ad_type", adType}, {"placement", placement}, {"connection", connection ? 1 : 0}}, true});
}

void MetricsComp::VideoAdWatched(const std::string& adType, const std::string& result, const std::string& placement, bool connection) {
  SendCustomEvent({"video_ads_watch",
                   {{"ad_type", adType}, {"placement", placement}, {"result", result}, {"connection", connection ? 1 : 0}},
                   false});
}

void MetricsComp::RateUs(int rateResult) { SendCustomEvent({"rate_us", {{"rate_result", rateResult}}, false}); }

void MetricsComp::SendCustomEvent(AnalyticsEvent event) {
  if (!_metricsReporter) {
    engine::Log::Error("[ERROR] The analytics SDK instance is missing; \"" + event.Name + "\" dropped");
    return;
  }
  engine::AnalyticsParameters parameters;
  for (const auto& [key, value] : event.Parameters) {
    // The variant has two alternatives, so whatever is not text is an int. A third type would need
    // its own branch, or std::get<int> would throw.
    if (const auto* text = std::get_if<std::string>(&value)) parameters.emplace_back(key, *text);
    else parameters.emplace_back(key, static_cast<int32_t>(std::get<int>(value)));
  }
  _metricsReporter->Report(event.Name, std::move(parameters));
  // Flushes after the report so that the flush covers this event too.
  if (event.Flushed) _metricsReporter->Flush();
  // Moved last, because the name and the flush flag are still read above.
  events_.push_back(std::move(event));
}

}  // namespace Brannoc
