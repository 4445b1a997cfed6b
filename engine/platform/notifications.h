// Local notifications: reminders the device shows at a set local time, even when the game is closed.
//
//   NotificationService& service = Notifications::Service();
//   service.RegisterChannel({.Id = "brannoc", .Name = "Game Channel", .Description = "Generic notifications",
//                            .Style = NotificationStyle::POPUP, .Lights = true, .Vibrates = true,
//                            .HighPriority = true, .Privacy = PrivacyMode::PUBLIC});
//   Notification n = service.CreateNotification();
//   n.Id = 1; n.Title = "Come back"; n.Body = "..."; n.SmallIcon = "small"; n.LargeIcon = "big";
//   n.DeliveryTime = clock.Now().Date().AddDays(1).AddHours(11);
//   service.Schedule(n);                  // a notification with the same id is replaced
//   service.Cancel(1);                    // or CancelAll(); Dismiss(id) / DismissAll() for shown ones
//
// The first registered channel is the default one; a notification names its channel or takes the
// default. The service is told when the app goes to the background or the foreground (the runtime's
// pause state) and says so through InForeground() and ForegroundChanged().
//
// Desktop (FileNotificationService): the schedule is a JSON file (<data folder>/notifications.json)
// replaced atomically on every change, and read-modify-written under a lock so that the game and a
// delivery run (`brannoc --deliver-notifications`, from the user's timer or cron) never lose each
// other's changes. DeliverDueNotifications shows the due ones through the desktop's notification
// service (notify-send, started without a shell) and moves them from the pending to the shown
// list; under --deliver-notifications the ones the desktop could not show (no daemon) go back to
// the pending list, and the run says so in one line on standard error and exits with 2.
// Dismissing removes a shown one from that list (the desktop takes its bubble away by itself).
// MemoryNotificationService keeps everything in memory, for tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/event/event.h"
#include "engine/platform/local_date_time.h"

namespace engine {

struct AppConfig;

enum class NotificationStyle { NONE = 0, NO_SOUND = 2, DEFAULT = 3, POPUP = 4 };
enum class PrivacyMode { SECRET = -1, PRIVATE = 0, PUBLIC = 1 };

struct NotificationChannel {
  std::string Id{};
  std::string Name{};
  std::string Description{};
  NotificationStyle Style = NotificationStyle::DEFAULT;
  bool ShowsBadge = false;
  bool Lights = false;
  bool Vibrates = false;
  bool HighPriority = false;
  PrivacyMode Privacy = PrivacyMode::PRIVATE;
};

struct Notification {
  int Id = 0;
  std::string Title{};
  std::string Body{};
  LocalDateTime DeliveryTime{};
  std::string SmallIcon{};
  std::string LargeIcon{};
  std::string ChannelId{};  // empty: the default channel
};

class NotificationService {
 public:
  virtual ~NotificationService() = default;

  Notification CreateNotification() const { return Notification{}; }
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  virtual std::vector<NotificationChannel> Channels() const = 0;
  // Schedules it for its delivery time; one with the same id, pending or shown, is replaced.
  virtual void Schedule(const Notification& notification) = 0;
  virtual void Cancel(int id) = 0;   // a pending one
  virtual void CancelAll() = 0;
  virtual void Dismiss(int id) = 0;  // a shown one
  virtual void DismissAll() = 0;
  virtual std::vector<Notification> Pending() const = 0;  // by delivery time
  virtual std::vector<Notification> Shown() const = 0;

  void SetInForeground(bool in_foreground);
  bool InForeground() const { return in_foreground_; }
  Event<bool>& ForegroundChanged() { return foreground_changed_; }

 private:
  bool in_foreground_ = true;
  Event<bool> foreground_changed_;
};

// The pending and shown notifications and the channels, as stored.
struct NotificationSchedule {
  std::vector<NotificationChannel> Channels{};
  std::vector<Notification> Pending{};
  std::vector<Notification> Shown{};

  void RegisterChannel(const NotificationChannel& channel);
  void Schedule(const Notification& notification);
  // Moves the pending ones due at `now` to the shown list and returns them, earliest first.
  std::vector<Notification> TakeDue(std::chrono::system_clock::time_point now);
  const NotificationChannel* ChannelFor(const Notification& n) const;

  std::string ToJson() const;
  // Nothing when the text is no schedule.
  [[nodiscard]] static std::optional<NotificationSchedule> FromJson(const std::string& text);
};

class MemoryNotificationService : public NotificationService {
 public:
  void RegisterChannel(const NotificationChannel& channel) override { schedule_.RegisterChannel(channel); }
  std::vector<NotificationChannel> Channels() const override { return schedule_.Channels; }
  void Schedule(const Notification& n) override { schedule_.Schedule(n); }
  void Cancel(int id) override;
  void CancelAll() override { schedule_.Pending.clear(); }
  void Dismiss(int id) override;
  void DismissAll() override { schedule_.Shown.clear(); }
  std::vector<Notification> Pending() const override { return schedule_.Pending; }
  std::vector<Notification> Shown() const override { return schedule_.Shown; }
  // What a device would show at `now`: the due ones move to the shown list.
  std::vector<Notification> DeliverDue(const WallClock& clock) { return schedule_.TakeDue(clock.NowInstant()); }

 private:
  NotificationSchedule schedule_;
};

class FileNotificationService : public NotificationService {
 public:
  explicit FileNotificationService(std::string path);
  const std::string& Path() const { return path_; }

  void RegisterChannel(const NotificationChannel& channel) override;
  std::vector<NotificationChannel> Channels() const override;
  void Schedule(const Notification& n) override;
  void Cancel(int id) override;
  void CancelAll() override;
  void Dismiss(int id) override;
  void DismissAll() override;
  std::vector<Notification> Pending() const override;
  std::vector<Notification> Shown() const override;

  // Reads, changes and writes the schedule under the file's lock; false when it could not be
  // written (logged).
  bool Update(const std::function<void(NotificationSchedule&)>& change) const;
  NotificationSchedule Read() const;

 private:
  std::string path_;
};

// Shows one notification to the player.
using NotificationPresenter = std::function<void(const Notification&, const NotificationChannel*)>;
// Through notify-send (the desktop's notification daemon); a notification it could not show (not
// installed, no daemon on the session bus) is added to *not_shown.
NotificationPresenter DesktopNotificationPresenter(std::string icon_folder, std::vector<Notification>* not_shown = nullptr);

// Shows the notifications of the schedule file that are due at the clock's time, and moves them to
// the shown list. Returns how many were shown, or -1 when the schedule could not be written.
int DeliverDueNotifications(const std::string& schedule_path, const WallClock& clock, const NotificationPresenter& present);
// For the game's main under --deliver-notifications: delivers from the app's schedule file with
// the system clock and the desktop presenter; returns the process exit code (0; 1 when the
// schedule could not be written; 2 when no notification daemon showed the due reminders).
int RunNotificationDelivery(const AppConfig& config);
// The schedule file of the app's data folder.
std::string NotificationSchedulePath(const AppConfig& config);

// Holds the running app's service and tells it when the app pauses and resumes.
class NotificationSystem : public System {
 public:
  NotificationService& Service();
  void SetService(std::unique_ptr<NotificationService> service);
  void OnApplicationPause(bool paused) override;

 private:
  std::unique_ptr<NotificationService> service_;
};

namespace Notifications {
// The running app's service: a FileNotificationService over its data folder unless replaced.
NotificationService& Service();
void SetService(std::unique_ptr<NotificationService> service);
}  // namespace Notifications

}  // namespace engine
