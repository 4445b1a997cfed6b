// GameNotificationsManager: three reminders scheduled when the player leaves (one, three and six
// days later at the player's most-visited hour), cancelled when the player comes back, each
// visit recorded in the saves.
//
//   Game::Instance()->NotificationsManager->Initialize();   // once, after the saves are loaded
//
// The delivery is the platform's local-notification service (engine/platform/notifications.h).
#pragma once

#include <stdexcept>

#include "engine/platform/notifications.h"
#include "engine/scene/component.h"

namespace Brannoc::Notifications {

class GameNotificationsManager : public engine::Component {
  BRANNOC_COMPONENT(GameNotificationsManager)
 public:
  static constexpr const char* ChannelId = "brannoc";

  engine::NotificationService* Platform = nullptr;  // null until Initialize
  bool Initialized = false;
  bool inForeground = true;

  // Sets up the service and the channel; std::logic_error "NotificationsManager already
  // initialized." on a second call.
  void Initialize();
  // std::logic_error "Must call Initialize() first." before Initialize.
  engine::Notification CreateNotification() const;
  void ScheduleNotification(const engine::Notification& notification);
  void CancelNotification(int id);
  void CancelAllNotifications();
  void DismissNotification(int id);
  void DismissAllNotifications();

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  void ForegroundStep();
  void BackgroundStep();
};

}  // namespace Brannoc::Notifications
