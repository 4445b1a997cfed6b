/*
 * Keeps notifications in a schedule, as a pending and a shown list, and presents the due ones on
 * the desktop. The schedule itself is plain data with a JSON form. The file service holds no copy
 * of it: a call locks, reads the file, and for a change writes it back before unlocking, so the
 * app and a delivery run can share one file. Delivery first moves due entries to the shown list
 * and saves, then presents them through notify-send, and finally returns those that could not be
 * shown to the pending list.
 */
#include "engine/platform/notifications.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/app_config.h"
#include "engine/core/file_util.h"
#include "engine/core/host.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

// Handed to the spawned program, which needs the session's variables to find the notification
// daemon.
extern char** environ;

namespace engine {

namespace fs = std::filesystem;
using json = nlohmann::json;

void NotificationService::SetInForeground(bool in_foreground) {
  // Listeners hear about changes only; repeating the current state is silent.
  if (in_foreground == in_foreground_) return;
  in_foreground_ = in_foreground;
  foreground_changed_.Invoke(in_foreground);
}

// ---- the schedule -----------------------------------------------------------------------------

void NotificationSchedule::RegisterChannel(const NotificationChannel& channel) {
  // A known id is overwritten in place, so the channel keeps its position. That matters for the
  // first one, which ChannelFor uses as the fallback.
  for (auto& c : Channels)
    if (c.Id == channel.Id) {
      c = channel;
      return;
    }
  Channels.push_back(channel);
}

// An id occurs once at most after this call: the new notification replaces a pending or shown one
// with the same id. The argument must not refer to an element of either list, because the erases
// come before the insert.
void NotificationSchedule::Schedule(const Notification& n) {
  std::erase_if(Pending, [&](const Notification& p) { return p.Id == n.Id; });
  std::erase_if(Shown, [&](const Notification& p) { return p.Id == n.Id; });
  // upper_bound puts the entry behind those with an equal time, so notifications for the same
  // second stay in the order in which they were scheduled.
  auto at = std::upper_bound(Pending.begin(), Pending.end(), n, [](const Notification& a, const Notification& b) {
    return a.DeliveryTime < b.DeliveryTime;
  });
  Pending.insert(at, n);
}

std::vector<Notification> NotificationSchedule::TakeDue(std::chrono::system_clock::time_point now) {
  std::vector<Notification> due;
  std::vector<Notification> keep;
  // The wall time becomes an instant only now, in the zone the device has at this moment, so a
  // reminder for 11:00 still means 11:00 after a change of zone. A time equal to now is due.
  for (auto& n : Pending) (n.DeliveryTime.ToTimePoint() <= now ? due : keep).push_back(n);
  Pending = std::move(keep);
  // Pending may come from a file whose entries are in another order, since FromJson does not sort
  // them.
  std::stable_sort(due.begin(), due.end(), [](const Notification& a, const Notification& b) {
    return a.DeliveryTime < b.DeliveryTime;
  });
  for (auto& n : due) Shown.push_back(n);
  return due;
}

// An unknown channel id falls back to the first channel, and the result is null only when there
// are no channels. The pointer refers into Channels and lasts until that vector changes.
const NotificationChannel* NotificationSchedule::ChannelFor(const Notification& n) const {
  for (auto& c : Channels)
    if (c.Id == n.ChannelId) return &c;
  return Channels.empty() ? nullptr : &Channels.front();
}

namespace {

json ToJsonValue(const Notification& n) {
  return {{"id", n.Id},
          {"title", n.Title},
          {"body", n.Body},
          {"delivery_time", n.DeliveryTime.ToText()},
          {"small_icon", n.SmallIcon},
          {"large_icon", n.LargeIcon},
          {"channel", n.ChannelId}};
}

// Reads one entry and returns false when it is unusable; n may then be partly filled. Text fields
// may be absent and keep their defaults, but a value of another type is refused. The delivery time
// is required in effect, because an absent one leaves an empty string that FromText rejects.
bool FromJsonValue(const json& j, Notification& n) {
  if (!j.is_object() || !j.value("id", json()).is_number_integer()) return false;
  auto text = [&](const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  n.Id = j["id"].get<int>();
  std::string when;
  if (!text("title", n.Title) || !text("body", n.Body) || !text("small_icon", n.SmallIcon) ||
      !text("large_icon", n.LargeIcon) || !text("channel", n.ChannelId) || !text("delivery_time", when))
    return false;
  auto t = LocalDateTime::FromText(when);
  if (!t) return false;
  n.DeliveryTime = *t;
  return true;
}

}  // namespace

std::string NotificationSchedule::ToJson() const {
  json doc = {{"channels", json::array()}, {"pending", json::array()}, {"shown", json::array()}};
  for (auto& c : Channels)
    doc["channels"].push_back({{"id", c.Id},
                               {"name", c.Name},
                               {"description", c.Description},
                               {"style", int(c.Style)},
                               {"shows_badge", c.ShowsBadge},
                               {"lights", c.Lights},
                               {"vibrates", c.Vibrates},
                               {"high_priority", c.HighPriority},
                               {"privacy", int(c.Privacy)}});
  for (auto& n : Pending) doc["pending"].push_back(ToJsonValue(n));
  for (auto& n : Shown) doc["shown"].push_back(ToJsonValue(n));
  // Invalid UTF-8 in a title or body is replaced; with the default handler dump would throw and
  // the save would not happen.
  return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// All or nothing: one bad channel or notification makes the whole text invalid, so a caller never
// gets a partly read schedule. Absent lists count as empty.
std::optional<NotificationSchedule> NotificationSchedule::FromJson(const std::string& text) {
  // With exceptions turned off, a syntax error yields a discarded value. Wrong types further down
  // still throw and are caught below.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  NotificationSchedule s;
  try {
    for (auto& c : doc.value("channels", json::array())) {
      NotificationChannel ch;
      // The id is the one required field of a channel: at() throws when it is absent, while the
      // others fall back to defaults.
      ch.Id = c.at("id").get<std::string>();
      ch.Name = c.value("name", "");
      ch.Description = c.value("description", "");
      ch.Style = NotificationStyle(c.value("style", 3));
      ch.ShowsBadge = c.value("shows_badge", false);
      ch.Lights = c.value("lights", false);
      ch.Vibrates = c.value("vibrates", false);
      ch.HighPriority = c.value("high_priority", false);
      ch.Privacy = PrivacyMode(c.value("privacy", 0));
      s.Channels.push_back(ch);
    }
    for (const char* list : {"pending", "shown"}) {
      for (auto& j : doc.value(list, json::array())) {
        Notification n;
        if (!FromJsonValue(j, n)) return std::nullopt;
        (std::strcmp(list, "pending") == 0 ? s.Pending : s.Shown).push_back(n);
      }
    }
  } catch (const json::exception&) {
    return std::nullopt;
  }
  return s;
}

// ---- memory service ---------------------------------------------------------------------------

void MemoryNotificationService::Cancel(int id) {
  // Touches pending entries only; one that was already shown stays until Dismiss.
  std::erase_if(schedule_.Pending, [&](const Notification& n) { return n.Id == id; });
}

void MemoryNotificationService::Dismiss(int id) {
  std::erase_if(schedule_.Shown, [&](const Notification& n) { return n.Id == id; });
}

// ---- file service -----------------------------------------------------------------------------

namespace {

// Holds an exclusive lock on "<schedule>.lock" while it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    // The lock sits on a file of its own because ReadSchedule may rename the schedule, and a lock
    // on that file would move away with it. O_CLOEXEC keeps the descriptor out of spawned
    // programs, where an inherited copy would hold the lock after this object is gone.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  // A copy would close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Callers create the FileLock first, since this does more than read: it removes leftovers and may
// move the schedule aside. A file that does not exist is an empty schedule, not an error.
NotificationSchedule ReadSchedule(const std::string& path) {
  RemoveStaleTemporaryFiles(path);  // what saves killed half-way left behind
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  std::optional<std::string> text = ReadFile(path);
  if (text)
    if (auto s = NotificationSchedule::FromJson(*text)) return *s;
  // Moved away so that the next save does not overwrite the damaged content. An earlier ".corrupt"
  // file is replaced, so one such copy is kept at most.
  std::string aside = path + ".corrupt";
  std::rename(path.c_str(), aside.c_str());
  Log::Error("Notification schedule " + path + " is damaged; kept as " + aside + ", starting empty");
  return {};
}

}  // namespace

FileNotificationService::FileNotificationService(std::string path) : path_(std::move(path)) {}

// Returns a snapshot: once the lock is released, another process may change the file. To change
// the schedule use Update, which keeps the lock from read to write.
NotificationSchedule FileNotificationService::Read() const {
  fs::path parent = fs::path(path_).parent_path();
  // The folder holds the lock file; when it cannot be made there is no schedule in it to read.
  if (!parent.empty()) (void)MakeDirectories(parent.string());
  FileLock lock(path_);
  return ReadSchedule(path_);
}

// Runs one read-change-write cycle under the lock, so changes from two processes follow one
// another and neither is lost. The callback must not use a service on the same path: that would
// open the lock file again and wait forever for the lock held here. False means that the change
// was not saved, and the callback may or may not have run.
bool FileNotificationService::Update(const std::function<void(NotificationSchedule&)>& change) const {
  fs::path parent = fs::path(path_).parent_path();
  // The folder comes first because the lock file is created in it. A path without a folder part
  // needs none.
  if (!parent.empty() && !MakeDirectories(parent.string())) {
    Log::Error("Notification schedule not saved: cannot create the folder " + parent.string());
    return false;
  }
  FileLock lock(path_);
  NotificationSchedule s = ReadSchedule(path_);
  change(s);
  std::string err = WriteFileAtomic(path_, s.ToJson());
  if (!err.empty()) {
    Log::Error("Notification schedule not saved: " + err);
    return false;
  }
  return true;
}

void FileNotificationService::RegisterChannel(const NotificationChannel& channel) {
  // Update logs a failed save; this method and the other void ones below do not report it to their
  // caller.
  Update([&](NotificationSchedule& s) { s.RegisterChannel(channel); });
}
std::vector<NotificationChannel> FileNotificationService::Channels() const { return Read().Channels; }
void FileNotificationService::Schedule(const Notification& n) {
  Update([&](NotificationSchedule& s) { s.Schedule(n); });
}
void FileNotificationService::Cancel(int id) {
  Update([&](NotificationSchedule& s) { std::erase_if(s.Pending, [&](const Notification& n) { return n.Id == id; }); });
}
void FileNotificationService::CancelAll() {
  Update([](NotificationSchedule& s) { s.Pending.clear(); });
}
void FileNotificationService::Dismiss(int id) {
  Update([&](NotificationSchedule& s) { std::erase_if(s.Shown, [&](const Notification& n) { return n.Id == id; }); });
}
void FileNotificationService::DismissAll() {
  Update([](NotificationSchedule& s) { s.Shown.clear(); });
}
std::vector<Notification> FileNotificationService::Pending() const { return Read().Pending; }
std::vector<Notification> FileNotificationService::Shown() const { return Read().Shown; }

// ---- delivery ---------------------------------------------------------------------------------

namespace {

// Runs a program with an argument vector (no shell) and waits; true when it exited with 0.
bool RunProgram(const std::vector<std::string>& args) {
  // The pointers refer to the strings in args, which outlive the spawn. The closing null ends the
  // vector, as the call requires.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Its own complaints (no daemon on the bus) stay out of the run's output, which says it once.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; trying again keeps the child from being left as a zombie.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A program ended by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

NotificationPresenter DesktopNotificationPresenter(std::string icon_folder, std::vector<Notification>* not_shown) {
  // Shared, so that copies of the presenter see the same flag and the lambda, whose call operator
  // is const, can still set it. not_shown may be null; otherwise it must outlive the presenter.
  auto failed = std::make_shared<bool>(false);
  return [icon_folder, not_shown, failed](const Notification& n, const NotificationChannel* channel) {
    if (*failed) {  // no daemon: not asked again for each of the rest
      if (not_shown) not_shown->push_back(n);
      return;
    }
    std::vector<std::string> args = {"notify-send", "--app-name=Brannoc"};
    args.push_back("--urgency=" + std::string(channel && channel->HighPriority ? "normal" : "low"));
    std::error_code ec;
    // The large icon is preferred, and the small one serves when the large one has no file. With
    // neither, the notification goes out without an icon.
    for (const std::string& icon : {n.LargeIcon, n.SmallIcon}) {
      std::string file = icon_folder + "/" + icon + ".png";
      if (!icon.empty() && fs::is_regular_file(file, ec)) {
        args.push_back("--icon=" + file);
        break;
      }
    }
    args.push_back("--");  // a title that begins with "-" stays a title
    args.push_back(n.Title);
    args.push_back(n.Body);
    // notify-send fails when it is not installed or no notification daemon answers on the bus.
    if (RunProgram(args)) return;
    *failed = true;
    if (not_shown) not_shown->push_back(n);
  };
}

// Returns how many notifications were handed to the presenter, or -1 when the schedule could not
// be saved, in which case nothing is presented. With three due and one of them on a channel of
// style NONE the result is 2, and all three are in the shown list. A presenter's own failure does
// not lower the count.
int DeliverDueNotifications(const std::string& schedule_path, const WallClock& clock, const NotificationPresenter& present) {
  FileNotificationService service(schedule_path);
  std::vector<Notification> due;
  NotificationSchedule after;
  bool saved = service.Update([&](NotificationSchedule& s) {
    due = s.TakeDue(clock.NowInstant());
    // The copy keeps the channels at hand after the lock is released, so slow presenting does not
    // hold up other users of the file.
    after = s;
  });
  if (!saved) return -1;
  // Shown after the schedule has been written: a crash in between loses a reminder rather than
  // showing it twice on every later run.
  int count = 0;
  for (auto& n : due) {
    const NotificationChannel* channel = after.ChannelFor(n);
    if (channel && channel->Style == NotificationStyle::NONE) continue;  // the player silenced it
    present(n, channel);
    ++count;
  }
  return count;
}

std::string NotificationSchedulePath(const AppConfig& config) {
  return ResolveAppFolders(config, ProcessEnvironment(), "").Data + "/notifications.json";
}

// The result suits a process exit code: 0 when nothing was left unshown, 1 when the schedule could
// not be saved, 2 when reminders went back to the pending list.
int RunNotificationDelivery(const AppConfig& config) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  AppFolders folders = ResolveAppFolders(config, ProcessEnvironment(), ec ? std::string() : exe.string());
  const std::string path = folders.Data + "/notifications.json";
  std::vector<Notification> not_shown;
  const int shown = DeliverDueNotifications(path, SystemWallClock(), DesktopNotificationPresenter(folders.Package + "/icons", &not_shown));
  if (shown < 0) return 1;
  if (not_shown.empty()) return 0;
  // Back to the pending list, for a run when the desktop can show them (unless the game has
  // scheduled a new one under the same id since).
  FileNotificationService(path).Update([&](NotificationSchedule& s) {
    for (const Notification& n : not_shown) {
      // The schedule was unlocked while presenting and has been read afresh, so entries are
      // matched by id. A returned one keeps its past delivery time and is therefore due at once in
      // the next run.
      std::erase_if(s.Shown, [&](const Notification& m) { return m.Id == n.Id; });
      if (std::none_of(s.Pending.begin(), s.Pending.end(), [&](const Notification& m) { return m.Id == n.Id; })) s.Schedule(n);
    }
  });
  std::fprintf(stderr, "brannoc: no desktop notification service is running (notify-send could not show a reminder); %zu due reminder%s kept for the next run\n",
               not_shown.size(), not_shown.size() == 1 ? "" : "s");
  return 2;
}

// ---- the running app's service ----------------------------------------------------------------

BRANNOC_REGISTER_SYSTEM(NotificationSystem, 8);

NotificationService& NotificationSystem::Service() {
  // Created on first use, so a service set before that keeps the file service from being made at
  // all. Setting a null service brings the file service back on the next call.
  if (!service_) service_ = std::make_unique<FileNotificationService>(Application::DataDir() + "/notifications.json");
  return *service_;
}

// Destroys the previous service, so references obtained from Service() before this call must not
// be used afterwards.
void NotificationSystem::SetService(std::unique_ptr<NotificationService> service) { service_ = std::move(service); }

void NotificationSystem::OnApplicationPause(bool paused) { Service().SetInForeground(!paused); }

namespace Notifications {
NotificationService& Service() {
  // Needs a current host in which NotificationSystem is registered.
  auto* s = Host::Current().GetSystem<NotificationSystem>();
  assert(s);
  return s->Service();
}
void SetService(std::unique_ptr<NotificationService> service) {
  auto* s = Host::Current().GetSystem<NotificationSystem>();
  assert(s);
  s->SetService(std::move(service));
}
}  // namespace Notifications

}  // namespace engine
