/*
 * Maps the scheme of a database URL to the factory that opens it, and converts secret hashes to
 * and from hexadecimal text. Back ends put their factories into one mutex-guarded table, usually
 * before main runs; OpenStorage looks one up, releases the lock and hands it the whole URL.
 */
#include "server/storage.h"

#include <map>
#include <mutex>

namespace Brannoc::Server {
namespace {

struct Registry {
  std::mutex Mutex;
  std::map<std::string, StorageFactory> Factories;
};

// Built on first use, so back ends may register from static initialisers in any order.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

bool RegisterStorageScheme(std::string scheme, StorageFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  // Assignment through operator[] is what lets a later registration replace an earlier one;
  // emplace would keep the first.
  r.Factories[std::move(scheme)] = std::move(factory);
  return true;
}

std::string SecretHashToHex(const SecretHash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(hash.size() * 2);
  for (uint8_t b : hash) {
    // High half first: 0xA7 gives digits 10 and 7, so "a7".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<SecretHash> SecretHashFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Upper-case digits fall through to -1, so a hash has exactly one accepted spelling.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  SecretHash out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::unique_ptr<Storage> OpenStorage(const std::string& url) {
  const std::size_t colon = url.find(':');
  // A URL without a colon yields an empty scheme, which then goes through the same lookup.
  const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
  StorageFactory factory;
  {
    // The factory is copied out and the lock dropped at the end of this block. StorageSchemes
    // below takes the same non-recursive mutex, and a slow open should not block other lookups.
    Registry& r = TheRegistry();
    std::lock_guard lock(r.Mutex);
    const auto found = r.Factories.find(scheme);
    if (found != r.Factories.end()) factory = found->second;
  }
  if (!factory) {
    std::string known;
    for (const std::string& s : StorageSchemes()) known += (known.empty() ? "" : ", ") + s + ":";
    throw StorageError("--db: no database back end for \"" + scheme + ":\" (this server has " + known + ")");
  }
  return factory(url);
}

std::vector<std::string> StorageSchemes() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  std::vector<std::string> out;
  for (const auto& [scheme, factory] : r.Factories) out.push_back(scheme);
  return out;
}

bool Storage::StoreAnalyticsBatch(std::string_view, const std::vector<AnalyticsEventRow>&, int64_t) {
  throw StorageError("this storage keeps no analytics");
}
std::vector<AnalyticsEventRow> Storage::AnalyticsEvents(int) { throw StorageError("this storage keeps no analytics"); }

}  // namespace Brannoc::Server
