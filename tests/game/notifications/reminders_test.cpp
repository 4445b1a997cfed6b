// The reminders of the real game, headless, on the engine's file-backed notification service and a
// fake clock: three scheduled when the app goes to the background, at the most-visited hour of the
// days one, three and six calendar days on (also across midnight, a month's end and at hour 0),
// cancelled when it comes back, and the game's channel.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/local_date_time.h"
#include "engine/platform/notifications.h"
#include "game/content/save_manager.h"
#include "game/core/game.h"
#include "game/notifications/game_notifications_manager.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using engine::LocalDateTime;

class RemindersTest : public GameFixture {
 protected:
  void SetUp() override {
    StartGame();
    clock_ = std::make_shared<engine::FakeWallClock>();
    Game::Instance()->SaveManager->SetClock(clock_);
  }
  // A visit: the app comes to the foreground at `at` (and goes to the background again).
  void VisitAt(LocalDateTime at) {
    clock_->Set(at);
    GetRuntime().SetApplicationPaused(false);
    GetRuntime().SetApplicationPaused(true);
  }
  void PauseAt(LocalDateTime at) {
    clock_->Set(at);
    GetRuntime().SetApplicationPaused(true);
  }
  void ResumeAt(LocalDateTime at) {
    clock_->Set(at);
    GetRuntime().SetApplicationPaused(false);
  }
  // The schedule as stored in the data folder (read afresh, as a delivery run reads it).
  std::vector<engine::Notification> Pending() const {
    return engine::FileNotificationService(AppDataDir() + "/notifications.json").Pending();
  }
  static std::vector<std::string> Times(const std::vector<engine::Notification>& ns) {
    std::vector<std::string> out;
    for (const auto& n : ns) out.push_back(std::to_string(n.Id) + " " + n.DeliveryTime.ToText());
    return out;
  }

  std::shared_ptr<engine::FakeWallClock> clock_;
};

TEST_F(RemindersTest, TheThreeRemindersFallOnCalendarDaysAtTheMostVisitedHour) {
  struct Case {
    const char* what;
    int hour;                // of the visits that make the most-visited hour
    LocalDateTime pause;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"paused at 23:30: the next calendar day, not 24 hours on", 5, {2030, 3, 10, 23, 30, 0},
       {"1 2030-03-11 05:00:00", "2 2030-03-13 05:00:00", "3 2030-03-16 05:00:00"}},
      {"hour 0: midnight of the target days, across a leap February's end", 0, {2032, 2, 27, 23, 30, 0},
       {"1 2032-02-28 00:00:00", "2 2032-03-01 00:00:00", "3 2032-03-04 00:00:00"}},
      {"hour 23, paused just after midnight, across the year's end", 23, {2032, 12, 31, 0, 10, 0},
       {"1 2033-01-01 23:00:00", "2 2033-01-03 23:00:00", "3 2033-01-06 23:00:00"}},
  };
  for (const Case& c : cases) {
    // Visits at the case's hour on the days before (more for each case than the one before had,
    // so that its hour leads the histogram). Visit times only move forward: the saves skip a
    // visit within half an hour of the last one.
    const int visits = 3 + 3 * static_cast<int>(&c - cases);
    for (int i = visits; i > 0; --i) VisitAt(c.pause.Date().AddDays(-i).AddHours(c.hour).AddSeconds(15 * 60));
    ASSERT_EQ(Game::Instance()->SaveManager->GetMostVisitedTime(), c.hour) << c.what;
    ResumeAt(c.pause);
    PauseAt(c.pause);
    EXPECT_EQ(Times(Pending()), c.expected) << c.what;
  }
}

TEST_F(RemindersTest, ResumingCancelsAllThreeAndPausingAgainSchedulesThreeWithTheSameIds) {
  PauseAt({2024, 5, 10, 18, 0, 0});
  const std::vector<engine::Notification> first = Pending();
  ASSERT_EQ(first.size(), 3u);
  // Titles and bodies are the translations, with the icons of the package.
  for (const auto& n : first) {
    EXPECT_FALSE(n.Title.empty());
    EXPECT_EQ(n.Title.rfind("SID_", 0), std::string::npos) << n.Title;
    EXPECT_EQ(n.Body.rfind("SID_", 0), std::string::npos) << n.Body;
    EXPECT_EQ(n.SmallIcon, "small");
    EXPECT_EQ(n.LargeIcon, "big");
  }
  ResumeAt({2024, 5, 10, 19, 0, 0});
  EXPECT_TRUE(Pending().empty());
  PauseAt({2024, 5, 12, 8, 0, 0});
  const std::vector<engine::Notification> again = Pending();
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].Id, 1);
  EXPECT_EQ(again[1].Id, 2);
  EXPECT_EQ(again[2].Id, 3);
  EXPECT_EQ(again[0].DeliveryTime.Date(), (LocalDateTime{2024, 5, 13, 0, 0, 0}));

  // The game's channel, the default one of the service.
  const auto channels = engine::FileNotificationService(AppDataDir() + "/notifications.json").Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].Id, "brannoc");
  EXPECT_EQ(channels[0].Name, "Game Channel");
  EXPECT_EQ(channels[0].Description, "Generic notifications");
  EXPECT_EQ(channels[0].Style, engine::NotificationStyle::POPUP);
  EXPECT_FALSE(channels[0].ShowsBadge);
  EXPECT_TRUE(channels[0].Lights && channels[0].Vibrates && channels[0].HighPriority);
  EXPECT_EQ(channels[0].Privacy, engine::PrivacyMode::PUBLIC);
}

TEST_F(RemindersTest, ASecondInitializeAndSchedulingBeforeInitializeAreRefused) {
  auto* manager = Game::Instance()->NotificationsManager.Get();
  ASSERT_TRUE(manager->Initialized);
  try {
    manager->Initialize();
    FAIL() << "initialised twice";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "NotificationsManager already initialized.");
  }
  Notifications::GameNotificationsManager fresh;
  try {
    fresh.ScheduleNotification({});
    FAIL() << "scheduled before Initialize";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Must call Initialize() first.");
  }
  EXPECT_THROW((void)fresh.CreateNotification(), std::logic_error);
}

}  // namespace
}  // namespace Brannoc
