// The ads as a player sees them, drawn in a real window (Xvfb under the tests): the banner on the
// start screen, the interstitial during its countdown, the rewarded revive ad mid countdown and
// after its reward. Each capture is checked for the ad's own drawing (the card in the colour of
// the pack it promotes, the banner strip at the bottom of the screen); with BRANNOC_TEST_ARTIFACTS
// set it is written there as "ads_<what>_<W>x<H>.png" (scripts/screenshots-ads). The window is
// BRANNOC_SHOT_SIZE ("1080x2400") when set, else 540 x 960.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/render_system.h"
#include "game/visuals/color_parser.h"
#include "tests/game/ads/ads_fixture.h"

namespace Brannoc {
namespace {

using Testing::AdsFixture;
using engine::AdFormat;
using engine::HouseAdService;

class AdsScreenshotTest : public AdsFixture {
 protected:
  void SetUp() override { windowed_ = true; }

  // Draws a frame, writes it when asked to, and keeps it for the checks.
  void Capture(const std::string& what) {
    auto* render = GetRuntime().GetSystem<engine::RenderSystem>();
    render->RequestCapture();
    Step();
    ASSERT_TRUE(render->HasCapture()) << "no window to draw in";
    shot_ = render->Capture();
    if (const char* dir = std::getenv("BRANNOC_TEST_ARTIFACTS"); dir && *dir) {
      const std::string name = "ads_" + what + "_" + std::to_string(shot_.Width) + "x" + std::to_string(shot_.Height);
      auto written = engine::WritePng(std::string(dir) + "/" + name + ".png", shot_);
      if (!written) ADD_FAILURE() << written.Error();
    }
  }
  // The pixel at (x, y), pixels from the bottom-left corner, as 0-255 channels.
  std::array<int, 3> At(float x, float y) const {
    const int px = std::clamp(int(x), 0, shot_.Width - 1), py = std::clamp(shot_.Height - 1 - int(y), 0, shot_.Height - 1);
    const uint32_t v = shot_.PixelAt(px, py);
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
  }
  // How many sampled pixels of the rectangle are within `tolerance` of the colour.
  int CountNear(const engine::Rect& r, engine::Color c, int tolerance = 30) const {
    const std::array<int, 3> want{int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); y += 3)
      for (int x = int(r.x); x < int(r.x + r.width); x += 3) {
        const auto p = At(float(x), float(y));
        n += std::abs(p[0] - want[0]) + std::abs(p[1] - want[1]) + std::abs(p[2] - want[2]) <= tolerance;
      }
    return n;
  }
  static engine::Rect RectOf(const char* name) {
    engine::Object* o = engine::Object::Find(name);
    return o ? o->GetComponent<engine::RectTransform>()->ScreenRect() : engine::Rect{};
  }
  // The colour of pack n's obstacles, which its card wears.
  static engine::Color PackColour(int n) {
    return ColorParser::Parse(Game::Instance()->ConfigManager->AllLevelPacks.at(size_t(n))->WorldColorScheme->ObstaclesColor);
  }
  void ExpectCardOf(int pack) {
    const engine::Rect card = RectOf(HouseAdService::kCard);
    ASSERT_GT(card.width, 0) << "no card on the screen";
    EXPECT_GT(CountNear(card, PackColour(pack)), 100) << "the card is not drawn in the colour of pack " << pack;
  }

  engine::PixelImage shot_;
};

TEST_F(AdsScreenshotTest, TheBannerTheInterstitialAndTheRewardedAdAsDrawn) {
  // The third level of the first pack (the banner's), two levels completed past one free one.
  ASSERT_NO_FATAL_FAILURE(StartWithAds(AdFailureMode::NORMAL, {.banner_free = 2, .ads_free = 1, .level_total = 2, .current_level = 2}));
  ASSERT_NO_FATAL_FAILURE(WaitForAds());
  ASSERT_TRUE(StepUntil([this] { return StartOverlayUp(); }, 600));
  ASSERT_TRUE(House().IsBannerShown());
  ASSERT_NO_FATAL_FAILURE(Capture("banner_start"));
  const std::optional<engine::Rect> strip = House().BannerScreenRect();
  ASSERT_TRUE(strip);
  EXPECT_NEAR(strip->x, 0, 1);
  EXPECT_NEAR(strip->width, shot_.Width, 1);
  EXPECT_LE(strip->y, 1.0f) << "the banner sits at the bottom of the screen";
  EXPECT_NEAR(strip->height, HouseAdService::kBannerHeight * shot_.Width / 1080.0f, 2);

  // A crash and the overlay's tap: the interstitial, during its countdown (the first pack's card).
  ASSERT_NO_FATAL_FAILURE(BeginRun());
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  TapCentre();
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::INTERSTITIAL); }, 60));
  AdvanceSeconds(2);
  ASSERT_NO_FATAL_FAILURE(Capture("interstitial"));
  ASSERT_NO_FATAL_FAILURE(ExpectCardOf(0));
  ASSERT_TRUE(StepUntil([] { return House().CanClose(); }, 400));
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  ASSERT_TRUE(StepUntil([this] { return Level()->CurrentGameState == GameState::GAME && HeroPlayable(); }, 600));

  // The next crash's revive: the rewarded ad mid countdown (the second pack's card), and after
  // the reward (the hero revived behind it).
  ASSERT_NO_FATAL_FAILURE(CrashIntoGameOverPanel());
  ASSERT_NO_FATAL_FAILURE(TapRevive());
  ASSERT_TRUE(StepUntil([this] { return AdUp(AdFormat::REWARDED); }, 60));
  AdvanceSeconds(HouseAdService::kRewardedSeconds / 2);
  ASSERT_NO_FATAL_FAILURE(Capture("rewarded_mid"));
  ASSERT_NO_FATAL_FAILURE(ExpectCardOf(1));
  ASSERT_NO_FATAL_FAILURE(WaitForCountdownEnd());
  ASSERT_TRUE(StepUntil([] { return Level()->CurrentGameState == GameState::GAME; }, 10));
  Step(20);
  ASSERT_NO_FATAL_FAILURE(Capture("rewarded_rewarded"));
  ASSERT_NO_FATAL_FAILURE(ExpectCardOf(1));
  ASSERT_NO_FATAL_FAILURE(TapAdClose());
  Step(30);
  ASSERT_NO_FATAL_FAILURE(Capture("after_revive"));
  EXPECT_FALSE(House().IsShowingFullScreenAd());
}

}  // namespace
}  // namespace Brannoc
