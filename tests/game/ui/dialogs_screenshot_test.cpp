// Every dialog and result panel drawn in a real window (Xvfb under scripts/test) in both languages:
// each shows its window and white text inside it. With BRANNOC_TEST_ARTIFACTS set, each capture is
// written there as "<panel>_<lang>_<W>x<H>.png"; BRANNOC_SHOT_SIZE ("1080x2400") draws at another
// window size (scripts/screenshots-screens uses both, on a virtual screen large enough).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/object.h"
#include "game/ui/download_bundles_panel.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/high_score_panel.h"
#include "game/ui/revive_timer.h"
#include "server/high_score_cache.h"
#include "tests/game/ui/ui_fixture.h"
#include "tests/support/shot_size.h"

namespace Brannoc {
namespace {

using Size = Testing::ShotSize;
Size ShotSize() { return Testing::ShotSizeFromEnvironment(); }

// The test parameter is the language code. Each instance builds its own runtime and game, so no
// dialog state passes from one language to the next.
class DialogsScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The order matters: the data folder exists before the runtime is given its path, and the
  // runtime exists before the game is created in it. EXPECT is used because googletest's ASSERT
  // macros can't be used in a constructor.
  DialogsScreenshotTest() : size_(ShotSize()) {
    // The process id keeps test processes running side by side out of each other's folder.
    data_dir_ = (std::filesystem::temp_directory_path() / ("brannoc-dialog-shot-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(data_dir_);
    engine::AppConfig config;
    config.Headless = false;
    config.Width = size_.Width;
    config.Height = size_.Height;
    config.DataDir = data_dir_;
    config.Lang = GetParam();
    runtime_ = std::make_unique<engine::Runtime>(config);
    game_ = CreateGameWithManagers();
    auto done = std::make_shared<bool>(false);
    game_->StartRoutine(UiStartUp(game_, done));
    // At most 600 frames of 1/60 s, that is 10 s of game time, so a start-up that hangs fails
    // instead of looping forever.
    for (int i = 0; i < 600 && !*done; ++i) Step();
    EXPECT_TRUE(*done);
    engine::Object* cam = engine::Object::Create("Camera");
    cam->AddComponent<engine::Camera>()->BackgroundColor = engine::Color(0.42f, 0.62f, 0.86f, 1);
  }
  ~DialogsScreenshotTest() override {
    // The runtime goes first, as it was given the folder that is deleted next. The error_code
    // overload reports a failed removal in `ec` instead of throwing from a destructor.
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
  // The time step is fixed, so a wait of 25 frames is about 0.42 s of game time on a fast or slow
  // machine.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Frame(1.0f / 60.0f);
  }
  std::string Name(const std::string& what) const {
    return what + "_" + GetParam() + "_" + std::to_string(size_.Width) + "x" + std::to_string(size_.Height);
  }
  // Draws a frame and checks `window` (a panel's window) on it: its own colour near a corner and
  // white text inside.
  void CaptureAndCheck(const std::string& what, engine::Transform* window) {
    auto* render = runtime_->GetSystem<engine::RenderSystem>();
    render->RequestCapture();
    Step();
    ASSERT_TRUE(render->HasCapture()) << "no window to draw in";
    const engine::PixelImage& img = render->Capture();
    // An empty variable counts as unset. The picture is written before the checks, so a panel that
    // fails them still leaves its capture.
    if (const char* dir = std::getenv("BRANNOC_TEST_ARTIFACTS"); dir && *dir) {
      auto written = engine::WritePng(std::string(dir) + "/" + Name(what) + ".png", img);
      if (!written) ADD_FAILURE() << written.Error();
    }
    // A failed ASSERT leaves only this method; the caller still closes the panel and goes on to
    // the next dialog.
    ASSERT_NE(window, nullptr) << Name(what);
    const engine::Rect r = window->GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
    // Screen rectangles measure y from the bottom, image rows count from the top: in a 960-high
    // image y = 6 reads row 953. Clamping keeps a window that reaches past the edge inside the
    // image.
    auto at = [&img](float x, float y) {
      const int px = std::clamp(int(x), 0, img.Width - 1), py = std::clamp(img.Height - 1 - int(y), 0, img.Height - 1);
      const uint32_t v = img.PixelAt(px, py);
      return std::array<int, 3>{int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
    };
    // The window colour (#1B2336 at 95 % over the dimmed scene) just inside its lower-left corner.
    const auto corner = at(r.x + 6, r.y + 6);
    // The limit is on the sum of the three channel differences. With plain blending, even pure
    // white behind the 95 % window adds only about 11 + 11 + 10 = 32.
    EXPECT_LE(std::abs(corner[0] - 0x1B) + std::abs(corner[1] - 0x23) + std::abs(corner[2] - 0x36), 40)
        << Name(what) << ": (" << corner[0] << ", " << corner[1] << ", " << corner[2] << ")";
    // Every second pixel is sampled in both directions, so more than 40 hits stand for roughly 160
    // white pixels.
    int white = 0;
    for (int y = int(r.y); y < int(r.y + r.height); y += 2)
      for (int x = int(r.x); x < int(r.x + r.width); x += 2) {
        const auto c = at(float(x), float(y));
        white += c[0] > 225 && c[1] > 225 && c[2] > 225;
      }
    EXPECT_GT(white, 40) << Name(what) << ": no text drawn in the window";
  }
  // Tries the window directly under the panel, then inside its safe area; null when neither
  // exists, which CaptureAndCheck reports with the panel's name.
  static engine::Transform* WindowOf(engine::Component& panel) {
    for (const char* path : {"Window", "SafeArea/Window"})
      if (engine::Transform* t = panel.GetTransform().Find(path)) return t;
    return nullptr;
  }

  Size size_;
  std::string data_dir_;
  std::unique_ptr<engine::Runtime> runtime_;
  Game* game_ = nullptr;
};

TEST_P(DialogsScreenshotTest, EveryDialogIsDrawnWithItsWindowAndTexts) {
  UIManager* ui = game_->UI.Get();
  ASSERT_NE(ui, nullptr);
  auto t = ui->FindTemplate("GameUI");
  ASSERT_TRUE(t);
  GameUI* hud = engine::Instantiate(*t)->GetComponent<GameUI>();
  ASSERT_NE(hud, nullptr);
  ui->SetGameSceneUI(hud->PanelsContainer.Get());
  hud->Init([] {}, [] {});
  hud->SetBestScore(1280, true);
  hud->ShowOnlyStartUI();
  // The loading cover is told to hide and gets 40 frames, about 0.67 s, before the first dialog
  // opens.
  hud->StartRoutine(ui->LoaderBetween->Hide());
  Step(40);
  game_->User->Id = 7;
  game_->User->Name = "Player_7";

  // Open must add one panel to the stack; Prepare, if set, then fills that panel before it is
  // drawn.
  struct Dialog {
    const char* Name;
    std::function<void()> Open;
    std::function<void(BasePanel&)> Prepare;
  };
  std::vector<Server::ScoreRow> rows;
  // Row 4 has an empty name, so the table is also drawn with a nameless player.
  for (int i = 0; i < 12; ++i) rows.push_back({100 + i, i == 4 ? "" : "Player " + std::string(1, char('A' + i)), 98765 - 977 * i});
  // Row 5, "Player F" with 93880 points, takes the id given to the user above, so the table
  // includes the player's own row.
  rows[5].Id = 7;
  const std::vector<Dialog> dialogs = {
      {"settings", [&] { ui->ShowSettingsPanel(); }, {}},
      {"highscores_table", [&] { ui->ShowHighScorePanel(); },
       [&](BasePanel& p) { dynamic_cast<HighScorePanel&>(p).OnGetHighScoreResponse(Server::HighScoreJson(rows), std::nullopt); }},
      {"rateus", [&] { hud->StartRoutine(ui->ShowRateUsPanel(0)); }, {}},
      {"exit", [&] { ui->ShowExitPanel(); }, {}},
      {"terms", [&] { ui->ShowTermsPanel([] {}); }, {}},
      {"entername", [&] { ui->ShowEnterNamePanel(); }, {}},
      {"download", [&] { ui->ShowDownloadPopupPanel({"pack_3"}); }, {}},
      {"download_progress", [&] { ui->ShowDownloadPopupPanel({"pack_3"}); },
       [](BasePanel& p) {
         // Switches the panel to its downloading look by hand: the question and its buttons go,
         // the progress controls appear.
         auto& d = dynamic_cast<DownloadBundlesPanel&>(p);
         for (engine::Component* c : {static_cast<engine::Component*>(d.questionLabel.Get()), static_cast<engine::Component*>(d.yesButton.Get()),
                                      static_cast<engine::Component*>(d.noButton.Get())})
           c->GetObject().SetActive(false);
         for (engine::Component* c : {static_cast<engine::Component*>(d.percentageLabel.Get()), static_cast<engine::Component*>(d.downloadSlider.Get()),
                                      static_cast<engine::Component*>(d.stopDownloadButton.Get())})
           c->GetObject().SetActive(true);
         d.OnDownloadProgress(0.457f);
       }},
      {"nointernet", [&] { ui->ShowNoInternetPanel(); }, {}},
  };
  for (const Dialog& d : dialogs) {
    const size_t before = ui->Panels.size();
    d.Open();
    // Checked before back() is used, so the panel taken is the one just opened.
    ASSERT_EQ(ui->Panels.size(), before + 1) << d.Name;
    BasePanel* panel = ui->Panels.back().Get();
    if (d.Prepare) d.Prepare(*panel);
    Step(25);
    CaptureAndCheck(d.Name, WindowOf(*panel));
    ui->CloseTopPanel();
    // Lets the closing finish before the next round counts the open panels.
    Step(25);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogsScreenshotTest, ::testing::Values("en", "ru"));

}  // namespace
}  // namespace Brannoc
