#include "server/high_score_cache.h"

#include <nlohmann/json.hpp>

namespace Brannoc::Server {

std::string HighScoreJson(const std::vector<ScoreRow>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const ScoreRow& row : rows) {
    nlohmann::ordered_json item;
    item["Id"] = row.Id;
    item["Name"] = row.Name;
    item["Score"] = row.Score;
    out.push_back(std::move(item));
  }
  // Names are checked UTF-8 when stored; replace keeps a damaged row from failing the whole table.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::shared_ptr<const std::string> HighScoreCache::Get() {
  const uint64_t now = storage_.TableGeneration();
  if (auto entry = entry_.load(std::memory_order_acquire); entry && entry->Generation == now) return entry->Json;
  // One thread rebuilds; the others wait for it rather than all reading the table at once.
  std::lock_guard lock(rebuild_);
  const uint64_t generation = storage_.TableGeneration();
  if (auto entry = entry_.load(std::memory_order_acquire); entry && entry->Generation == generation) return entry->Json;
  auto json = std::make_shared<const std::string>(HighScoreJson(storage_.TopScores(rows_)));
  entry_.store(std::make_shared<const Entry>(Entry{generation, json}), std::memory_order_release);
  return json;
}

}  // namespace Brannoc::Server
