// Asynchronous bundle work: the requests a routine waits on, the worker thread that reads and
// unpacks, and the system that publishes results once per frame.
//
//   auto request = AssetBundle::LoadFromFileAsync(path);   // or bundle->LoadAsync<Template>(name)
//   co_await request->Wait();                               // goes on on a later frame, when done
//   if (auto bundle = request->Bundle()) ...
//
//   auto download = BundleDownload::Start(url, "pack1", hash);   // cached download
//   while (!download->IsDone()) { Report(download->DownloadProgress()); co_await NextFrame(); }
//   if (download->IsNetworkError()) ...; auto bundle = download->Bundle();
//
// Reading files, opening archives, unpacking entries and checking hashes happen on one worker
// thread; making assets (loaders may touch the GPU), logging and publishing happen on the main
// thread, in AssetBundleSystem's platform-events step at the start of each frame. So a request
// ends in the frame its result is published, and nothing of it is touched from two threads.
// In headless runs that is the first frame after the request (the frame waits for the worker when
// it is slower), so the same run sees its loads end at the same frames every time; windowed runs
// never wait, and a load ends at the first frame after the worker is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/system.h"
#include "engine/platform/web_request.h"
#include "engine/routine/routine.h"

namespace engine {

class AssetBundle;

class BundleRequest : public std::enable_shared_from_this<BundleRequest> {
 public:
  bool IsDone() const { return done_; }
  std::shared_ptr<AssetBundle> Bundle() const { return bundle_; }
  const std::string& Error() const { return error_; }
  Until Wait();

  void Complete(std::shared_ptr<AssetBundle> bundle, std::string error);

 private:
  bool done_ = false;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

class AssetRequest : public std::enable_shared_from_this<AssetRequest> {
 public:
  bool IsDone() const { return done_; }
  std::shared_ptr<void> Asset() const { return asset_; }
  template <class T>
  std::shared_ptr<T> Get() const {
    return type_ == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(asset_) : nullptr;
  }
  const std::string& Error() const { return error_; }
  Until Wait();

  explicit AssetRequest(std::type_index type) : type_(type) {}
  void Complete(std::shared_ptr<void> asset, std::string error);

 private:
  std::type_index type_;
  bool done_ = false;
  std::shared_ptr<void> asset_;
  std::string error_;
};

// A bundle fetched over the network; with a version hash, through the download cache.
class BundleDownload : public std::enable_shared_from_this<BundleDownload> {
 public:
  // `hash` empty: a plain download. Otherwise the cache serves that version when it holds it
  // (without the network); else the download is checked to be that version and kept in the cache.
  static std::shared_ptr<BundleDownload> Start(std::string url, std::string name, std::string hash = {},
                                               float timeout_seconds = 0);

  bool IsDone() const { return done_; }
  Until Wait();
  // Stops it now; it ends as ABORTED with no bundle.
  void Abort();

  const std::string& Name() const { return name_; }
  const std::string& Url() const { return url_; }
  // SUCCESS also when the answer held no usable bundle: then Bundle() is empty and Error() says why.
  WebResult Result() const { return result_; }
  bool IsNetworkError() const { return result_ == WebResult::NETWORK_ERROR; }
  bool IsHttpError() const { return result_ == WebResult::HTTP_ERROR; }
  const std::string& Error() const { return error_; }
  std::shared_ptr<AssetBundle> Bundle() const { return bundle_; }
  bool FromCache() const { return from_cache_; }
  float DownloadProgress() const;
  int64_t DownloadedBytes() const { return request_ ? request_->DownloadedBytes() : 0; }
  long StatusCode() const { return request_ ? request_->StatusCode() : 0; }

  // Called by AssetBundleSystem once per frame.
  void Advance();

 private:
  enum class Stage { CACHE, DOWNLOAD, OPEN, DONE };
  BundleDownload() = default;
  void StartDownload();
  void Finish(WebResult result, std::shared_ptr<AssetBundle> bundle, std::string error);

  std::string url_, name_, hash_;
  float timeout_ = 0;
  Stage stage_ = Stage::DOWNLOAD;
  std::shared_ptr<WebRequest> request_;
  bool done_ = false;
  bool from_cache_ = false;
  WebResult result_ = WebResult::IN_PROGRESS;
  std::string error_;
  std::shared_ptr<AssetBundle> bundle_;
};

// One worker thread; each job's work runs there and returns the part to finish on the main thread.
class AssetJobs {
 public:
  using Finish = std::function<void()>;
  AssetJobs() = default;
  ~AssetJobs();
  AssetJobs(const AssetJobs&) = delete;
  AssetJobs& operator=(const AssetJobs&) = delete;

  void Submit(std::function<Finish()> work);
  // Runs the finishing parts of the jobs done so far, in the order they were done.
  void Poll();
  // When on, Poll first waits for every job submitted before it, so each job finishes at the first
  // poll after its Submit however fast the worker is: headless runs, where frames must not depend
  // on the wall clock. Off (windowed runs), a poll never waits.
  void SetWaitEachPoll(bool wait) { wait_each_poll_ = wait; }
  // Waits for every submitted job and finishes it (tests, shutdown of a tool).
  void Drain();
  size_t Pending() const;

 private:
  void Run();
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<Finish()>> queue_;
  std::vector<Finish> finished_;
  size_t busy_ = 0;
  uint64_t submitted_ = 0, completed_ = 0;  // jobs ever submitted and ever done
  bool stop_ = false;
  bool wait_each_poll_ = false;
  std::thread worker_;
};

// Owns the running app's worker and advances downloads; registered at order 30, after the web
// requests (20), so a download sees its request end in the same frame.
class AssetBundleSystem : public System {
 public:
  AssetJobs& Jobs() { return jobs_; }
  void Track(std::shared_ptr<BundleDownload> download) { downloads_.push_back(std::move(download)); }
  void OnStart() override;
  void OnPlatformEvents() override;
  void OnShutdown() override;
  static AssetBundleSystem& Current();

 private:
  AssetJobs jobs_;
  std::vector<std::shared_ptr<BundleDownload>> downloads_;
};

}  // namespace engine
