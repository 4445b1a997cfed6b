#include "game/scenes/loading_scene.h"

#include <charconv>
#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/content/assets_manager.h"
#include "game/content/config_manager.h"
#include "game/content/data/record_json.h"
#include "game/content/locale_manager.h"
#include "game/content/save_manager.h"
#include "game/core/constants.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"
#include "game/net/server_manager.h"
#include "game/notifications/game_notifications_manager.h"
#include "game/scenes/main_scene.h"
#include "game/services/ads_manager.h"
#include "game/services/analytics_manager.h"
#include "game/services/attribution_comp.h"
#include "game/services/metrics_comp.h"
#include "game/ui/loader_between.h"
#include "game/ui/loading_screen.h"
#include "game/ui/start_loader_walk.h"
#include "game/ui/ui_manager.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(GameStarter) {
  r.Field("Game", &GameStarter::Game);
  r.Field("LoaderBetween", &GameStarter::LoaderBetween);
  r.Field("WalkLoader", &GameStarter::WalkLoader);
  r.Field("StartTime", &GameStarter::StartTime);
}

Brannoc::Game* CreateGameWithManagers() {
  if (Game::Exist()) return Game::Instance();
  engine::Object* root = engine::Object::Create("Game");
  Brannoc::Game* game = root->AddComponent<Brannoc::Game>();  // registers itself and is kept across scene loads
  game->SaveManager = root->AddComponent<SaveManager>();
  game->ConfigManager = root->AddComponent<ConfigManager>();
  game->LocaleManager = root->AddComponent<LocaleManager>();
  game->ServerManager = root->AddComponent<ServerManager>();
  game->AssetsManager = root->AddComponent<AssetsManager>();
  game->NotificationsManager = root->AddComponent<Notifications::GameNotificationsManager>();

  engine::Object* sound = engine::Object::Create("SoundManager", &root->GetTransform());
  SoundManager* sounds = sound->AddComponent<SoundManager>();
  engine::Object* music = engine::Object::Create("BGSource", &sound->GetTransform());
  engine::AudioSource* bg = music->AddComponent<engine::AudioSource>();
  bg->PlayOnAwake = false;
  bg->Loop = true;
  bg->Music = true;
  engine::Object* effects = engine::Object::Create("SFXSource", &sound->GetTransform());
  engine::AudioSource* sfx = effects->AddComponent<engine::AudioSource>();
  sfx->PlayOnAwake = false;
  sounds->BGSource = bg;
  sounds->SFXSource = sfx;
  sounds->LoadClips();  // the package's "sounds" bundle: the clip arrays and the music
  game->SoundManager = sounds;

  // The analytics manager takes the sender and the attribution starter of its own object when it
  // wakes, so they go on first.
  engine::Object* analytics = engine::Object::Create("AnalyticsManager", &root->GetTransform());
  analytics->AddComponent<MetricsComp>();
  analytics->AddComponent<AttributionComp>();
  game->AnalyticsManager = analytics->AddComponent<AnalyticsManager>();

  engine::Object* ads = engine::Object::Create("AdsManager", &root->GetTransform());
  game->AdsManager = ads->AddComponent<AdsManager>();

  engine::Object* ui = engine::Object::Create("UIManager", &root->GetTransform());
  game->UI = ui->AddComponent<UIManager>();

  // The publisher's privacy page, "https://<publisher's host>/policy.html". The host is not
  // decided yet, so it stays unset and the policy links open nothing (Game logs why).
  game->PrivacyPolicyUrl = "";
  return game;
}

void BuildLoadingScene() {
  Brannoc::Game* game = CreateGameWithManagers();
  engine::Object* starter = engine::Object::Create("GameStarter");
  auto* game_starter = starter->AddComponent<GameStarter>();
  game_starter->Game = game;
  game_starter->WalkLoader = BuildLoadingScreen();
}

[[maybe_unused]] static const bool loading_scene_registered =
    (engine::SceneManager::Register(Constants::Scenes::LoadingScene, &BuildLoadingScene), true);

void GameStarter::Start() { StartRoutine(StartUpRoutine()); }

engine::Routine GameStarter::StartUpRoutine() {
  StartTime = engine::Time::TimeSinceLevelLoad();
  Brannoc::Game* game = Game.Get();
  if (!game) {
    engine::Log::Error("[ERROR] GameStarter has no Game", Name());
    co_return;
  }
  if (game->SoundManager) game->SoundManager->Init();
  SetProgress(0.1f);
  bool can_download = false;
  bool server_answered = false;
  if (ServerManager* server = game->ServerManager.Get()) {
    server->Init();
    auto response = std::make_shared<ResponseData>();
    co_await server->GetVersion(response);
    server_answered = !response->isNetworkError && response->dataString.has_value();
    if (!response->isNetworkError && response->dataString && !response->dataString->empty()) {
      const std::string& text = *response->dataString;
      int32_t version = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), version);
      if (ec != std::errc() || end != text.data() + text.size())
        engine::Log::Error("Can't parse version from the GetVersion response.");
      else if (version == server->Version)
        can_download = true;
    }
  }
  SetProgress(0.2f);
  if (ConfigManager* config = game->ConfigManager.Get()) co_await config->InitializeRoutine(can_download);
  SetProgress(0.3f);
  if (LocaleManager* locale = game->LocaleManager.Get()) {
    std::shared_ptr<LocaleManager::LocaleList> list;
    if (game->ConfigManager && game->ConfigManager->ResSettingsInfo) list = game->ConfigManager->ResSettingsInfo->LocaleSettings;
    co_await locale->InitializeRoutine(can_download, list);
  }
  SetProgress(0.4f);
  // Without a server answer the bundles downloaded earlier come from the cache, unasked.
  if (AssetsManager* assets = game->AssetsManager.Get()) co_await assets->InitializeRoutine(server_answered);
  SetProgress(0.5f);
  if (UIManager* ui = game->UI.Get()) ui->Init();
  game->LoadUserProfile();
  if (StartLoaderWalk* walk = WalkLoader.Get()) {
    if (game->SoundManager) (void)game->SoundManager->PlaySound(SoundType::LOADING_FINISH, -1);
    walk->SetProgress(1);
    show_ends_ = StartTime + walk->MinWalkTime;
  }
  // A later start goes on at once: the second routine waits for the rest of the minimum time
  // before the switch, so that its requests run while the loading screen stays anyway.
  if (game->User) {
    second_started_ = true;
    co_await SecondRoutine();
    co_return;
  }
  co_await RestOfMinimumShow();
  if (ShowTermsPanel()) {
    waiting_for_terms_ = true;  // InitAfterAcceptTermsPolicy goes on
  } else {
    second_started_ = true;
    co_await SecondRoutine();
  }
}

engine::Routine GameStarter::RestOfMinimumShow() {
  const float rest = show_ends_ - engine::Time::TimeSinceLevelLoad();
  if (rest > 0) co_await engine::Seconds(rest);
}

bool GameStarter::ShowTermsPanel() {
  const std::string template_name = std::string(UIManager::TEMPLATE_PREFIX) + TERMS_PANEL;
  Brannoc::Game* game = Game.Get();
  UIManager* ui = game ? game->UI.Get() : nullptr;
  if (!ui || !ui->FindTemplate(TERMS_PANEL)) {
    engine::Log::Error("The terms panel template \"" + template_name + "\" is missing; starting without it", Name());
    return false;
  }
  ui->ShowTermsPanel([this] { InitAfterAcceptTermsPolicy(); });
  return true;
}

void GameStarter::InitAfterAcceptTermsPolicy() {
  if (second_started_) return;
  second_started_ = true;
  waiting_for_terms_ = false;
  StartRoutine(SecondRoutine());
}

engine::Routine GameStarter::SecondRoutine() {
  Brannoc::Game* game = Game.Get();
  if (!game) co_return;
  // The points and the best score are read on every start, also when the profile is made anew:
  // on a first start they are absent (0), and when a stored profile did not decode they are still
  // the player's, and must not be overwritten by a lower total later.
  if (!game->User) game->CreateNewUser();
  game->LoadSaves();
  ServerManager* server = game->ServerManager.Get();
  if (server && game->User->Id == 0) {
    auto response = std::make_shared<ResponseData>();
    co_await server->CreateUserProfile(response);
    if (response->dataString && !response->dataString->empty()) {
      std::shared_ptr<BrannocTypeDefs::User::AuthData> auth;
      try {
        auth = RecordJson::Parse<BrannocTypeDefs::User::AuthData>(*response->dataString);
      } catch (const std::exception&) {
        auth = nullptr;
      }
      // An account is a positive number with a password; anything else would be kept as an
      // account that never gets a token and is never made again.
      if (!auth || auth->Id <= 0 || auth->Password.ValueOr("").empty()) {
        engine::Log::Error("Can't parse AuthData from CreateUserProfile response");
      } else {
        game->User->Id = auth->Id;
        game->User->Password = auth->Password.ValueOr("");
        game->User->Name = "Player_" + std::to_string(auth->Id);
        if (game->SaveManager) game->SaveManager->Save(game->User);
      }
    }
  }
  if (game->User->Id > 0) {
    if (game->User->Name.empty()) {
      game->User->Name = "Player_" + std::to_string(game->User->Id);
      if (game->SaveManager) game->SaveManager->Save(game->User);
    }
    if (server && game->MaxPoints() > 0) game->StartRoutine(server->SetHighScore(game->MaxPoints()));
  }
  game->SetupLevelVariables();
  if (game->NotificationsManager && !game->NotificationsManager->Initialized) game->NotificationsManager->Initialize();
  PrepareMainScene();
  co_await RestOfMinimumShow();
  Brannoc::LoaderBetween* cover = LoaderBetween.Get();
  if (!cover && game->UI) cover = game->UI->LoaderBetween.Get();
  if (cover) co_await cover->Show();
  if (UIManager* ui = game->UI.Get()) ui->ResetCanvasAndSafeArea();
  LoadMainScene();
}

void GameStarter::SetProgress(float progress) {
  if (StartLoaderWalk* walk = WalkLoader.Get()) walk->SetProgress(progress);
}

void GameStarter::LoadMainScene() {
  const std::string active = engine::SceneManager::ActiveSceneName();
  if (active == Constants::Scenes::LoadingScene) {
    engine::SceneManager::LoadScene(Constants::Scenes::MainScene);
  } else {
    engine::Log::Error("[ERROR] " + GetObject().Name() + " Trying to load InGame scene from " + active + "  scene.", Name());
  }
}

}  // namespace Brannoc
