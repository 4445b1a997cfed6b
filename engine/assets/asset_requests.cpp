/*
 * Runs slow bundle work (reading, opening, unpacking, hashing) on one worker thread and hands the
 * results back to the thread that polls. A job does its work off the main thread and returns a
 * finishing part; Poll later runs that part, which logs, makes bundles or assets and completes the
 * request. The system polls the jobs first and then advances the downloads, which go from cache or
 * network through opening to done. The job queue and its counters are shared under one mutex,
 * while requests and downloads are changed only by the finishing parts and their callers, without
 * a lock.
 */
#include "engine/assets/asset_requests.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_cache.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"

namespace engine {

BRANNOC_REGISTER_SYSTEM(AssetBundleSystem, 30);

// ---- requests ---------------------------------------------------------------------------------

Until BundleRequest::Wait() {
  // The condition holds the request itself, so a routine can keep waiting after the caller has let
  // go of it.
  auto self = shared_from_this();
  return Until([self] { return self->IsDone(); });
}

void BundleRequest::Complete(std::shared_ptr<AssetBundle> bundle, std::string error) {
  bundle_ = std::move(bundle);
  error_ = std::move(error);
  done_ = true;
}

Until AssetRequest::Wait() {
  auto self = shared_from_this();
  return Until([self] { return self->IsDone(); });
}

void AssetRequest::Complete(std::shared_ptr<void> asset, std::string error) {
  asset_ = std::move(asset);
  error_ = std::move(error);
  done_ = true;
}

// ---- the worker -------------------------------------------------------------------------------

AssetJobs::~AssetJobs() {
  {
    // Set under the mutex, so the worker cannot miss it between testing its wait condition and
    // falling asleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // The job in hand runs to its end first. Jobs still queued are dropped, and finishing parts not
  // yet polled do not run.
  if (worker_.joinable()) worker_.join();
}

void AssetJobs::Submit(std::function<Finish()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    ++submitted_;
    // The thread starts with the first job. Starting it under the lock keeps two submitters from
    // both doing so; the new thread waits in Run until the lock is released.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void AssetJobs::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    auto work = std::move(queue_.front());
    queue_.pop_front();
    // Counted in the same locked step that takes the job off the queue, so Drain cannot find an
    // empty queue and an idle worker while a job is in hand.
    ++busy_;
    // Unlocked while the job runs, so Submit does not block for the length of a load.
    lock.unlock();
    Finish finish = work();
    lock.lock();
    --busy_;
    ++completed_;
    // Stored under the same lock as the raised count, so a Poll woken by that count finds the
    // finishing part here. A job may return an empty one, which counts as completed but leaves
    // nothing to run.
    if (finish) finished_.push_back(std::move(finish));
    idle_.notify_all();
  }
}

void AssetJobs::Poll() {
  std::vector<Finish> ready;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // One worker takes the jobs in order, so the jobs submitted so far are done once as many have
    // completed; those submitted by the finishing parts below wait for the next poll.
    if (wait_each_poll_) {
      // With 5 submitted and 3 completed, this waits for two more jobs. The target is fixed before
      // waiting, so jobs submitted meanwhile do not prolong it.
      const uint64_t target = submitted_;
      idle_.wait(lock, [this, target] { return completed_ >= target; });
    }
    // Taken out under the lock but run after it is released, since a finishing part may call
    // Submit, which locks the same mutex.
    ready.swap(finished_);
  }
  for (auto& f : ready) f();
}

void AssetJobs::Drain() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    }
    Poll();  // finishing may submit more work (a download's cache fallback)
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks again at all three under one lock, because the finishing parts just run may have
    // queued new jobs; if so, the loop goes round once more.
    if (queue_.empty() && busy_ == 0 && finished_.empty()) return;
  }
}

size_t AssetJobs::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A finished job counts until Poll takes its finishing part; parts that Poll is running at the
  // moment are no longer included.
  return queue_.size() + busy_ + finished_.size();
}

void AssetBundleSystem::OnStart() {
  // Headless runs are deterministic: a load is seen done at the first frame after it was asked
  // for, the frame waiting for the worker when it is slower. Windowed runs never wait for it.
  jobs_.SetWaitEachPoll(Host::Current().Config().Headless);
}

AssetBundleSystem& AssetBundleSystem::Current() {
  auto* s = Host::Current().GetSystem<AssetBundleSystem>();
  assert(s && "the asset bundle system is registered with the assets library");
  return *s;
}

void AssetBundleSystem::OnPlatformEvents() {
  // Polled before the downloads advance, so a download that a finishing part has just completed is
  // dropped from the list below in the same frame.
  jobs_.Poll();
  auto downloads = downloads_;  // Advance may finish (and so drop) any of them
  for (auto& d : downloads) d->Advance();
  std::erase_if(downloads_, [](const auto& d) { return d->IsDone(); });
}

void AssetBundleSystem::OnShutdown() {
  // Marks each download done, so whoever waits on one is released. Finishing parts that come later
  // see `done_` and leave it alone.
  for (auto& d : downloads_) d->Abort();
  downloads_.clear();
}

// ---- asynchronous loads -----------------------------------------------------------------------

std::shared_ptr<BundleRequest> AssetBundle::LoadFromBytesAsync(std::string bytes, std::string name) {
  auto request = std::make_shared<BundleRequest>();
  // A std::function must be copyable, and its captures are const in the lambda. Behind a shared
  // pointer the bytes can still be moved out, and copying the job does not copy the archive. This
  // works because a job runs once.
  auto payload = std::make_shared<std::string>(std::move(bytes));
  AssetBundleSystem::Current().Jobs().Submit([request, payload, name]() -> AssetJobs::Finish {
    std::string why;
    auto archive = OpenArchive(std::move(*payload), why);
    return [request, archive, name, why] {
      if (!archive) {
        std::string message = "Bundle \"" + name + "\" could not be loaded: " + why;
        Log::Error(message);
        request->Complete(nullptr, message);
        return;
      }
      request->Complete(FromArchive(archive, name), {});
    };
  });
  return request;
}

std::shared_ptr<BundleRequest> AssetBundle::LoadFromFileAsync(const std::string& path, std::string name) {
  // "/assets/general" gives the name "general".
  if (name.empty()) name = std::filesystem::path(path).filename().string();
  auto request = std::make_shared<BundleRequest>();
  AssetBundleSystem::Current().Jobs().Submit([request, path, name]() -> AssetJobs::Finish {
    std::string why;
    std::shared_ptr<BundleArchive> archive;
    std::optional<std::string> bytes = ReadFile(path);
    // errno belongs to the thread, so the text is made here on the worker, right after the failed
    // read; the finishing part runs on another thread.
    if (!bytes) why = "cannot read " + path + ": " + std::strerror(errno);
    else archive = OpenArchive(std::move(*bytes), why);
    return [request, archive, name, path, why] {
      if (!archive) {
        std::string message = "Bundle \"" + name + "\" could not be loaded from " + path + ": " + why;
        Log::Error(message);
        request->Complete(nullptr, message);
        return;
      }
      request->Complete(FromArchive(archive, name), {});
    };
  });
  return request;
}

std::shared_ptr<AssetRequest> AssetBundle::LoadErasedAsync(std::string_view asset, std::type_index type) {
  auto request = std::make_shared<AssetRequest>(type);
  // An asset made before needs no job: the request is already done when it is returned.
  if (auto made = Cached(asset, type)) {
    request->Complete(made, {});
    return request;
  }
  std::string name(asset);
  // Decided before a job is queued, so a missing asset or a type without a loader for this kind
  // fails at once instead of a frame later.
  if (!AssetLoaders::Find(KindOfAssetName(name), type) || !Contains(name)) {
    LoadErased(name, type);  // logs why
    request->Complete(nullptr, "Asset \"" + name + "\" of bundle \"" + name_ + "\" cannot be loaded as asked");
    return request;
  }
  // Keeps the bundle alive until the finishing part has run, even if the caller drops it
  // meanwhile.
  auto self = shared_from_this();
  AssetBundleSystem::Current().Jobs().Submit([self, request, name, type]() -> AssetJobs::Finish {
    std::string why;
    auto archive = self->archive_;
    std::optional<std::string> bytes = archive ? ReadEntry(*archive, name, why) : std::nullopt;
    auto shared_bytes = std::make_shared<std::optional<std::string>>(std::move(bytes));
    return [self, request, name, type, why, shared_bytes] {
      // Unloaded after the worker read the entry: the asset is not made.
      if (self->IsUnloaded()) {
        std::string message = "Asset \"" + name + "\" of bundle \"" + self->Name() + "\" could not be read: the bundle was unloaded";
        Log::Error(message);
        request->Complete(nullptr, message);
        return;
      }
      if (!*shared_bytes) {
        std::string message = "Asset \"" + name + "\" of bundle \"" + self->Name() + "\" could not be read: " + why;
        Log::Error(message);
        request->Complete(nullptr, message);
        return;
      }
      auto made = self->MakeAsset(name, type, std::move(**shared_bytes), false);
      request->Complete(made, made ? std::string() : "Asset \"" + name + "\" could not be loaded");
    };
  });
  return request;
}

// ---- downloads --------------------------------------------------------------------------------

std::shared_ptr<BundleDownload> BundleDownload::Start(std::string url, std::string name, std::string hash,
                                                      float timeout_seconds) {
  auto d = std::shared_ptr<BundleDownload>(new BundleDownload());
  d->url_ = std::move(url);
  d->name_ = std::move(name);
  d->hash_ = std::move(hash);
  d->timeout_ = timeout_seconds;
  AssetBundleSystem& system = AssetBundleSystem::Current();
  system.Track(d);
  BundleCache cache = BundleCache::ForApp();
  if (!d->hash_.empty() && cache.IsCached(d->name_, d->hash_)) {
    d->stage_ = Stage::CACHE;
    std::string path = cache.PathOf(d->name_, d->hash_);
    // Weak, so a job does not keep alive a download that everyone else has dropped; its finishing
    // part then does nothing.
    std::weak_ptr<BundleDownload> weak = d;
    std::string name_copy = d->name_;
    system.Jobs().Submit([weak, path, name_copy]() -> AssetJobs::Finish {
      std::string why;
      std::shared_ptr<BundleArchive> archive;
      if (auto bytes = ReadFile(path)) archive = AssetBundle::OpenArchive(std::move(*bytes), why);
      return [weak, archive, path, name_copy, why] {
        auto self = weak.lock();
        // An abort may have finished the download while the worker was reading; its result must
        // not be overwritten.
        if (!self || self->done_) return;
        if (archive) {
          self->from_cache_ = true;
          self->Finish(WebResult::SUCCESS, AssetBundle::FromArchive(archive, name_copy), {});
          BundleCache::ForApp().MarkUsed(name_copy, self->hash_);
          return;
        }
        // The cached copy went bad: drop it and fetch the version again.
        Log::Warning("Cached bundle \"" + name_copy + "\" does not open (" + why + "); downloading it again");
        // The overload with an error code does not throw. A failed removal is ignored, as the
        // download follows either way.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        self->StartDownload();
      };
    });
  } else {
    d->StartDownload();
  }
  return d;
}

void BundleDownload::StartDownload() {
  stage_ = Stage::DOWNLOAD;
  request_ = WebRequest::Get(url_);
  // Zero or a negative value leaves the request's own timeout as it is.
  if (timeout_ > 0) request_->SetTimeout(timeout_);
  // A version for the cache goes straight to a file beside its place there, not into memory; it
  // takes that place once it is checked.
  if (!hash_.empty() && IsValidBundleName(name_) && IsValidBundleHash(hash_))
    request_->SetDownloadFile(BundleCache::ForApp().PathOf(name_, hash_));
  request_->Send();
}

Until BundleDownload::Wait() {
  auto self = shared_from_this();
  return Until([self] { return self->IsDone(); });
}

float BundleDownload::DownloadProgress() const {
  // A failed download keeps showing how far its transfer got, and one served from the cache shows
  // 0 until its bundle is there, since it has no request.
  if (done_ && bundle_) return 1.0f;
  return request_ ? request_->DownloadProgress() : 0.0f;
}

void BundleDownload::Finish(WebResult result, std::shared_ptr<AssetBundle> bundle, std::string error) {
  stage_ = Stage::DONE;
  result_ = result;
  bundle_ = std::move(bundle);
  error_ = std::move(error);
  done_ = true;
}

void BundleDownload::Abort() {
  if (done_) return;
  if (request_) request_->Abort();
  Finish(WebResult::ABORTED, nullptr, "Request aborted");
}

void BundleDownload::Advance() {
  // Called every frame, but passes here once per transfer: the stage moves on below, and a
  // download still reading its cached copy is in another stage.
  if (stage_ != Stage::DOWNLOAD || !request_ || !request_->IsDone()) return;
  if (!request_->Succeeded()) {
    Finish(request_->Result(), nullptr, request_->Error());
    return;
  }
  stage_ = Stage::OPEN;
  const std::string file = request_->DownloadedFile();  // a version for the cache, not yet in place
  auto bytes = std::make_shared<std::string>(file.empty() ? request_->TakeBody() : std::string());
  std::weak_ptr<BundleDownload> weak = shared_from_this();
  std::string name = name_, hash = hash_;
  BundleCache cache = BundleCache::ForApp();
  AssetBundleSystem::Current().Jobs().Submit([weak, bytes, file, name, hash, cache]() -> AssetJobs::Finish {
    std::string why;
    if (!file.empty()) {
      if (auto read = ReadFile(file)) *bytes = std::move(*read);
      else why = "the download cannot be read back";
    }
    // Opening takes the bytes; only a download held in memory for the cache needs a copy.
    bool copy = !hash.empty() && file.empty();
    std::shared_ptr<BundleArchive> archive;
    // Without a hash the bytes are moved, and neither checked nor cached. With a hash and a file
    // they are moved too, since the file itself goes into the cache later. With a hash but no
    // file, as when the name is not valid for the cache, they are copied, because WriteChecked
    // needs them after opening.
    if (why.empty()) archive = AssetBundle::OpenArchive(copy ? *bytes : std::move(*bytes), why);
    if (archive && !hash.empty()) {
      std::string actual = AssetBundle::HashArchive(*archive, why);
      if (actual != hash) {
        // An empty hash means hashing itself failed, and `why` already holds that reason, so it is
        // not replaced.
        if (!actual.empty()) why = "the download is version " + actual + ", not " + hash;
        // Without an archive the finishing part reports a failure, so a wrong version neither
        // reaches the caller nor takes its place in the cache.
        archive.reset();
      } else if (copy) {
        std::string err = cache.WriteChecked(name, hash, *bytes);
        if (!err.empty()) why = "not kept in the cache: " + err;  // the bundle is still good
      }
    }
    return [weak, archive, file, name, hash, why]() mutable {
      auto self = weak.lock();
      if (!self || self->done_) return;
      if (archive && !file.empty()) {
        // Checked: the download takes its place in the cache.
        std::string err = self->request_->KeepDownload();
        if (err.empty()) BundleCache::ForApp().MarkUsed(name, hash);
        else why = "not kept in the cache: " + err;  // the bundle is still good
      }
      if (!archive) {
        std::string message = "Downloaded bundle \"" + name + "\" is not usable: " + why;
        Log::Error(message);
        // The result tells only how the transfer went: it is SUCCESS here although there is no
        // bundle, so callers must look at the bundle or the error as well.
        self->Finish(WebResult::SUCCESS, nullptr, message);
        return;
      }
      // With an archive in hand, a reason can only come from a failed cache write, so it is a
      // warning and the bundle is still delivered.
      if (!why.empty()) Log::Warning("Downloaded bundle \"" + name + "\" " + why);
      self->Finish(WebResult::SUCCESS, AssetBundle::FromArchive(archive, name), {});
    };
  });
}

}  // namespace engine
