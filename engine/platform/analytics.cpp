/*
 * Collects reported events in memory and moves them to disk and then to a collector over HTTP. A
 * flush turns the buffer into JSON lines, appends them to the events file, and only after that
 * cuts the same lines into batches stored as files in the outbox. The outbox folder is the send
 * queue, so it outlives the process. PostNext starts a post for the oldest readable file, and
 * in_flight_ keeps a second one from starting. Answers are handled in Poll, so nothing leaves the
 * outbox unless Poll keeps being called.
 */
#include "engine/platform/analytics.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/app_config.h"
#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/platform/local_date_time.h"
#include "engine/platform/web_request.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Holds an exclusive lock on a file while it lives: two processes of the game on one data folder
// take turns at the events file.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A signal can end the wait for the lock early with EINTR, so the call is repeated.
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    // Closing the descriptor gives up the lock. The lock file itself stays on disk for the next
    // holder.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would hold the same descriptor, and the first of the two to die would end the lock for
  // both.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Indent -1 keeps the JSON on one line, and line breaks inside strings come out escaped, which the
// one-event-per-line file relies on. Invalid UTF-8 is replaced instead of making dump throw.
std::string Dump(const nlohmann::ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// A repeated parameter name keeps its first position and takes the last value: level=1 then
// level=2 gives {"level":2}.
nlohmann::ordered_json EventObject(const AnalyticsEvent& event) {
  nlohmann::ordered_json j;
  j["time"] = event.Time;
  j["name"] = event.Name;
  // Starts as an object so that an event without parameters is written with {} and not null.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& [key, value] : event.Parameters) {
    if (const auto* text = std::get_if<std::string>(&value)) params[key] = *text;
    else params[key] = std::get<int32_t>(value);
  }
  j["params"] = std::move(params);
  return j;
}

// The lines are already JSON and are joined as they stand. The id goes in without escaping, so it
// must hold no quotes or backslashes; generated ids and those passing IsBatchId meet this.
std::string BatchBody(const std::string& id, const std::vector<std::string>& lines) {
  std::string body = "{\"id\":\"" + id + "\",\"events\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) body += ',';
    body += lines[i];
  }
  return body + "]}";
}

// Microseconds since 1970, zero-padded so that outbox names sort by the time they were queued.
std::string QueueStamp() {
  // The stamp is 20 characters wide, which puts the dash of an outbox name at index 20 and the id
  // at index 21. OutboxFiles and IdOf count on these positions.
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  char text[32];
  std::snprintf(text, sizeof text, "%020lld", static_cast<long long>(us));
  return text;
}

// The id becomes part of a file name and of a JSON string, so slashes, dots and quotes are
// refused.
bool IsBatchId(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; });
}

}  // namespace

std::string IsoUtcTime(std::chrono::system_clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  long long millis = ms % 1000;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1 ms,
  // which becomes -1 s and 999 ms, that is 23:59:59.999 on 31 December 1969.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

std::string AnalyticsEventJson(const AnalyticsEvent& event) { return Dump(EventObject(event)); }

std::string NewAnalyticsBatchId() {
  std::random_device random;
  std::string id;
  static const char kHex[] = "0123456789abcdef";
  // Eight words give four digits each, taken from the low 16 bits, 32 in all.
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = random();
    for (int k = 0; k < 4; ++k) id += kHex[(word >> (k * 4)) & 0xF];
  }
  return id;
}

// ---- the desktop back end ---------------------------------------------------------------------

FileAnalyticsService::FileAnalyticsService(std::string folder, std::string collector, std::string ca_file)
    : folder_(std::move(folder)), collector_(std::move(collector)), ca_file_(std::move(ca_file)) {
  // Gives the address the slash that PostNext needs before its relative path. An empty address
  // stays empty, because that means no collector.
  if (!collector_.empty() && collector_.back() != '/') collector_ += '/';
}

FileAnalyticsService::~FileAnalyticsService() {
  // The aborted batch still has its file in the outbox, so a later run posts it again.
  if (in_flight_) in_flight_->Abort();
}

// The time is taken here and not at the flush, so an event keeps the moment it happened however
// long it is buffered.
void FileAnalyticsService::Report(std::string name, AnalyticsParameters parameters) {
  const auto now = clock_ ? clock_->NowInstant() : std::chrono::system_clock::now();
  buffer_.push_back({IsoUtcTime(now), std::move(name), std::move(parameters)});
}

std::string FileAnalyticsService::AppendBatch(const std::string& lines) const {
  if (!MakeDirectories(folder_)) return "cannot make " + folder_;
  const std::string path = EventsPath();
  // The lock sits on a file of its own because the events file is replaced on each commit, and a
  // lock on the replaced file would not hold back whoever opens the new one. The folder must exist
  // first.
  FileLock lock(folder_ + "/.events.lock");
  RemoveStaleTemporaryFiles(path);
  AtomicFileWriter out(path);
  if (!out.IsOpen()) return out.Error();
  std::ifstream old(path, std::ios::binary);
  if (old) {
    std::string chunk(64 * 1024, '\0');
    // The last, short read sets the fail state but still delivers bytes, hence the gcount test. A
    // file of 100000 bytes comes as 65536, then 34464, then 0, which ends the loop.
    while (old.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || old.gcount() > 0) {
      if (!out.Write(std::string_view(chunk.data(), static_cast<std::size_t>(old.gcount())))) return out.Error();
    }
  }
  if (!out.Write(lines)) return out.Error();
  return out.Commit();
}

// With an empty buffer a posting flush still calls PostNext, which is how batches kept after a
// failed post get another try.
void FileAnalyticsService::Write(bool post) {
  if (!buffer_.empty()) {
    std::vector<std::string> lines;
    std::string text;
    for (const AnalyticsEvent& e : buffer_) {
      lines.push_back(AnalyticsEventJson(e));
      text += lines.back() + '\n';
    }
    if (const std::string error = AppendBatch(text); !error.empty()) {
      // Kept for the next flush rather than lost.
      Log::Error("[ERROR] analytics: cannot write " + EventsPath() + ": " + error);
      return;
    }
    // The events are on file from here on, so a later flush must not write them again.
    buffer_.clear();
    if (HasCollector()) {
      // Cut into bodies the collector accepts.
      std::vector<std::string> part;
      std::size_t size = 0;
      auto queue_part = [&] {
        if (part.empty()) return;
        const std::string id = NewAnalyticsBatchId();
        QueueBatch(id, BatchBody(id, part));
        part.clear();
        size = 0;
      };
      for (std::string& line : lines) {
        // The 64 covers the wrapper around the lines, 53 bytes with a 32-digit id, and the 1 added
        // below is the comma. With size at 2000, a line of 1100 makes 3164, above 3072, so the
        // part is queued first. A single line over the limit still goes out, in a batch of its
        // own.
        if (!part.empty() && size + line.size() + 64 > kMaxBatchBodyBytes) queue_part();
        size += line.size() + 1;
        part.push_back(std::move(line));
      }
      queue_part();
    }
  }
  if (post && HasCollector()) PostNext();
}

// These events go straight to the outbox and are not added to the events file. An id still waiting
// there counts as success; one already delivered is no longer known here and would be queued
// again.
bool FileAnalyticsService::Enqueue(const std::string& batch_id, const std::vector<AnalyticsEvent>& events) {
  if (!HasCollector() || !IsBatchId(batch_id)) return false;
  for (const std::string& id : OutboxIds())
    if (id == batch_id) return true;
  std::vector<std::string> lines;
  for (const AnalyticsEvent& e : events) lines.push_back(AnalyticsEventJson(e));
  if (!QueueBatch(batch_id, BatchBody(batch_id, lines))) return false;
  // Returns at once when another post is running; the new batch then waits its turn.
  PostNext();
  return true;
}

bool FileAnalyticsService::QueueBatch(const std::string& id, const std::string& body) {
  const std::string folder = OutboxFolder();
  if (!MakeDirectories(folder)) {
    Log::Error("[ERROR] analytics: cannot make " + folder);
    return false;
  }
  const std::string path = folder + "/" + QueueStamp() + "-" + id + ".json";
  if (const std::string error = WriteFileAtomic(path, body); !error.empty()) {
    Log::Error("[ERROR] analytics: cannot queue a batch: " + error);
    return false;
  }
  return true;
}

namespace {
// The outbox's batch files, oldest first.
std::vector<fs::path> OutboxFiles(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing outbox sets ec, which ends the loop with an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The shortest name accepted has 27 characters: 20 for the stamp, the dash, one for the id and
    // 5 for ".json". IdOf relies on this check, since its substr needs at least 21.
    if (name.size() > 26 && name[0] != '.' && name.ends_with(".json") && name[20] == '-') files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}
std::string IdOf(const fs::path& file) {
  const std::string name = file.filename().string();
  // Drops the stamp with its dash and the ending: a name of 58 characters leaves 58 - 21 - 5 = 32,
  // a generated id.
  return name.substr(21, name.size() - 21 - 5);
}
}  // namespace

std::vector<std::string> FileAnalyticsService::OutboxIds() const {
  std::vector<std::string> ids;
  for (const fs::path& f : OutboxFiles(OutboxFolder())) ids.push_back(IdOf(f));
  return ids;
}

void FileAnalyticsService::PostNext() {
  if (in_flight_ || !HasCollector()) return;
  for (const fs::path& file : OutboxFiles(OutboxFolder())) {
    std::optional<std::string> body = ReadFile(file.string());
    // An unreadable file is passed over so that it does not hold up the batches behind it.
    if (!body) continue;
    // Remembered so that Poll knows which file the answer belongs to.
    in_flight_file_ = file.string();
    in_flight_ = WebRequest::Post(collector_ + "Analytics/Events", std::move(*body), "application/json");
    in_flight_->SetTimeout(10);
    if (!ca_file_.empty()) in_flight_->SetExtraCaFile(ca_file_);
    in_flight_->Send();
    return;
  }
}

void FileAnalyticsService::Poll() {
  if (!started_) {
    // What an earlier run could not deliver goes out first.
    started_ = true;
    PostNext();
  }
  if (!in_flight_ || !in_flight_->IsDone()) return;
  // Empties the slot before PostNext runs below, which would otherwise see a post in flight and do
  // nothing. The local pointer keeps the request alive while its result is read.
  const std::shared_ptr<WebRequest> done = std::move(in_flight_);
  in_flight_.reset();
  const long status = done->StatusCode();
  // A 400 drops the batch, while 408, 429 and 503 keep it, as does a failure without any HTTP
  // answer.
  const bool refused_for_good = done->IsHttpError() && status >= 400 && status < 500 && status != 408 && status != 429;
  if (done->Succeeded() || refused_for_good) {
    if (refused_for_good)
      Log::Error("[ERROR] analytics: the collector refused batch " + IdOf(in_flight_file_) + " (" + std::to_string(status) + "); dropped");
    std::error_code ec;
    // The file must go before PostNext, or the same batch would be the oldest again and be posted
    // once more.
    fs::remove(in_flight_file_, ec);
    PostNext();
    return;
  }
  // Kept in the outbox: the next flush (or start) posts it again under the same id.
  Log::Warning("analytics: posting a batch failed (" + (done->IsHttpError() ? std::to_string(status) : done->Error()) +
               "); kept for the next flush");
}

// ---- the running app's service ----------------------------------------------------------------

BRANNOC_REGISTER_SYSTEM(AnalyticsSystem, 9);

// Built at the first request, from the configuration of that moment, unless SetService has put
// another service in place.
AnalyticsService& AnalyticsSystem::Service() {
  if (!service_) {
    const AppConfig& config = Host::Current().Config();
    // The development server's authority (--server-ca) is trusted for the collector too: by default
    // the collector is that server.
    service_ = std::make_unique<FileAnalyticsService>(Application::DataDir() + "/analytics",
                                                      config.Collector.empty() ? config.Server : config.Collector,
                                                      config.ServerCa);
  }
  return *service_;
}

// The old service is destroyed, so references from Service() end here, and a FileAnalyticsService
// does not flush its buffer when destroyed. After a null, the next Service() call builds the
// default again.
void AnalyticsSystem::SetService(std::unique_ptr<AnalyticsService> service) { service_ = std::move(service); }

void AnalyticsSystem::OnUpdate(float) {
  // Polling does not create the service, so batches left by an earlier run wait until something
  // first asks for it.
  if (service_) service_->Poll();
}

void AnalyticsSystem::OnApplicationPause(bool paused) {
  if (paused && service_) service_->Flush();
}

void AnalyticsSystem::OnShutdown() {
  if (service_) service_->FlushBeforeExit();
}

namespace Analytics {
AnalyticsService& Service() {
  // Needs a current Host in which AnalyticsSystem is registered.
  auto* s = Host::Current().GetSystem<AnalyticsSystem>();
  assert(s);
  return s->Service();
}
void SetService(std::unique_ptr<AnalyticsService> service) {
  auto* s = Host::Current().GetSystem<AnalyticsSystem>();
  assert(s);
  s->SetService(std::move(service));
}
}  // namespace Analytics

}  // namespace engine
