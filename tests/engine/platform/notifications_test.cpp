// Local notifications: scheduling, cancelling, and delivering the due ones with a fake clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/headless_runner.h"
#include "engine/core/app_config.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/platform/notifications.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

// Shared channel whose Id, Name, Style and Privacy are later compared after a trip through the
// file. Style decides whether delivery presents anything: POPUP does, while the silenced test
// swaps in NONE.
NotificationChannel GameChannel() {
  return {.Id = "brannoc", .Name = "Game Channel", .Description = "Generic notifications",
          .Style = NotificationStyle::POPUP, .ShowsBadge = false, .Lights = true, .Vibrates = true,
          .HighPriority = true, .Privacy = PrivacyMode::PUBLIC};
}

// Title and body are derived from the id, so Reminder(1, at) carries "title 1" and "body 1" and a
// delivered reminder can be matched to its origin. No channel is named here, which leaves delivery
// to pick the registered one.
Notification Reminder(int id, LocalDateTime at) {
  Notification n;
  n.Id = id;
  n.Title = "title " + std::to_string(id);
  n.Body = "body " + std::to_string(id);
  n.DeliveryTime = at;
  n.SmallIcon = "small";
  n.LargeIcon = "big";
  return n;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// membership.
std::vector<int> Ids(const std::vector<Notification>& list) {
  std::vector<int> ids;
  for (auto& n : list) ids.push_back(n.Id);
  return ids;
}

TEST(LocalDateTime, CountsDaysAndHoursOnTheCalendar) {
  LocalDateTime late{2024, 2, 28, 23, 30, 0};
  // Date() drops the 23:30 first. Without that, one day and 11 hours would end at 10:30 on 1 March
  // instead of 11:00 on 29 February.
  EXPECT_EQ(late.Date().AddDays(1).AddHours(11), (LocalDateTime{2024, 2, 29, 11, 0, 0}));  // leap year
  EXPECT_EQ(late.Date().AddDays(6).AddHours(0), (LocalDateTime{2024, 3, 5, 0, 0, 0}));
  EXPECT_EQ((LocalDateTime{2023, 12, 31, 20, 0, 0}).AddHours(5), (LocalDateTime{2024, 1, 1, 1, 0, 0}));
  // A negative count borrows through every field, from midnight on 1 March back to the last second
  // of the leap day.
  EXPECT_EQ((LocalDateTime{2024, 3, 1, 0, 0, 0}).AddSeconds(-1), (LocalDateTime{2024, 2, 29, 23, 59, 59}));
  EXPECT_EQ(LocalDateTime::FromText(late.ToText()), late);
  EXPECT_EQ(late.ToText(), "2024-02-28 23:30:00");
  // In order: no text, 29 February outside a leap year, month 13, hour 24, a trailing character, a
  // sign inside a field, a year far too long, and fields without their leading zeros.
  for (const char* bad : {"", "2023-02-29 10:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-01-01 10:00:00x",
                          "2024-+1-01 10:00:00", "99999999999-01-01 10:00:00", "2024-1-1 1:00:00"})
    EXPECT_FALSE(LocalDateTime::FromText(bad).has_value()) << bad;
  LocalDateTime noon{2024, 6, 1, 12, 0, 0};
  EXPECT_EQ(LocalDateTime::FromTimePoint(noon.ToTimePoint()), noon);
}

TEST(MemoryNotifications, ScheduleCancelAndDeliverWithAFakeClock) {
  FakeWallClock clock({2024, 5, 10, 18, 0, 0});
  MemoryNotificationService service;
  service.RegisterChannel(GameChannel());
  // Midnight of 10 May, not 18:00, so the reminders below fall due at 11:00 on 16, 11 and 13 May.
  // They are scheduled out of order to show that Pending() sorts them.
  LocalDateTime today = clock.Now().Date();
  service.Schedule(Reminder(3, today.AddDays(6).AddHours(11)));
  service.Schedule(Reminder(1, today.AddDays(1).AddHours(11)));
  service.Schedule(Reminder(2, today.AddDays(3).AddHours(11)));
  EXPECT_EQ(Ids(service.Pending()), (std::vector<int>{1, 2, 3}));  // by delivery time

  EXPECT_TRUE(service.DeliverDue(clock).empty());
  // One second short of the first delivery time. The advance below lands exactly on 11:00:00,
  // which must already count as due.
  clock.Set({2024, 5, 11, 10, 59, 59});
  EXPECT_TRUE(service.DeliverDue(clock).empty());
  clock.Advance(std::chrono::seconds(1));
  // DeliverDue returns just what this call delivered, while Shown() keeps collecting until a
  // reminder is dismissed.
  EXPECT_EQ(Ids(service.DeliverDue(clock)), std::vector<int>{1});
  EXPECT_EQ(Ids(service.Shown()), std::vector<int>{1});

  // Reminder 2 was due on 13 May, so the jump to 20 May would deliver it together with 3 if the
  // cancel had not removed it.
  service.Cancel(2);
  clock.Set({2024, 5, 20, 0, 0, 0});
  EXPECT_EQ(Ids(service.DeliverDue(clock)), std::vector<int>{3});
  EXPECT_TRUE(service.Pending().empty());
  service.Dismiss(1);
  EXPECT_EQ(Ids(service.Shown()), std::vector<int>{3});
  service.DismissAll();
  EXPECT_TRUE(service.Shown().empty());
}

TEST(MemoryNotifications, SchedulingAnIdAgainReplacesIt) {
  MemoryNotificationService service;
  service.Schedule(Reminder(1, {2024, 1, 2, 11, 0, 0}));
  service.Schedule(Reminder(2, {2024, 1, 4, 11, 0, 0}));
  // Moves reminder 1 from 2 January to 9 January, past reminder 2 on the 4th. The order becomes 2,
  // 1, and a leftover old entry would make the list three long.
  Notification moved = Reminder(1, {2024, 1, 9, 11, 0, 0});
  moved.Title = "new";
  service.Schedule(moved);
  auto pending = service.Pending();
  ASSERT_EQ(Ids(pending), (std::vector<int>{2, 1}));
  EXPECT_EQ(pending[1].Title, "new");
  service.CancelAll();
  EXPECT_TRUE(service.Pending().empty());
}

// Gives each test a folder of its own. The "data" folder inside path_ does not exist at first: the
// service creates it when it saves, but a test that writes the file directly must make it
// beforehand.
class FileNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "brannoc-notify-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the writable buffer of a local string.
    dir_ = mkdtemp(tmpl.data());
    path_ = dir_ + "/data/notifications.json";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_, path_;
};

TEST_F(FileNotificationsTest, TheScheduleIsKeptOnDiskAndDeliveredWhenDue) {
  FakeWallClock clock({2024, 5, 10, 18, 0, 0});
  {
    // Lives only in this block, so the delivery below can learn of the schedule from the file
    // alone.
    FileNotificationService game(path_);
    game.RegisterChannel(GameChannel());
    LocalDateTime today = clock.Now().Date();
    // With today at midnight on 10 May, these fall due at 09:00 on 11, 13 and 16 May.
    for (auto [id, days] : {std::pair{1, 1}, {2, 3}, {3, 6}}) game.Schedule(Reminder(id, today.AddDays(days).AddHours(9)));
    game.Cancel(2);
  }
  std::vector<std::pair<Notification, std::string>> shown;
  // The channel pointer may be null; an empty string records that case.
  auto present = [&](const Notification& n, const NotificationChannel* c) { shown.push_back({n, c ? c->Id : ""}); };

  EXPECT_EQ(DeliverDueNotifications(path_, clock, present), 0);
  clock.Set({2024, 5, 11, 9, 0, 0});
  EXPECT_EQ(DeliverDueNotifications(path_, clock, present), 1);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first.Id, 1);
  EXPECT_EQ(shown[0].first.Title, "title 1");
  EXPECT_EQ(shown[0].first.LargeIcon, "big");
  EXPECT_EQ(shown[0].second, "brannoc");  // the default channel
  // The clock has not moved, so this gives 0 only because the previous call saved reminder 1 as
  // shown and no longer pending.
  EXPECT_EQ(DeliverDueNotifications(path_, clock, present), 0);  // shown once only

  clock.Set({2024, 6, 1, 0, 0, 0});
  EXPECT_EQ(DeliverDueNotifications(path_, clock, present), 1);  // 2 was cancelled
  EXPECT_EQ(shown.back().first.Id, 3);

  FileNotificationService later(path_);
  EXPECT_TRUE(later.Pending().empty());
  EXPECT_EQ(Ids(later.Shown()), (std::vector<int>{1, 3}));
  later.Dismiss(1);
  // A second service reads the file while the first still exists, so Dismiss must have saved its
  // change at once.
  EXPECT_EQ(Ids(FileNotificationService(path_).Shown()), std::vector<int>{3});
  ASSERT_EQ(later.Channels().size(), 1u);
  EXPECT_EQ(later.Channels()[0].Name, "Game Channel");
  EXPECT_EQ(later.Channels()[0].Style, NotificationStyle::POPUP);
  EXPECT_EQ(later.Channels()[0].Privacy, PrivacyMode::PUBLIC);
}

TEST_F(FileNotificationsTest, ASilencedChannelShowsNothing) {
  FileNotificationService game(path_);
  NotificationChannel quiet = GameChannel();
  quiet.Style = NotificationStyle::NONE;
  game.RegisterChannel(quiet);
  game.Schedule(Reminder(1, {2024, 1, 1, 0, 0, 0}));
  int presented = 0;
  // A due reminder on a silenced channel is used up without calling the presenter and is not
  // counted in the result.
  EXPECT_EQ(DeliverDueNotifications(path_, FakeWallClock({2024, 1, 2, 0, 0, 0}),
                                    [&](const Notification&, const NotificationChannel*) { ++presented; }),
            0);
  EXPECT_EQ(presented, 0);
  // This service was opened before the delivery changed the file, so Pending() must reflect what
  // is on disk, not an earlier copy.
  EXPECT_TRUE(game.Pending().empty());
}

TEST_F(FileNotificationsTest, ADamagedScheduleIsSetAside) {
  ASSERT_TRUE(MakeDirectories(dir_ + "/data"));
  // Well-formed JSON whose id is text instead of a number: damage is judged by the kinds of the
  // values, not by syntax alone.
  ASSERT_EQ(WriteFileAtomic(path_, "{\"pending\": [{\"id\": \"one\"}]}"), "");
  LogCapture log;
  FileNotificationService game(path_);
  EXPECT_TRUE(game.Pending().empty());
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
  EXPECT_TRUE(fs::exists(path_ + ".corrupt"));
  game.Schedule(Reminder(1, {2024, 1, 1, 0, 0, 0}));
  // Setting the damaged file aside frees the original path, so later saves work normally.
  EXPECT_EQ(Ids(FileNotificationService(path_).Pending()), std::vector<int>{1});
}

TEST_F(FileNotificationsTest, TemporariesOfAnInterruptedSaveAreRemovedWhenTheScheduleIsRead) {
  ASSERT_TRUE(MakeDirectories(dir_ + "/data"));
  FileNotificationService game(path_);
  game.Schedule(Reminder(1, {2024, 1, 1, 0, 0, 0}));
  // What a save killed half-way leaves: a temporary file of its naming that nobody holds.
  const std::string left_behind = dir_ + "/data/.notifications.json.Ab12Cd";
  ASSERT_EQ(WriteFileAtomic(left_behind, "{\"pending\": ["), "");
  ASSERT_EQ(WriteFileAtomic(path_ + ".corrupt", "kept"), "");
  // This read does the clean-up, on a service that was already in use. It must match the
  // temporary's name closely enough to spare the ".corrupt" file.
  EXPECT_EQ(Ids(game.Pending()), std::vector<int>{1});
  EXPECT_FALSE(fs::exists(left_behind));
  EXPECT_TRUE(fs::exists(path_ + ".corrupt"));
}

// `brannoc --deliver-notifications` hands due reminders to notify-send as separate arguments.
TEST_F(FileNotificationsTest, DeliveryRunShowsDueRemindersThroughNotifySend) {
  AppConfig config;
  config.DataDir = dir_;
  config.DeliverNotifications = true;
  // The test writes through path_ while the delivery run finds the file through the config, so
  // both must name the same place.
  ASSERT_EQ(NotificationSchedulePath(config), path_);
  FileNotificationService game(path_);
  game.RegisterChannel(GameChannel());
  // The delivery run takes no fake clock, so the date has to be in the past for the real one.
  Notification n = Reminder(1, {2000, 1, 1, 9, 0, 0});
  // Starts like an option and contains shell syntax. It arrives unchanged only if it follows a
  // "--" argument and no shell expands it.
  n.Title = "-- $(not run) 'quoted'";
  game.Schedule(n);
  // A 64-bit count of nanoseconds since 1970 ends in the year 2262, so a careless conversion of
  // 2999 could wrap round and look overdue.
  game.Schedule(Reminder(2, {2999, 1, 1, 9, 0, 0}));  // beyond the clock's range: never due yet

  std::string bin = dir_ + "/bin";
  ASSERT_TRUE(MakeDirectories(bin));
  std::ofstream(bin + "/notify-send") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" << dir_
                                      << "/shown\"\n";
  fs::permissions(bin + "/notify-send", fs::perms::owner_all);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Placed in front, the folder hides any installed notify-send. The old value is put back before
  // the checks, so later tests in this process are unaffected.
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  int code = RunNotificationDelivery(config);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(dir_ + "/shown"),
            "--app-name=Brannoc\n--urgency=normal\n--\n-- $(not run) 'quoted'\nbody 1\n");
  EXPECT_EQ(Ids(game.Pending()), std::vector<int>{2});
}

// Without a notification daemon (notify-send fails, or is not there at all) the run says so in one
// line, exits non-zero, and keeps the due reminders for a run that can show them.
TEST_F(FileNotificationsTest, WithoutADaemonTheDeliveryRunSaysSoAndKeepsTheReminders) {
  AppConfig config;
  config.DataDir = dir_;
  config.DeliverNotifications = true;
  FileNotificationService game(path_);
  game.RegisterChannel(GameChannel());
  game.Schedule(Reminder(1, {2000, 1, 1, 9, 0, 0}));
  game.Schedule(Reminder(2, {2000, 1, 2, 9, 0, 0}));

  const std::string bin = dir_ + "/bin";
  ASSERT_TRUE(MakeDirectories(bin));
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Performs one delivery run with the given script as notify-send, or with none if the text is
  // empty, and returns the exit code with everything written to stderr. The scripts must manage
  // with shell built-ins, since the path holds nothing else.
  auto run = [&](const std::string& notify_send) {
    // Clears the script of the previous call, so that an empty text really means not installed;
    // removing a missing file is no error.
    fs::remove(bin + "/notify-send");
    if (!notify_send.empty()) {
      std::ofstream(bin + "/notify-send") << notify_send;
      fs::permissions(bin + "/notify-send", fs::perms::owner_all);
    }
    // Only the test's folder on the path: no notify-send of the machine's is found.
    setenv("PATH", bin.c_str(), 1);
    testing::internal::CaptureStderr();
    const int code = RunNotificationDelivery(config);
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", old_path.c_str(), 1);
    return std::pair{code, err};
  };
  // Compared with the whole of stderr, so notify-send's own error text must not come through, and
  // two kept reminders still give a single line.
  const std::string said =
      "brannoc: no desktop notification service is running (notify-send could not show a reminder); 2 due reminders kept for the next run\n";
  // What notify-send does when no daemon answers on the session bus.
  EXPECT_EQ(run("#!/bin/sh\necho 'GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown' >&2\nexit 1\n"), (std::pair{2, said}));
  // A failed run must neither drop the reminders nor mark them as shown, or the later successful
  // run would have nothing to deliver.
  EXPECT_EQ(Ids(game.Pending()), (std::vector<int>{1, 2}));
  EXPECT_TRUE(game.Shown().empty());
  EXPECT_EQ(run(""), (std::pair{2, said}));  // not installed
  EXPECT_EQ(Ids(game.Pending()), (std::vector<int>{1, 2}));
  // A later run with a daemon shows them.
  EXPECT_EQ(run("#!/bin/sh\nexit 0\n"), (std::pair{0, std::string()}));
  EXPECT_TRUE(game.Pending().empty());
  EXPECT_EQ(Ids(game.Shown()), (std::vector<int>{1, 2}));
}

TEST(NotificationSystem, TheServiceIsToldWhenTheAppGoesToTheBackgroundAndBack) {
  HeadlessRunner run;
  Notifications::SetService(std::make_unique<MemoryNotificationService>());
  // Taken after SetService, because the reference belongs to the service installed at that moment.
  NotificationService& service = Notifications::Service();
  std::vector<bool> changes;
  // Subscribing reports nothing by itself: the list ends as false, true, one entry for each
  // change.
  service.ForegroundChanged().Add([&](bool fg) { changes.push_back(fg); });
  EXPECT_TRUE(service.InForeground());
  run.GetRuntime().SetApplicationPaused(true);
  EXPECT_FALSE(service.InForeground());
  run.GetRuntime().SetApplicationPaused(false);
  EXPECT_TRUE(service.InForeground());
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST(NotificationSystem, TheDefaultServiceKeepsItsScheduleInTheDataFolder) {
  HeadlessRunner run;
  // No service is set here, so this reaches the one the runtime installed. The file is checked
  // while the runner is alive, since its folder goes with it.
  Notifications::Service().Schedule(Reminder(1, {2030, 1, 1, 11, 0, 0}));
  EXPECT_TRUE(fs::exists(run.DataDir() + "/data/notifications.json"));
}

}  // namespace
