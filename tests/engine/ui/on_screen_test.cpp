// The interface drawn by the GL renderer into a real window (under Xvfb with Mesa's software
// renderer in CI): text ink lands inside its rectangle for a Latin and a Cyrillic string, and a
// canvas group at alpha 0 draws nothing. Skipped without a display.
//
// The window runs in a forked child that leaves with _exit: the GL driver and the display
// libraries keep allocations past shutdown (some in libraries already unloaded, which no
// suppression can name), and the child never runs the leak check; the parent reads the picture.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine::testing {
namespace {

// Screen rectangles (pixels from the bottom-left) of what the scene shows.
constexpr Rect kLatin{40, 700, 460, 80};
constexpr Rect kCyrillic{40, 560, 460, 80};
constexpr Rect kHidden{40, 300, 460, 150};
constexpr Rect kVisible{40, 100, 200, 100};

RectTransform* Place(const char* name, Transform* parent, Rect r) {
  Object* o = Object::Create(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  rt->Set({0, 0}, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height});
  return rt;
}

void BuildScene() {
  Object* root = Object::Create("Canvas");
  root->AddComponent<Canvas>();  // no scaler: canvas units are pixels
  Transform* c = &root->GetTransform();
  Place("Backdrop", c, {0, 0, 540, 960})->GetObject().AddComponent<Image>()->SetColor(Color::Black());
  for (auto [rect, text] : {std::pair{kLatin, "Hello, Brannoc"}, std::pair{kCyrillic, "Привет, Браннок"}}) {
    Text* t = Place("Label", c, rect)->GetObject().AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(48);
    t->SetColor(Color::White());
    t->SetAlignment(TextAnchor::MIDDLE_LEFT);
  }
  RectTransform* hidden = Place("Hidden", c, kHidden);
  hidden->GetObject().AddComponent<Image>()->SetColor(Color::Red());
  hidden->GetObject().AddComponent<CanvasGroup>()->SetAlpha(0);
  Text* inside = Place("HiddenLabel", &hidden->GetTransform(), {0, 0, 460, 150})->GetObject().AddComponent<Text>();
  inside->SetText("Не видно");
  inside->SetFontSize(60);
  Place("Visible", c, kVisible)->GetObject().AddComponent<Image>()->SetColor(Color::Green());
}

class OnScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    dir_ = std::filesystem::temp_directory_path() / ("brannoc-ui-screen-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

// Pixels brighter than half in any channel, inside `r` grown by `margin` (negative: shrunk).
int Bright(const Texture& shot, Rect r, int margin = 0) {
  int n = 0;
  for (int y = int(r.y) - margin; y < int(r.y + r.height) + margin; ++y)
    for (int x = int(r.x) - margin; x < int(r.x + r.width) + margin; ++x) {
      const uint32_t p = shot.PixelAt(x, y);
      if ((p >> 24) > 128 || ((p >> 16) & 0xFF) > 128 || ((p >> 8) & 0xFF) > 128) ++n;
    }
  return n;
}

TEST_F(OnScreenTest, TextInkStaysInItsRectangleAndAnInvisibleGroupDrawsNothing) {
  SceneManager::Register("UiOnScreen", BuildScene);
  AppConfig config;
  config.Width = 540;
  config.Height = 960;
  config.Frames = 4;
  config.StartScene = "UiOnScreen";
  config.DataDir = dir_.string();
  config.Screenshot = (dir_ / "ui.png").string();
  config.ScreenshotFrame = 3;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    {
      LogCapture log(false);
      code = App(config).Run();
      if (code == 0 && !log.ContainsSubstring("OpenGL ES")) code = 3;  // the log names the context
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the log did not name an OpenGL ES context";
  auto shot_result = Texture::LoadPng(config.Screenshot);
  ASSERT_TRUE(shot_result.Ok()) << shot_result.Error();
  const Texture& shot = *shot_result.Value();
  ASSERT_EQ(shot.Width(), 540);
  ASSERT_EQ(shot.Height(), 960);

  for (Rect r : {kLatin, kCyrillic}) {
    SCOPED_TRACE(::testing::Message() << "text at y " << r.y);
    const int inside = Bright(shot, r);
    RecordProperty(r.y == kLatin.y ? "latin_ink_pixels" : "cyrillic_ink_pixels", inside);
    EXPECT_GT(inside, 1500);                      // letters 48 pixels tall leave plenty of ink
    EXPECT_EQ(Bright(shot, r, 24), inside);       // and none of it outside the rectangle
    EXPECT_LT(inside, int(r.width * r.height) / 2);  // ink, not a filled box
  }
  // The two strings differ: their ink is not the same picture.
  int differing = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 460; ++x)
      differing += (shot.PixelAt(40 + x, 700 + y) >> 24 > 128) != (shot.PixelAt(40 + x, 560 + y) >> 24 > 128);
  EXPECT_GT(differing, 500);
  RecordProperty("differing_pixels", differing);

  // Alpha 0: neither the red image nor its text reach the screen; every pixel is the backdrop.
  EXPECT_EQ(Bright(shot, kHidden), 0);
  EXPECT_EQ(shot.PixelAt(270, 375) >> 8, 0x000000u);
  // The green control image shows.
  EXPECT_EQ(shot.PixelAt(140, 150) >> 8, 0x00FF00u);
}

}  // namespace
}  // namespace engine::testing
