// The house ads drawn in a real window (Xvfb under scripts/test) over a stand-in game screen: the
// interstitial while it counts down, the rewarded ad, and the banner above a simulated bottom
// inset. Each shows its card in the creative's colour and its controls. With
// BRANNOC_TEST_ARTIFACTS set, each capture is written there as "house_ad_<what>_<W>x<H>.png";
// BRANNOC_SHOT_SIZE ("1280x720") draws at another window size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ads/house_ads.h"
#include "engine/app/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/support/shot_size.h"

namespace engine::testing {
namespace {

constexpr const char* kInter = "0123456789abcdef";
constexpr const char* kRewarded = "fedcba9876543210";
constexpr const char* kBanner = "00112233aabbccdd";
const Color kForest = Color::FromBytes(0x2E, 0xA0, 0x6B);
const Color kDesert = Color::FromBytes(0xE0, 0x7A, 0x2E);
const Color kSnow = Color::FromBytes(0xE4, 0xEE, 0xF6);
const Color kGround = Color::FromBytes(0x3C, 0x5A, 0x3A);
constexpr float kBottomInset = 34, kTopInset = 46;  // a home bar and a notch

using Size = ::Brannoc::Testing::ShotSize;
Size ShotSize() { return ::Brannoc::Testing::ShotSizeFromEnvironment(); }

class HouseAdScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    // A notch at the top and a home bar at the bottom, as on a phone.
    const std::string safe = "0," + std::to_string(int(kBottomInset)) + "," + std::to_string(size_.Width) + "," +
                             std::to_string(size_.Height - int(kBottomInset + kTopInset));
    setenv("BRANNOC_SAFE_AREA", safe.c_str(), 1);
    data_dir_ = (std::filesystem::temp_directory_path() / ("brannoc-house-ads-shot-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(data_dir_);
    AppConfig config;
    config.Headless = false;
    config.Width = size_.Width;
    config.Height = size_.Height;
    config.DataDir = data_dir_;
    runtime_ = std::make_unique<Runtime>(config);
    ASSERT_TRUE(runtime_->GetSystem<RenderSystem>()->DrawsWithGpu())
        << "no window or OpenGL ES 3 context: drawing tests need a display (scripts/test starts Xvfb)";
    BuildGameScreen();
    Ads::SetService(std::make_unique<HouseAdService>());
    ads_ = static_cast<HouseAdService*>(&Ads::Service());
    ads_->SetCreatives({{"Forest Pack", "Twelve new levels among the pines", kForest},
                        {"Desert Pack", "Dunes, ruins and a sandstorm", kDesert},
                        {"Snow Pack", "Ice, wind and a frozen lake", kSnow}});
    ads_->Initialize("key");
    ads_->LoadInterstitial(kInter);
    ads_->LoadRewarded(kRewarded);
    Step(120);
  }
  void TearDown() override {
    runtime_.reset();
    unsetenv("BRANNOC_SAFE_AREA");
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }

  // A sky-blue scene with a HUD canvas: what an ad covers.
  static void BuildGameScreen() {
    Object::Create("Camera")->AddComponent<Camera>()->BackgroundColor = Color(0.42f, 0.62f, 0.86f, 1);
    Object* root = Object::Create("GameCanvas");
    root->AddComponent<Canvas>()->SetSortingOrder(10);
    root->AddComponent<CanvasScaler>();
    Object* label = Object::Create("Score", &root->GetTransform());
    label->AddComponent<RectTransform>()->Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -120}, {900, 160});
    Text* t = label->AddComponent<Text>();
    t->SetText("1280");
    t->SetFontSize(120);
    t->SetFontStyle(FontStyle::BOLD);
    t->SetAlignment(TextAnchor::MIDDLE_CENTER);
    Object* ground = Object::Create("Ground", &root->GetTransform());
    ground->AddComponent<RectTransform>()->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 500});
    ground->AddComponent<Image>()->SetColor(kGround);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Frame(1.0f / 60.0f);
  }
  const PixelImage& Capture(const std::string& what) {
    auto* render = runtime_->GetSystem<RenderSystem>();
    render->RequestCapture();
    Step();
    EXPECT_TRUE(render->HasCapture());
    if (const char* dir = std::getenv("BRANNOC_TEST_ARTIFACTS"); dir && *dir) {
      const std::string name = "house_ad_" + what + "_" + std::to_string(size_.Width) + "x" + std::to_string(size_.Height);
      auto written = WritePng(std::string(dir) + "/" + name + ".png", render->Capture());
      if (!written) ADD_FAILURE() << written.Error();
    }
    return render->Capture();
  }
  // The pixel at screen point (x, y) from the bottom-left, as 0..255 channels.
  static std::array<int, 3> At(const PixelImage& img, float x, float y) {
    const int px = std::clamp(int(x), 0, img.Width - 1), py = std::clamp(img.Height - 1 - int(y), 0, img.Height - 1);
    const uint32_t v = img.PixelAt(px, py);
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
  }
  static int Distance(std::array<int, 3> a, Color c) {
    return std::abs(a[0] - int(c.r * 255)) + std::abs(a[1] - int(c.g * 255)) + std::abs(a[2] - int(c.b * 255));
  }
  static Rect RectOf(const char* name) {
    Object* o = Object::Find(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{};
  }
  // Pixels in `r` brighter than 200 in every channel (white text, the cross).
  static int White(const PixelImage& img, Rect r) {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = int(r.x); x < int(r.x + r.width); ++x) {
        const auto c = At(img, float(x), float(y));
        n += c[0] > 200 && c[1] > 200 && c[2] > 200;
      }
    return n;
  }

  Size size_ = ShotSize();
  std::string data_dir_;
  std::unique_ptr<Runtime> runtime_;
  HouseAdService* ads_ = nullptr;
};

TEST_F(HouseAdScreenshots, FullScreenAdsShowTheirCardAndControlsAndTheBannerItsStrip) {
  ASSERT_TRUE(ads_->IsInterstitialReady(kInter));
  ads_->ShowInterstitial(kInter);
  Step(60);
  {
    const PixelImage& img = Capture("interstitial");
    const Rect card = RectOf(HouseAdService::kCard);
    EXPECT_LE(Distance(At(img, card.x + 40, card.y + card.height * 0.52f), kForest), 30) << "the card's colour";
    EXPECT_GT(White(img, card), 2000) << "no title or text on the card";
    EXPECT_GT(White(img, RectOf(HouseAdService::kCloseButton)), 50) << "no count on the close button";
    // The backdrop hides the game: no sky blue left in a corner.
    EXPECT_GT(Distance(At(img, 4, 4), Color(0.42f, 0.62f, 0.86f)), 200);
  }
  Step(5 * 60);
  ads_->Close();
  Step(2);

  ads_->ShowRewarded(kRewarded);
  Step(3 * 60);
  {
    const PixelImage& img = Capture("rewarded");
    const Rect card = RectOf(HouseAdService::kCard);
    EXPECT_LE(Distance(At(img, card.x + 40, card.y + card.height * 0.52f), kDesert), 30) << "the second creative's colour";
    EXPECT_GT(White(img, RectOf(HouseAdService::kCloseButton)), 50) << "no cross on the close button";
    EXPECT_GT(White(img, RectOf(HouseAdService::kCountdown)), 50) << "no count in the countdown";
    // Both controls are inside the safe area, clear of the notch.
    EXPECT_LE(RectOf(HouseAdService::kCloseButton).y + RectOf(HouseAdService::kCloseButton).height,
              float(size_.Height) - kTopInset + 0.5f);
  }
  Step(7 * 60 + 10);
  {
    // Watched to the end: the ring is full and green.
    const PixelImage& img = Capture("rewarded_done");
    const Rect ring = RectOf(HouseAdService::kCountdown);
    EXPECT_LE(Distance(At(img, ring.x + ring.width / 2, ring.y + ring.height - 2.5f), Color(0.36f, 0.86f, 0.45f)), 40);
    EXPECT_LE(Distance(At(img, ring.x + ring.width / 2, ring.y + 2.5f), Color(0.36f, 0.86f, 0.45f)), 40);
  }
  ads_->Close();
  Step(2);

  // A light card takes dark ink.
  ads_->LoadInterstitial(kInter);
  Step(120);
  ads_->ShowInterstitial(kInter);
  Step(10);
  {
    const PixelImage& img = Capture("light_card");
    const Rect card = RectOf(HouseAdService::kCard);
    EXPECT_LE(Distance(At(img, card.x + 40, card.y + card.height * 0.52f), kSnow), 30);
    int dark = 0;
    for (int y = int(card.y); y < int(card.y + card.height); y += 2)
      for (int x = int(card.x); x < int(card.x + card.width); x += 2) {
        const auto c = At(img, float(x), float(y));
        dark += c[0] < 60 && c[1] < 60 && c[2] < 60;
      }
    EXPECT_GT(dark, 300) << "no dark title on the light card";
  }
  Step(5 * 60);
  ads_->Close();
  Step(2);

  ads_->CreateBanner(kBanner, BannerPosition::BOTTOM_CENTER);
  ads_->SetBannerBackgroundColor(kBanner, {1, 1, 1, 0});
  ads_->ShowBanner(kBanner);
  Step(10);
  {
    const PixelImage& img = Capture("banner");
    const Rect strip = RectOf(HouseAdService::kBanner);
    EXPECT_NEAR(strip.y, kBottomInset, 0.5f);
    EXPECT_GT(White(img, strip), 100) << "no text on the banner";
    // The game shows around it: the ground below the strip, in the home bar's inset.
    EXPECT_LE(Distance(At(img, float(size_.Width) / 2, kBottomInset / 3), kGround), 30);
  }
  // On a yellow strip the "AD" pill turns dark, so that it still stands out.
  const Color yellow = Color::FromBytes(0xFF, 0xD9, 0x3D);
  ads_->SetCreatives({{"Harbour Gates", "Cranes and tides", yellow}});
  Step(2);
  {
    const PixelImage& img = Capture("banner_yellow");
    const Rect strip = RectOf(HouseAdService::kBanner), mark = RectOf("HouseAdBannerMark");
    EXPECT_LE(Distance(At(img, strip.x + strip.width - 20, strip.y + strip.height / 2), yellow), 30);
    const auto pill = At(img, mark.x + 4, mark.y + mark.height / 2);
    EXPECT_LT(pill[0] + pill[1] + pill[2], 150) << "the AD pill is lost in the yellow strip";
  }
}

}  // namespace
}  // namespace engine::testing
