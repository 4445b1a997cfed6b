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

namespace {

std::atomic<uint64_t> next_identity{1};

// The answer this thread last handed out, and of which cache at which generation.
struct ThreadCopy {
  uint64_t Cache = 0;
  uint64_t Generation = 0;
  std::shared_ptr<const std::string> Json;
};
thread_local ThreadCopy thread_copy;

}  // namespace

HighScoreCache::HighScoreCache(Storage& storage, int rows)
    : storage_(storage), rows_(rows), identity_(next_identity.fetch_add(1, std::memory_order_relaxed)) {}

std::shared_ptr<const std::string> HighScoreCache::Get() {
  const uint64_t now = storage_.TableGeneration();
  if (thread_copy.Cache == identity_ && thread_copy.Generation == now) return thread_copy.Json;
  auto entry = entry_.load(std::memory_order_acquire);
  if (!entry || entry->Generation != now) {
    // One thread rebuilds; the others wait for it rather than all reading the table at once.
    std::lock_guard lock(rebuild_);
    const uint64_t generation = storage_.TableGeneration();
    entry = entry_.load(std::memory_order_acquire);
    if (!entry || entry->Generation != generation) {
      entry = std::make_shared<const Entry>(Entry{generation, std::make_shared<const std::string>(HighScoreJson(storage_.TopScores(rows_)))});
      entry_.store(entry, std::memory_order_release);
    }
  }
  thread_copy = {identity_, entry->Generation, entry->Json};
  return entry->Json;
}

}  // namespace Brannoc::Server
