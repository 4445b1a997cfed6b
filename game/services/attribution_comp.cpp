/*
 * Keeps a JSON record of the install on disk and hands it to the analytics service once.
 * RecordInstall first makes sure a complete record exists, then queues it and marks it as queued.
 * Each step is saved before the next depends on it, so a start that stops halfway is picked up by
 * a later one.
 */
#include "game/services/attribution_comp.h"

#include <nlohmann/json.hpp>

#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/analytics.h"
#include "engine/platform/application.h"
#include "engine/scene/field_codec.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(AttributionComp) {}

std::string AttributionComp::InstallRecordPath() { return engine::Application::DataDir() + "/analytics/install.json"; }

void AttributionComp::RecordInstall() {
  const std::string path = InstallRecordPath();
  // A missing file is read as empty text, which parses to a discarded value instead of throwing;
  // it then fails is_object() like a damaged record.
  nlohmann::json record = nlohmann::json::parse(engine::ReadFile(path).value_or(""), nullptr, /*allow_exceptions=*/false);
  const bool whole = record.is_object() && record.contains("id") && record["id"].is_string() && record.contains("time") &&
                     record["time"].is_string() && record.contains("application_id") && record["application_id"].is_string();
  if (!whole) {
    if (engine::ReadFile(path)) engine::Log::Error("[ERROR] " + path + " is not an install record; recording the install again");
    record = {{"id", engine::NewAnalyticsBatchId()},
              {"time", engine::IsoUtcTime(std::chrono::system_clock::now())},
              {"application_id", engine::Application::Identifier()},
              {"queued", false}};
    if (!engine::MakeDirectories(engine::Application::DataDir() + "/analytics")) return;
    // Gives up when the record cannot be saved: an id queued now would be lost, and the next start
    // would report a second install under a new one.
    if (const std::string error = engine::WriteFileAtomic(path, record.dump() + "\n"); !error.empty()) {
      engine::Log::Error("[ERROR] cannot record the install: " + error);
      return;
    }
  }
  if (record.value("queued", false)) return;
  engine::AnalyticsService& analytics = engine::Analytics::Service();
  if (!analytics.HasCollector()) return;
  const engine::AnalyticsEvent install{record["time"].get<std::string>(), "install",
                                       {{"application_id", record["application_id"].get<std::string>()}}};
  if (!analytics.Enqueue(record["id"].get<std::string>(), {install})) return;
  // Set only after Enqueue accepts the event. If this write fails, the next start queues the
  // install again under the same id.
  record["queued"] = true;
  if (const std::string error = engine::WriteFileAtomic(path, record.dump() + "\n"); !error.empty())
    engine::Log::Error("[ERROR] cannot update the install record: " + error);
}

}  // namespace Brannoc
