// HighScoreCache: the answer of "HighScore" (the best 100 rows as JSON), built once per change of
// the table and then handed out as shared bytes, so that a read costs what serving bytes costs.
//
//   HighScoreCache cache(storage);
//   std::shared_ptr<const std::string> json = cache.Get();
//
// Each read asks the storage's TableGeneration(); when it differs from the one the cached answer
// was built at, the table is read again. The generation is taken before the table is read, so a
// write that lands while the table is being read makes the next Get read it again.
//
// Every serving thread keeps the answer it last handed out beside the generation it was built
// at, so a read while the table is unchanged reads one atomic counter and takes no lock shared
// with the other threads (an atomic shared_ptr's load would).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage.h"

namespace Brannoc::Server {

inline constexpr int kHighScoreRows = 100;

// [{"Id":1,"Name":"...","Score":10},...] in the given order.
std::string HighScoreJson(const std::vector<ScoreRow>& rows);

class HighScoreCache {
 public:
  explicit HighScoreCache(Storage& storage, int rows = kHighScoreRows);

  // Throws StorageError when the table must be read and cannot be.
  std::shared_ptr<const std::string> Get();

 private:
  struct Entry {
    uint64_t Generation;
    std::shared_ptr<const std::string> Json;
  };
  Storage& storage_;
  int rows_;
  // Tells this cache's answers apart from another's in a thread's copy, even at the same address.
  uint64_t identity_;
  std::mutex rebuild_;
  std::atomic<std::shared_ptr<const Entry>> entry_;
};

}  // namespace Brannoc::Server
