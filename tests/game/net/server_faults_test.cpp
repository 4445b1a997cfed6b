// A start against a game server that fails: dead (connection refused), hanging, one byte a second,
// 500 on every call, garbage bodies, a certificate for another host, an expired certificate. In
// each the start reaches a playable "Main" within one request time-out and the cover's fade (3.5 s)
// after the loading screen's minimum show, the one time-out of the version check running during that
// show; a run starts, the saved state is what it was, and the log names the fault in one line per
// failed request (a server that did not answer is not asked again meanwhile).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "engine/platform/credential_store.h"
#include "game/content/save_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/level/level_controller.h"
#include "game/net/server_manager.h"
#include "game/scenes/loading_scene.h"
#include "game/ui/click_to_start_overlay.h"
#include "game/ui/game_ui.h"
#include "game/ui/loader_between.h"
#include "game/ui/start_loader_walk.h"
#include "game/ui/ui_manager.h"
#include "tests/support/fault_server.h"
#include "tests/support/game_fixture.h"

namespace Brannoc {
namespace {

using engine::testing::TestCa;
using Testing::FaultServer;
using Testing::ServerFault;

enum class Fault { DEAD, HANG, SLOW, HTTP_500, GARBAGE, OTHER_HOST, EXPIRED };

struct FaultCase {
  const char* name;
  Fault fault;
  const char* log_line;  // the start of the line the log must hold for the version check
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

std::map<std::string, std::string> FilesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // The preferences and the credential store are rewritten on every run (checked by value).
    const std::string file = entry.path().filename().string();
    if (!entry.is_regular_file() || file == "preferences.json" || file.starts_with("credentials.")) continue;
    // The analytics folder records every run by design (its log, its outbox, the install record
    // marked as queued for the collector); the analytics tests check it.
    const std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
    if (relative.find("analytics/") != std::string::npos) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[relative] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return out;
}

class ServerFaultTest : public GameFixture, public ::testing::WithParamInterface<FaultCase> {
 protected:
  bool Playable() const {
    if (ActiveSceneName() != "Main" || !Game::Exist()) return false;
    LevelController* level = Game::Instance()->LevelController.Get();
    if (!level || level->CurrentGameState != GameState::START || !level->GameUI) return false;
    UIManager* ui = Game::Instance()->UI.Get();
    LoaderBetween* loader = ui ? ui->LoaderBetween.Get() : nullptr;
    auto* overlay = level->GameUI->ClickToStartOverlay.Get();
    return (!loader || !loader->GetObject().ActiveInHierarchy()) && overlay && overlay->GetObject().ActiveInHierarchy() &&
           overlay->OverlayButton && overlay->OverlayButton->IsInteractable();
  }
};

TEST_P(ServerFaultTest, TheGameStartsAndPlaysOfflineAndKeepsWhatItHad) {
  const FaultCase& c = GetParam();
  // A player with an account, a best score and a frontier, made offline.
  StartGame();
  Game* game = Game::Instance();
  game->User->Id = 7;
  game->User->Password = "pw-seven";
  game->User->Name = "Player_7";
  game->User->SetNewLevel(0, 1);
  game->SaveUser();
  game->AddPoints(40);
  game->CurrentLevelCompleted();
  const std::string profile = game->User->ToJson();
  const int best = game->MaxPoints();
  ASSERT_GT(best, 0);
  StopApp();
  const auto settings_before = FilesUnder(DataDir());

  TestCa ca;
  std::unique_ptr<FaultServer> server;
  GameOptions options;
  options.server_ca = ca.PemFile();
  switch (c.fault) {
    case Fault::DEAD: options.server = "https://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/api/"; break;
    case Fault::HANG: server = std::make_unique<FaultServer>(ca.Issue({"IP:127.0.0.1"}), ServerFault::HANG); break;
    case Fault::SLOW: server = std::make_unique<FaultServer>(ca.Issue({"IP:127.0.0.1"}), ServerFault::SLOW); break;
    case Fault::HTTP_500: server = std::make_unique<FaultServer>(ca.Issue({"IP:127.0.0.1"}), ServerFault::HTTP_500); break;
    case Fault::GARBAGE: server = std::make_unique<FaultServer>(ca.Issue({"IP:127.0.0.1"}), ServerFault::GARBAGE); break;
    case Fault::OTHER_HOST:
      server = std::make_unique<FaultServer>(ca.Issue({"DNS:game.example"}), ServerFault::ANSWER);
      break;
    case Fault::EXPIRED:
      server = std::make_unique<FaultServer>(ca.Issue({"IP:127.0.0.1"}, -3 * 86400, -86400), ServerFault::ANSWER);
      break;
  }
  if (server) {
    server->SetHandler([](const Testing::FaultRequest&) { return Testing::FaultAnswer{200, "1"}; });
    options.server = server->ApiUrl();
  }

  StartApp(options);
  // When the loading screen's minimum show ends, on the game's clock: the start-up's start plus the
  // walk's least time (read while the loading scene is up; the starter goes with it).
  double start_up_at = -1, min_show_end = -1;
  ASSERT_TRUE(StepUntil(
      [&] {
        const GameStarter* starter = Find<GameStarter>();
        if (starter && ActiveSceneName() == Constants::Scenes::LoadingScene) {
          start_up_at = GetRuntime().GetClock().SceneLoadTime + starter->StartTime;
          const StartLoaderWalk* walk = starter->WalkLoader.Get();
          min_show_end = start_up_at + (walk ? walk->MinWalkTime : 0.0);
        }
        return Playable();
      },
      60 * 6))
      << "not playable after 6 s; scene \"" << ActiveSceneName() << "\"";
  ASSERT_GE(start_up_at, 0) << "the loading scene's starter was never seen";
  const double playable_at = GetRuntime().GetClock().UnscaledTime;
  const double frames = 5.0 / 60;  // a few frames between the steps
  // The promise: playable within one request time-out and the cover's fade after the minimum show.
  EXPECT_LE(playable_at - min_show_end, ServerManager::WaitSeconds + LoaderBetween::DEFAULT_TIME + frames)
      << "playable " << playable_at - min_show_end << " s after the minimum show ended at " << min_show_end << " s";
  // And what it rests on: the only time-out is the version check's, which runs during the show
  // (later requests are not sent to a server that did not answer; with an account, nothing is
  // awaited after the show but the cover's fade).
  EXPECT_LE(playable_at, std::max(min_show_end, start_up_at + ServerManager::WaitSeconds) + LoaderBetween::DEFAULT_TIME + frames)
      << "playable only after " << playable_at << " s of the game's clock (the start-up began at " << start_up_at
      << " s, the minimum show ended at " << min_show_end << " s)";

  game = Game::Instance();
  EXPECT_EQ(game->User->ToJson(), profile);
  EXPECT_EQ(game->User->Password, "pw-seven");
  EXPECT_EQ(game->MaxPoints(), best);

  // The run starts on a tap, as offline.
  TapCentre();
  LevelController* level = game->LevelController.Get();
  EXPECT_TRUE(StepUntil([level] { return level->CurrentGameState == GameState::GAME; }, 3));

  // The log: the version check's failure in one line; every warning of the server client once.
  EXPECT_TRUE(Log().ContainsSubstring(c.log_line)) << ::testing::PrintToString(Log().Lines(engine::LogLevel::WARNING));
  std::map<std::string, int> seen;
  for (const std::string& line : Log().Lines(engine::LogLevel::WARNING)) ++seen[line];
  for (const std::string& line : Log().Lines(engine::LogLevel::ERROR)) ++seen[line];
  for (const auto& [line, count] : seen) EXPECT_EQ(count, 1) << line;
  std::cout << "[fault " << c.name << "] playable at " << playable_at << " s\n";
  for (const auto& [line, count] : seen)
    if (line.find("Cant ") != std::string::npos || line.find("GetToken") != std::string::npos ||
        line.find("Can't parse") != std::string::npos || line.find("refused") != std::string::npos)
      std::cout << "[fault " << c.name << "]   " << line << "\n";

  StopApp();
  // Nothing stored was replaced: the settings files are byte for byte the same, the profile, its
  // password and the best score are those of before.
  EXPECT_EQ(FilesUnder(DataDir()), settings_before);
  // The best score is read with the points once the loading screen's minimum show is over, so the
  // start-up runs to its end (the saves read, the reminders set up) before it is compared.
  RunStartUp();
  ASSERT_TRUE(Game::Exist() && Game::Instance()->User);
  EXPECT_EQ(Game::Instance()->User->ToJson(), profile);
  EXPECT_EQ(Game::Instance()->MaxPoints(), best);
  EXPECT_EQ(engine::Credentials::Load(SaveManager::PASSWORD_CREDENTIAL), "pw-seven");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerFaultTest,
    ::testing::Values(
        FaultCase{"dead", Fault::DEAD, "Cant connect to the server: Error: "},
        FaultCase{"hanging", Fault::HANG, "Cant connect to the server: Error: "},
        FaultCase{"one_byte_a_second", Fault::SLOW, "Cant connect to the server: Error: "},
        FaultCase{"http_500", Fault::HTTP_500,
                  "Cant get settings meta from the server. Error: HTTP/1.1 500 Internal Server Error uri = admin/Settings/Version"},
        FaultCase{"garbage", Fault::GARBAGE, "Can't parse version from the GetVersion response."},
        FaultCase{"certificate_for_another_host", Fault::OTHER_HOST, "Cant connect to the server: Error: "},
        FaultCase{"expired_certificate", Fault::EXPIRED, "Cant connect to the server: Error: "}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Brannoc
