/*
 * Registers the game's notification channel and switches between two steps as the application is
 * paused and resumed. The background step schedules reminders for the coming days, and the
 * foreground step cancels them by the same ids, so a player who returns in time does not get them.
 * Initialize must come first, because creating or scheduling throws without it. Platform points to
 * the engine's service and is not owned; OnDestroy only clears it.
 */
#include "game/notifications/game_notifications_manager.h"

#include "engine/scene/field_codec.h"
#include "game/content/locale_manager.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"

namespace Brannoc::Notifications {

BRANNOC_REGISTER_COMPONENT(GameNotificationsManager) {}

namespace {
struct Reminder {
  int id;
  const char* title;
  const char* body;
  int days;
};
// The ids must stay distinct and stable, since ForegroundStep cancels by them. The last number is
// the count of days after the pause.
constexpr Reminder kReminders[] = {
    {1, "SID_NOTIFICATION_0_T", "SID_NOTIFICATION_0_D", 1},
    {2, "SID_NOTIFICATION_1_T", "SID_NOTIFICATION_1_D", 3},
    {3, "SID_NOTIFICATION_2_T", "SID_NOTIFICATION_2_D", 6},
};
SaveManager* Saves() { return Game::Exist() ? Game::Instance()->SaveManager.Get() : nullptr; }
}  // namespace

void GameNotificationsManager::Initialize() {
  if (Initialized) throw std::logic_error("NotificationsManager already initialized.");
  Initialized = true;
  Platform = &engine::Notifications::Service();
  engine::NotificationChannel channel;
  channel.Id = ChannelId;
  channel.Name = "Game Channel";
  channel.Description = "Generic notifications";
  channel.Style = engine::NotificationStyle::POPUP;
  channel.ShowsBadge = false;
  channel.Lights = true;
  channel.Vibrates = true;
  channel.HighPriority = true;
  channel.Privacy = engine::PrivacyMode::PUBLIC;
  Platform->RegisterChannel(channel);
  // Starting up counts as coming to the foreground, so reminders still pending under these ids are
  // cancelled here too.
  if (Platform) ForegroundStep();
}

engine::Notification GameNotificationsManager::CreateNotification() const {
  // Also throws after OnDestroy, which clears Platform, whereas the cancel and dismiss calls then
  // do nothing.
  if (!Initialized || !Platform) throw std::logic_error("Must call Initialize() first.");
  return Platform->CreateNotification();
}

void GameNotificationsManager::ScheduleNotification(const engine::Notification& notification) {
  if (!Initialized || !Platform) throw std::logic_error("Must call Initialize() first.");
  Platform->Schedule(notification);
}

void GameNotificationsManager::CancelNotification(int id) {
  if (Platform) Platform->Cancel(id);
}
void GameNotificationsManager::CancelAllNotifications() {
  if (Platform) Platform->CancelAll();
}
void GameNotificationsManager::DismissNotification(int id) {
  if (Platform) Platform->Dismiss(id);
}
void GameNotificationsManager::DismissAllNotifications() {
  if (Platform) Platform->DismissAll();
}

void GameNotificationsManager::OnApplicationPause(bool paused) {
  // A pause that arrives before Initialize or after OnDestroy is ignored, so both steps can use
  // Platform unchecked.
  if (!Platform || !Initialized) return;
  inForeground = !paused;
  if (paused) BackgroundStep();
  else ForegroundStep();
}

void GameNotificationsManager::ForegroundStep() {
  Platform->SetInForeground(true);
  // The visits recorded here are the history that BackgroundStep draws on for its delivery hour.
  if (SaveManager* save = Saves()) save->AddVisitedTime(save->Now());
  for (const Reminder& r : kReminders) CancelNotification(r.id);
}

void GameNotificationsManager::BackgroundStep() {
  Platform->SetInForeground(false);
  SaveManager* save = Saves();
  // Without a save manager there are no recorded visits, so 11 o'clock is used.
  const int hour = save ? save->GetMostVisitedTime() : 11;
  // Only the date is kept, so the hour is added from midnight. Paused on Monday at 22:15 with hour
  // 18, the reminders fall on Tuesday, Thursday and Sunday at 18:00.
  const engine::LocalDateTime today = (save ? save->Now() : engine::SystemWallClock().Now()).Date();
  const LocaleManager* locale = Game::Exist() ? Game::Instance()->LocaleManager.Get() : nullptr;
  for (const Reminder& r : kReminders) {
    engine::Notification n = CreateNotification();
    n.Id = r.id;
    // Without a locale manager the text key itself becomes the title, and likewise the body.
    n.Title = locale ? locale->Get(r.title) : r.title;
    n.Body = locale ? locale->Get(r.body) : r.body;
    n.DeliveryTime = today.AddDays(r.days).AddHours(hour);
    n.SmallIcon = "small";
    n.LargeIcon = "big";
    ScheduleNotification(n);
  }
}

void GameNotificationsManager::OnDestroy() { Platform = nullptr; }

}  // namespace Brannoc::Notifications
