// The HUD with the start overlay and the game-over panel with its revive offer, drawn in a real
// window (under scripts/test, Xvfb with Mesa's software renderer) from the general bundle's
// templates. With BRANNOC_TEST_ARTIFACTS set, each capture is also written there as a PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/object.h"
#include "game/ui/game_over_panel.h"
#include "game/ui/revive_timer.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb At(const engine::PixelImage& img, float x, float y_from_bottom) {
  const int px = std::clamp(int(std::lround(x)), 0, img.Width - 1);
  const int py = std::clamp(img.Height - 1 - int(std::lround(y_from_bottom)), 0, img.Height - 1);
  const uint32_t v = img.PixelAt(px, py);
  return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
}
int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
std::string Str(Rgb c) { return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")"; }
// How many pixels of a screen rectangle are nearly white (text drawn there).
int WhitePixels(const engine::PixelImage& img, engine::Rect r) {
  int n = 0;
  for (int y = int(r.y); y < int(r.y + r.height); ++y)
    for (int x = int(r.x); x < int(r.x + r.width); ++x) {
      Rgb c = At(img, float(x), float(y));
      if (c.r > 230 && c.g > 230 && c.b > 230) ++n;
    }
  return n;
}

class UiScreenshotTest : public ::testing::Test {
 protected:
  UiScreenshotTest() {
    data_dir_ = (std::filesystem::temp_directory_path() / ("brannoc-ui-shot-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(data_dir_);
    engine::AppConfig config;
    config.Headless = false;
    config.Width = 540;
    config.Height = 960;
    config.DataDir = data_dir_;
    config.Lang = "en";
    runtime_ = std::make_unique<engine::Runtime>(config);
    game_ = CreateGameWithManagers();
    auto done = std::make_shared<bool>(false);
    game_->StartRoutine(UiStartUp(game_, done));
    for (int i = 0; i < 600 && !*done; ++i) Step();
    EXPECT_TRUE(*done);
    engine::Object* cam = engine::Object::Create("Camera");
    cam->AddComponent<engine::Camera>()->BackgroundColor = engine::Color(0.42f, 0.62f, 0.86f, 1);
  }
  ~UiScreenshotTest() override {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Frame(1.0f / 60.0f);
  }
  engine::PixelImage Capture(const std::string& what) {
    auto* render = runtime_->GetSystem<engine::RenderSystem>();
    render->RequestCapture();
    Step();
    EXPECT_TRUE(render->HasCapture()) << "no window to draw in";
    if (const char* dir = std::getenv("BRANNOC_TEST_ARTIFACTS"); dir && *dir) {
      auto written = engine::WritePng(std::string(dir) + "/UiScreenshotTest-" + what + ".png", render->Capture());
      if (!written) ADD_FAILURE() << written.Error();
    }
    return render->Capture();
  }

  std::string data_dir_;
  std::unique_ptr<engine::Runtime> runtime_;
  Game* game_ = nullptr;
};

TEST_F(UiScreenshotTest, TheStartScreenAndTheGameOverPanelAreDrawn) {
  UIManager* ui = game_->UI.Get();
  ASSERT_NE(ui, nullptr);
  auto t = ui->FindTemplate("GameUI");
  ASSERT_TRUE(t);
  GameUI* hud = engine::Instantiate(*t)->GetComponent<GameUI>();
  ASSERT_NE(hud, nullptr);
  ui->SetGameSceneUI(hud->PanelsContainer.Get());
  hud->Init([] {}, [] {});
  hud->SetLevel(3);
  hud->SetBestScore(128, true);
  hud->SetPoints(0);
  hud->ShowOnlyStartUI();
  hud->StartRoutine(ui->LoaderBetween->Hide());
  Step(40);

  engine::PixelImage start = Capture("start");
  ASSERT_EQ(start.Width, 540);
  // The sky colour shows through the transparent overlay in the middle of the screen.
  EXPECT_LE(Distance(At(start, 270, 600), Rgb{107, 158, 219}), 12) << Str(At(start, 270, 600));
  // "TAP TO START" in white above the bottom buttons, the best score at the top.
  EXPECT_GT(WhitePixels(start, {60, 200, 420, 60}), 300);
  EXPECT_GT(WhitePixels(start, {160, 850, 220, 80}), 150);

  // The game-over panel over the in-level display, with the revive offer counting.
  hud->ClickToStartOverlay->OverlayButton->Press();  // the tap that began the run
  Step(15);
  hud->ShowOnlyInGameUI(engine::Color(0.95f, 0.35f, 0.3f, 1));
  hud->ProgressSlider->SetValue(0.42f);
  game_->StartRoutine(ui->ShowGameOverPanel(0.42f, [] {}, nullptr, 0));
  Step();
  GameOverPanel* panel = engine::FindObjectOfType<GameOverPanel>();
  ASSERT_NE(panel, nullptr);
  panel->ReviveTimer->StartTimer([] {}, [] {});
  Step(40);
  engine::PixelImage over = Capture("game_over");
  // The dimmed sky at the very top, the green revive button at the offer's bottom.
  Rgb dim = At(over, 270, 700);
  EXPECT_LT(dim.b, 120) << Str(dim);
  const engine::Rect yes = panel->ReviveTimer->YesButton->GetObject().GetComponent<engine::RectTransform>()->ScreenRect();
  EXPECT_LE(Distance(At(over, yes.x + 8, yes.y + yes.height / 2), Rgb{70, 195, 90}), 16)
      << Str(At(over, yes.x + 8, yes.y + yes.height / 2));
  EXPECT_GT(WhitePixels(over, {40, 560, 460, 90}), 300);  // "GAME OVER"
}

}  // namespace
}  // namespace Brannoc
