// Every screen of the interface, in both languages, on four phone shapes with a simulated notch
// and bottom bar: each panel is opened from its template, and the test fails naming the panel,
// the language, the size and the text when a text does not fit its rectangle (even at its smallest
// best-fit size), shows an untranslated id, or when a text or a control lies outside the safe area.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/selectable.h"
#include "game/ui/download_bundles_panel.h"
#include "game/ui/high_score_panel.h"
#include "game/ui/loader_between.h"
#include "server/high_score_cache.h"
#include "tests/game/ui/ui_fixture.h"

namespace Brannoc {
namespace {

struct Shape {
  const char* Lang;
  int Width, Height;
};

// The notch: 5 % of the height off the top, 2 % off the bottom (a gesture bar), 1 % off each side.
std::string NotchFor(int w, int h) {
  const int top = h * 5 / 100, bottom = h * 2 / 100, side = w / 100;
  return std::to_string(side) + "," + std::to_string(bottom) + "," + std::to_string(w - 2 * side) + "," +
         std::to_string(h - top - bottom);
}

engine::HeadlessOptions OptionsFor(const Shape& s) {
  // Set before the engine starts, so every layout pass sees the notch.
  setenv("BRANNOC_SAFE_AREA", NotchFor(s.Width, s.Height).c_str(), 1);
  engine::HeadlessOptions o;
  o.Width = s.Width;
  o.Height = s.Height;
  o.Lang = s.Lang;
  return o;
}

class EveryScreenFitsTest : public UiTest, public ::testing::WithParamInterface<Shape> {
 protected:
  EveryScreenFitsTest() : UiTest(OptionsFor(GetParam())) {}
  ~EveryScreenFitsTest() override { unsetenv("BRANNOC_SAFE_AREA"); }

  std::string Where(const std::string& screen) const {
    const Shape& s = GetParam();
    return screen + " [" + s.Lang + " " + std::to_string(s.Width) + "x" + std::to_string(s.Height) + "]";
  }
  static bool Inside(const engine::Rect& r, const engine::Rect& area) {
    const float e = 0.75f;
    return r.x >= area.x - e && r.y >= area.y - e && r.x + r.width <= area.x + area.width + e && r.y + r.height <= area.y + area.height + e;
  }
  static std::string Str(const engine::Rect& r) {
    return "(" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " + std::to_string(int(r.width)) + "x" +
           std::to_string(int(r.height)) + ")";
  }
  // Where a text's letters are drawn, in screen pixels (its rectangle may be wider).
  static engine::Rect InkRect(engine::Text& text, engine::RectTransform& rect) {
    const engine::TextLayout& layout = text.Layout();
    const engine::Rect sr = rect.ScreenRect();
    if (layout.Lines.empty() || rect.Width() <= 0 || rect.Height() <= 0) return sr;
    const float sx = sr.width / rect.Width(), sy = sr.height / rect.Height();
    float left = layout.Lines.front().X, right = left;
    for (const engine::TextLine& line : layout.Lines) {
      left = std::min(left, line.X);
      right = std::max(right, line.X + line.Width);
    }
    const float top = layout.Lines.front().Baseline + layout.Ascender, bottom = layout.Lines.back().Baseline + layout.Descender;
    return {sr.x + left * sx, sr.y + bottom * sy, (right - left) * sx, (top - bottom) * sy};
  }
  // Checks every shown text and control under `root`.
  void CheckScreen(const std::string& screen, engine::Object& root) {
    const engine::Rect safe = engine::Screen::SafeArea();
    const float sw = float(engine::Screen::Width()), sh = float(engine::Screen::Height());
    int texts = 0;
    // Under a mask (a scrolling list) rows pass out of view by design: only their fit is checked.
    std::function<void(engine::Transform&, bool)> walk = [&](engine::Transform& t, bool masked) {
      engine::Object& o = t.GetObject();
      if (!o.ActiveInHierarchy()) return;
      auto* rect = o.GetComponent<engine::RectTransform>();
      if (auto* text = o.GetComponent<engine::Text>(); text && rect && text->IsActiveAndEnabled() && !text->GetText().empty()) {
        ++texts;
        const std::string& s = text->GetText();
        const engine::TextLayout& layout = text->Layout();
        EXPECT_TRUE(layout.Fits && !layout.Truncated)
            << Where(screen) << ": the text \"" << s << "\" of " << o.Name() << " does not fit its " << Str(rect->ScreenRect())
            << " at size " << layout.FontSize;
        EXPECT_NE(s.rfind("SID_", 0), 0u) << Where(screen) << ": untranslated \"" << s << "\" on " << o.Name();
        const engine::Rect ink = InkRect(*text, *rect);
        EXPECT_TRUE(masked || Inside(ink, safe))
            << Where(screen) << ": the text \"" << s << "\" is drawn outside the safe area " << Str(safe) << " at " << Str(ink);
      }
      if (auto* control = o.GetComponent<engine::Selectable>(); control && rect && control->IsActiveAndEnabled()) {
        const engine::Rect r = rect->ScreenRect();
        // Full-screen tap overlays (tap to continue) cover the notch by design.
        const bool overlay = r.width >= sw - 1 && r.height >= sh - 1;
        EXPECT_TRUE(overlay || masked || Inside(r, safe))
            << Where(screen) << ": the control " << o.Name() << " at " << Str(r) << " lies outside the safe area " << Str(safe);
      }
      const bool mask_here = o.GetComponent<engine::RectMask>() != nullptr;
      if (mask_here && rect) {
        EXPECT_TRUE(Inside(rect->ScreenRect(), safe)) << Where(screen) << ": the list " << o.Name() << " at " << Str(rect->ScreenRect())
                                                      << " lies outside the safe area " << Str(safe);
      }
      for (engine::Transform* child : t.Children()) walk(*child, masked || mask_here);
    };
    walk(root.GetTransform(), false);
    EXPECT_GT(texts, 0) << Where(screen) << " showed no text at all";
  }
  // Opens a stacked panel, checks it after its fade-in and closes it again.
  void CheckPanel(const std::string& screen, const std::function<void()>& open, const std::function<void(BasePanel&)>& prepare = {}) {
    const size_t before = ui_->Panels.size();
    open();
    ASSERT_EQ(ui_->Panels.size(), before + 1) << Where(screen) << " did not open";
    BasePanel* panel = ui_->Panels.back().Get();
    ASSERT_NE(panel, nullptr);
    if (prepare) prepare(*panel);
    Seconds(0.4f);
    CheckScreen(screen, panel->GetObject());
    ui_->CloseTopPanel();
    Seconds(0.4f);
    EXPECT_EQ(ui_->Panels.size(), before) << Where(screen) << " did not close";
  }
};

TEST_P(EveryScreenFitsTest, NoTextOverflowsAndNoControlSitsUnderTheNotch) {
  GameUI* hud = MakeHud();
  ASSERT_NE(hud, nullptr);
  game_->User->Id = 7;
  game_->User->Name = "WWWWWWWWWWWWWWWWWWWWWWWW";  // the widest name the server keeps (24)
  Step(2);
  CheckScreen("start screen", hud->GetObject());

  CheckPanel("SettingsPanel", [&] { ui_->ShowSettingsPanel(); });
  CheckPanel("RateUsPanel", [&] { hud->StartRoutine(ui_->ShowRateUsPanel(0)); });
  CheckPanel("ExitPanel", [&] { ui_->ShowExitPanel(); });
  CheckPanel("TermsPanel", [&] { ui_->ShowTermsPanel([] {}); });
  CheckPanel("EnterNamePanel", [&] { ui_->ShowEnterNamePanel(); });
  CheckPanel("DownloadBundlesPanel", [&] { ui_->ShowDownloadPopupPanel({"pack_3"}); });
  CheckPanel("DownloadBundlesPanel downloading", [&] { ui_->ShowDownloadPopupPanel({"pack_3"}); }, [](BasePanel& p) {
    auto& download = dynamic_cast<DownloadBundlesPanel&>(p);
    for (engine::Component* c : std::initializer_list<engine::Component*>{download.questionLabel.Get(), download.yesButton.Get(), download.noButton.Get()})
      if (c) c->GetObject().SetActive(false);
    for (engine::Component* c : std::initializer_list<engine::Component*>{download.percentageLabel.Get(), download.downloadSlider.Get(), download.stopDownloadButton.Get()})
      if (c) c->GetObject().SetActive(true);
    download.OnDownloadProgress(0.99f);
  });
  CheckPanel("InfoPanel", [&] { ui_->ShowNoInternetPanel(); });
  CheckPanel("HighScorePanel offline", [&] { ui_->ShowHighScorePanel(); });
  // A full table of the longest names and scores, the player among them.
  std::vector<Server::ScoreRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({1000000000LL + i, std::string(24, i % 2 ? 'W' : 'M'), 2147483647 - i});
  rows[17].Id = 7;
  CheckPanel("HighScorePanel table", [&] { ui_->ShowHighScorePanel(); }, [&](BasePanel& p) {
    dynamic_cast<HighScorePanel&>(p).OnGetHighScoreResponse(Server::HighScoreJson(rows), std::nullopt);
  });

  // The result panels live outside the stack.
  hud->StartRoutine(ui_->ShowGameOverPanel(0.999f, [] {}, [] {}, 0));
  Seconds(0.6f);
  ASSERT_GT(hud->PanelsContainer->ChildCount(), 0);
  engine::Object& game_over = hud->PanelsContainer->GetChild(hud->PanelsContainer->ChildCount() - 1)->GetObject();
  CheckScreen("GameOverPanel", game_over);
  engine::Destroy(&game_over);
  Step();
  game_->User->LevelTotal = 1234;
  hud->StartRoutine(ui_->ShowFinishPanelWithDelay([] {}, 0));
  Seconds(0.6f);
  ASSERT_GT(hud->PanelsContainer->ChildCount(), 0);
  engine::Object& finish = hud->PanelsContainer->GetChild(hud->PanelsContainer->ChildCount() - 1)->GetObject();
  CheckScreen("FinishPanel", finish);
  engine::Destroy(&finish);
  Step();

  if (LoaderBetween* loader = ui_->LoaderBetween.Get()) {
    hud->StartRoutine(loader->Show());
    Seconds(0.6f);
    CheckScreen("loading cover", loader->GetObject());
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, EveryScreenFitsTest,
                         ::testing::Values(Shape{"en", 540, 960}, Shape{"en", 1080, 1920}, Shape{"en", 1080, 2400}, Shape{"en", 1440, 2560},
                                           Shape{"ru", 540, 960}, Shape{"ru", 1080, 1920}, Shape{"ru", 1080, 2400}, Shape{"ru", 1440, 2560}),
                         [](const auto& info) {
                           return std::string(info.param.Lang) + "_" + std::to_string(info.param.Width) + "x" + std::to_string(info.param.Height);
                         });

}  // namespace
}  // namespace Brannoc
