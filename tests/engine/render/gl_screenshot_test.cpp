// Drawing tests: a real window and OpenGL ES 3 context (under scripts/test, Xvfb with Mesa's
// software renderer). They fail, never skip, when no window can be opened.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/app/headless_runner.h"
#include "engine/app/runtime.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/core/system.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/render/volume.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/window/window_system.h"
#include "samples/scene3d/scene3d_scene.h"

namespace engine {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb At(const PixelImage& img, float x, float y_from_bottom) {
  int px = std::clamp(int(std::lround(x)), 0, img.Width - 1);
  int py = std::clamp(img.Height - 1 - int(std::lround(y_from_bottom)), 0, img.Height - 1);
  uint32_t v = img.PixelAt(px, py);
  return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
}
int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
Rgb Bytes(Color c) { return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))}; }
std::string Str(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

std::string TempDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string("brannoc-render-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// A windowed runtime stepped with a fixed frame time, so every run draws the same frames.
class Windowed {
 public:
  explicit Windowed(const char* name) : data_dir_(TempDir(name)) {
    AppConfig config;
    config.Headless = false;
    config.Width = 540;
    config.Height = 960;
    config.DataDir = data_dir_;
    runtime_ = std::make_unique<Runtime>(config);
  }
  ~Windowed() {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }
  Runtime& Rt() { return *runtime_; }
  RenderSystem& Render() { return *runtime_->GetSystem<RenderSystem>(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime_->Frame(1.0f / 60.0f);
  }
  // This frame's pixels. With BRANNOC_TEST_ARTIFACTS set, each capture is also written there as
  // <test name>-<n>.png for a look at what the checks saw.
  PixelImage Capture() {
    Render().RequestCapture();
    Step();
    EXPECT_TRUE(Render().HasCapture());
    if (const char* dir = std::getenv("BRANNOC_TEST_ARTIFACTS"); dir && *dir) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + std::to_string(captures_++) + ".png";
      if (Result<bool> written = WritePng(std::string(dir) + "/" + name, Render().Capture()); !written)
        ADD_FAILURE() << written.Error();
    }
    return Render().Capture();
  }

 private:
  std::string data_dir_;
  std::unique_ptr<Runtime> runtime_;
  int captures_ = 0;
};

#define REQUIRE_WINDOW(w)                                                                                       \
  ASSERT_TRUE((w).Render().DrawsWithGpu())                                                                      \
      << "no window or OpenGL ES 3 context: drawing tests need a display (scripts/test starts Xvfb)"

TEST(GlScreenshots, ContextIsOpenGlEs3AndNamedInTheLog) {
  LogCapture log(false);
  Windowed w("context");
  REQUIRE_WINDOW(w);
  auto* window = w.Rt().GetSystem<WindowSystem>();
  ASSERT_TRUE(window->HasWindow());
  EXPECT_EQ(window->GlVersion().rfind("OpenGL ES 3", 0), 0u) << window->GlVersion();
  EXPECT_TRUE(log.Contains("OpenGL ES context: " + window->GlVersion() + ", renderer " + window->GlRenderer()));
  EXPECT_EQ(window->DrawableWidth(), 540);
  EXPECT_EQ(window->DrawableHeight(), 960);
  EXPECT_EQ(Screen::Width(), 540);
}

// The 3D sample at a fixed frame: each box's colour at its projected centre, the road fading into
// the fog colour towards the horizon, the sky the fog colour.
class Scene3dFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scene3d::Register();
    w_ = std::make_unique<Windowed>("scene3d");
    ASSERT_TRUE(w_->Render().DrawsWithGpu()) << "drawing tests need a display (scripts/test starts Xvfb)";
    w_->Rt().LoadSceneNow(scene3d::kSceneName);
    w_->Step(30);
    cam_ = Camera::Main();
    ASSERT_NE(cam_, nullptr);
  }
  void PressKey(KeyCode k) {
    w_->Rt().GetInput().KeyDown(k);
    w_->Step();
    w_->Rt().GetInput().KeyUp(k);
  }
  Vector3 Project(Vector3 world) const { return cam_->WorldToScreenPoint(world); }
  std::unique_ptr<Windowed> w_;
  Camera* cam_ = nullptr;
};

TEST_F(Scene3dFixture, BoxesShowTheirColoursAtTheirProjectedCentres) {
  PixelImage img = w_->Capture();
  ASSERT_EQ(img.Width, 540);
  ASSERT_EQ(img.Height, 960);
  for (const scene3d::BoxSpec& box : scene3d::kBoxes) {
    Vector3 s = Project(box.position);
    Rgb c = At(img, s.x, s.y);
    SCOPED_TRACE(testing::Message() << "box at screen (" << s.x << ", " << s.y << ") shows " << Str(c));
    ASSERT_GT(s.z, 0);
    // Lit and, far off, fogged: the box's own hue must still lead.
    Rgb want = Bytes(box.color);
    int strongest = std::max({want.r, want.g, want.b});
    int lead_channel = strongest == want.r ? 0 : strongest == want.g ? 1 : 2;
    const int got[3] = {c.r, c.g, c.b};
    const int wanted[3] = {want.r, want.g, want.b};
    for (int k = 0; k < 3; ++k) {
      if (wanted[k] < strongest / 2) {
        EXPECT_GT(got[lead_channel], got[k] + 40) << "channel " << k;
      }
    }
  }
}

TEST_F(Scene3dFixture, RoadFadesIntoTheFogTowardsTheHorizon) {
  PixelImage img = w_->Capture();
  const Rgb fog = Bytes(scene3d::kFogColor);
  // The sky is the fog colour (the camera clears to it).
  EXPECT_LE(Distance(At(img, 20, 950), fog), 1) << Str(At(img, 20, 950));
  EXPECT_LE(Distance(At(img, 520, 950), fog), 1);
  // Along the middle of the road, between the boxes.
  const float depths[] = {0, 10, 20, 30, 45, 80};
  int last = 1000;
  for (float z : depths) {
    Vector3 s = Project({0, 0, z});
    Rgb c = At(img, s.x, s.y);
    int d = Distance(c, fog);
    SCOPED_TRACE(testing::Message() << "road at z " << z << " -> screen (" << s.x << ", " << s.y << ") " << Str(c));
    EXPECT_LT(d, last + 2) << "closer to the fog colour the farther it is";
    last = d;
  }
  EXPECT_GT(Distance(At(img, Project({0, 0, 0}).x, Project({0, 0, 0}).y), fog), 60) << "the near road is clear";
  EXPECT_LE(last, 3) << "past the fog's end the road is the fog colour";
}

TEST_F(Scene3dFixture, VignetteDarkensTheCornersAndNotTheCentre) {
  PixelImage before = w_->Capture();
  PressKey(KeyCode::V);
  auto* volume = FindObjectOfType<Volume>();
  ASSERT_TRUE(volume->Profile->TryGet<Vignette>()->Active) << "key V switched it on";
  PixelImage after = w_->Capture();
  const Vector2 corners[] = {{2, 2}, {537, 2}, {2, 957}, {537, 957}};
  for (Vector2 p : corners) {
    Rgb a = At(before, p.x, p.y), b = At(after, p.x, p.y);
    SCOPED_TRACE(testing::Message() << "corner (" << p.x << ", " << p.y << ") " << Str(a) << " -> " << Str(b));
    EXPECT_LT(b.r + b.g + b.b, (a.r + a.g + a.b) * 6 / 10);
  }
  Rgb a = At(before, 270, 480), b = At(after, 270, 480);
  EXPECT_LE(Distance(a, b), 2) << "centre " << Str(a) << " -> " << Str(b);
  // Switched off again, the picture comes back.
  PressKey(KeyCode::V);
  PixelImage again = w_->Capture();
  EXPECT_LE(Distance(At(again, 2, 957), At(before, 2, 957)), 1);
}

TEST_F(Scene3dFixture, LensDistortionBendsThePictureAroundAFixedCentre) {
  PixelImage before = w_->Capture();
  PressKey(KeyCode::L);
  PixelImage after = w_->Capture();
  EXPECT_LE(Distance(At(before, 270, 480), At(after, 270, 480)), 3) << "the centre stays";
  // Barrel distortion magnifies the middle: the near box's centre moves away from the screen's.
  Vector3 s = Project(scene3d::kBoxes[0].position);
  Rgb box = At(before, s.x, s.y);
  Vector2 from_centre = Vector2{s.x - 270, s.y - 480};
  Vector2 outward = Vector2{270, 480} + from_centre * 1.25f;
  EXPECT_LE(Distance(At(after, outward.x, outward.y), box), 60)
      << "box colour " << Str(box) << " pushed outwards, found " << Str(At(after, outward.x, outward.y));
  int changed = 0;
  for (int y = 100; y < 900; y += 40)
    for (int x = 20; x < 540; x += 40) changed += Distance(At(before, float(x), float(y)), At(after, float(x), float(y))) > 8;
  EXPECT_GT(changed, 30);
}

// A white vignette multiplies every pixel by one: the post pass then shows the 3D picture as it was
// drawn without it, the whole of this frame's picture, upright and in place. (Sampled with linear
// filtering, strong edges may move by a few levels; a flipped, shifted in bulk, stale or missing
// copy shows everywhere.)
TEST_F(Scene3dFixture, APostPassThatChangesNothingShowsThisFramesPictureAsDrawnWithoutIt) {
  Time::SetTimeScale(0);  // nothing moves between the captures
  auto* volume = FindObjectOfType<Volume>();
  Vignette* v = volume->Profile->TryGet<Vignette>();
  v->VignetteColor = Color::White();
  v->Intensity = 1;
  v->Active = true;
  w_->Capture();
  // A new sky for the next frame: the pass must read this frame's picture, not the last one's.
  const Color sky(0.9f, 0.3f, 0.6f);
  cam_->BackgroundColor = sky;
  PixelImage post = w_->Capture();
  ASSERT_TRUE(w_->Render().LastFrame().Post.Any()) << "the post pass ran";
  v->Active = false;
  PixelImage plain = w_->Capture();
  ASSERT_FALSE(w_->Render().LastFrame().Post.Any());
  EXPECT_LE(Distance(At(post, 20, 950), Bytes(sky)), 1) << Str(At(post, 20, 950));
  ASSERT_EQ(post.Width, plain.Width);
  ASSERT_EQ(post.Height, plain.Height);
  int differ = 0;
  for (int y = 0; y < plain.Height; ++y)
    for (int x = 0; x < plain.Width; ++x) {
      const uint32_t a = plain.PixelAt(x, y), b = post.PixelAt(x, y);
      Rgb ra{int(a >> 24), int((a >> 16) & 255), int((a >> 8) & 255)}, rb{int(b >> 24), int((b >> 16) & 255), int((b >> 8) & 255)};
      differ += Distance(ra, rb) > 2;
    }
  EXPECT_LT(differ, plain.Width * plain.Height / 100) << differ << " pixels differ by more than 2";
  // Spot checks away from edges: the sky, the near road, the middle of the near box.
  const Vector3 box = Project(scene3d::kBoxes[0].position);
  for (Vector2 p : {Vector2{270, 900}, Vector2{270, 100}, Vector2{box.x, box.y}})
    EXPECT_LE(Distance(At(post, p.x, p.y), At(plain, p.x, p.y)), 1) << "at (" << p.x << ", " << p.y << ")";
}

// UI batches are drawn over the post-processed scene, clipped where asked.
struct UiPainter : System {
  bool enabled = false;
  void OnRender() override {
    if (!enabled) return;
    UiBatch b;
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    auto quad = [&](Rect r, Color c, const Rect* clip) {
      UiVertex v[4] = {{{r.x, r.y}, {0, 0}, c},
                       {{r.x + r.width, r.y}, {1, 0}, c},
                       {{r.x + r.width, r.y + r.height}, {1, 1}, c},
                       {{r.x, r.y + r.height}, {0, 1}, c}};
      b.Add(nullptr, v, 4, idx, 6, clip);
    };
    quad({0, 0, 100, 100}, Color(1, 0, 1, 1), nullptr);        // magenta, bottom-left corner
    Rect clip{200, 200, 50, 50};
    quad({150, 150, 200, 200}, Color(0, 1, 0, 1), &clip);      // green, clipped to 50 x 50
    quad({400, 800, 100, 100}, Color(1, 1, 1, 0.5f), nullptr); // white at half alpha
    Runtime::Current().GetSystem<RenderSystem>()->SubmitUi(b, 0);
  }
};
BRANNOC_REGISTER_SYSTEM(UiPainter, 950);

TEST_F(Scene3dFixture, UiIsDrawnAfterPostProcessingWithClipsAndBlending) {
  auto* painter = w_->Rt().GetSystem<UiPainter>();
  PressKey(KeyCode::V);  // the vignette darkens the corners, not the interface over them
  PixelImage plain = w_->Capture();
  painter->enabled = true;
  PixelImage img = w_->Capture();
  painter->enabled = false;
  EXPECT_LE(Distance(At(img, 5, 5), {255, 0, 255}), 1) << Str(At(img, 5, 5));
  EXPECT_LE(Distance(At(img, 225, 225), {0, 255, 0}), 1) << "inside the clip";
  EXPECT_LE(Distance(At(img, 160, 160), At(plain, 160, 160)), 2) << "outside the clip the scene shows";
  Rgb under = At(plain, 450, 850), blended = At(img, 450, 850);
  Rgb expect{(under.r + 255) / 2, (under.g + 255) / 2, (under.b + 255) / 2};
  EXPECT_LE(Distance(blended, expect), 3) << Str(under) << " + half white = " << Str(blended);
}

// The null renderer counts the frame it is given; GL counts as it draws. For the same frame (the
// sample's boxes, shadows, sparks, trail, vignette and a clipped interface) the two agree, kind by
// kind, so headless figures say what a window would draw.
TEST_F(Scene3dFixture, GlDrawsWhatTheNullRendererCountsForTheSameFrame) {
  auto* painter = w_->Rt().GetSystem<UiPainter>();
  PressKey(KeyCode::V);
  painter->enabled = true;
  w_->Step();
  painter->enabled = false;
  const DrawList& frame = w_->Render().LastFrame();
  RenderStats counted;
  CountDraws(frame, frame.Post.Any(), counted);
  const RenderStats& drawn = w_->Render().Stats();
  const char* names[kDrawKindCount] = {"meshes", "sprites", "particles", "trails", "shadows", "post", "ui"};
  for (int k = 0; k < kDrawKindCount; ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_EQ(drawn.ByKind[size_t(k)].DrawCalls, counted.ByKind[size_t(k)].DrawCalls);
    EXPECT_EQ(drawn.ByKind[size_t(k)].Vertices, counted.ByKind[size_t(k)].Vertices);
    EXPECT_EQ(drawn.ByKind[size_t(k)].Triangles, counted.ByKind[size_t(k)].Triangles);
  }
  EXPECT_EQ(drawn.DrawCalls, counted.DrawCalls);
  EXPECT_EQ(drawn.Triangles, counted.Triangles);
  // The frame has something of every kind but sprites (the sample has none).
  for (DrawKind k : {DrawKind::MESH, DrawKind::PARTICLES, DrawKind::TRAIL, DrawKind::SHADOW, DrawKind::POST, DrawKind::UI})
    EXPECT_GT(drawn.Of(k).DrawCalls, 0) << names[int(k)];
}

TEST(GlScreenshots, TexturedSpriteAndTextureUpdatesReachTheGpu) {
  Windowed w("texture");
  REQUIRE_WINDOW(w);
  // A camera looking at nothing but its background, and a UI quad showing a 2 x 1 texture.
  Object::Create("Camera")->AddComponent<Camera>()->BackgroundColor = Color::Black();
  uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  auto tex = Texture::Create(2, 1, px, TextureOptions{.Linear = false});
  UiBatch b;
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  UiVertex v[4] = {{{0, 0}, {0, 0}, Color::White()}, {{200, 0}, {1, 0}, Color::White()},
                   {{200, 100}, {1, 1}, Color::White()}, {{0, 100}, {0, 1}, Color::White()}};
  b.Add(tex.get(), v, 4, idx, 6, nullptr);
  auto frame = [&] {
    w.Render().SubmitUi(b, 0);  // submitted outside a System: still drawn this frame
    return w.Capture();
  };
  PixelImage img = frame();
  EXPECT_LE(Distance(At(img, 50, 50), {255, 0, 0}), 1);
  EXPECT_LE(Distance(At(img, 150, 50), {0, 0, 255}), 1);
  const uint8_t green[4] = {0, 255, 0, 255};
  tex->Update(1, 0, 1, 1, green);
  img = frame();
  EXPECT_LE(Distance(At(img, 150, 50), {0, 255, 0}), 1) << "the update was uploaded";
  EXPECT_LE(Distance(At(img, 50, 50), {255, 0, 0}), 1);
  EXPECT_LE(Distance(At(img, 300, 300), {0, 0, 0}), 1) << "the camera's background";
}

// A mipmapped texture drawn small shows the mean of its texels (its mip levels are complete and
// right), also after an update of its pixels, which rebuilds them.
TEST(GlScreenshots, AMipmappedTextureDrawnSmallShowsTheMeanOfItsTexels) {
  Windowed w("mipmaps");
  REQUIRE_WINDOW(w);
  Object::Create("Camera")->AddComponent<Camera>()->BackgroundColor = Color::Black();
  // 64 x 64 texels, black and white in turn (a chequer of single texels).
  std::vector<uint8_t> px(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      uint8_t* p = &px[size_t(y * 64 + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  auto tex = Texture::Create(64, 64, px.data(), TextureOptions{.Linear = true, .Repeat = false, .Mipmaps = true});
  // Drawn in 8 x 8 pixels (an eighth of its size), and at its own size beside it.
  UiBatch b;
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  UiVertex small[4] = {{{100, 100}, {0, 0}, Color::White()}, {{108, 100}, {1, 0}, Color::White()},
                       {{108, 108}, {1, 1}, Color::White()}, {{100, 108}, {0, 1}, Color::White()}};
  UiVertex full[4] = {{{200, 200}, {0, 0}, Color::White()}, {{264, 200}, {1, 0}, Color::White()},
                      {{264, 264}, {1, 1}, Color::White()}, {{200, 264}, {0, 1}, Color::White()}};
  b.Add(tex.get(), small, 4, idx, 6, nullptr);
  b.Add(tex.get(), full, 4, idx, 6, nullptr);
  auto frame = [&] {
    w.Render().SubmitUi(b, 0);
    return w.Capture();
  };
  PixelImage img = frame();
  EXPECT_LE(Distance(At(img, 104, 104), {128, 128, 128}), 8) << Str(At(img, 104, 104));
  const Rgb a = At(img, 232, 232), c = At(img, 233, 232);
  EXPECT_GT(std::abs(a.r - c.r), 200) << "at its own size the chequer shows: " << Str(a) << " " << Str(c);
  // All white now: the small copy follows.
  std::vector<uint8_t> white(64 * 64 * 4, 255);
  tex->Update(0, 0, 64, 64, white.data());
  img = frame();
  EXPECT_LE(Distance(At(img, 104, 104), {255, 255, 255}), 2) << Str(At(img, 104, 104));
}

// A coverage texture (the glyph atlas's kind) holds one byte a pixel and draws as white whose
// alpha is that byte, tinted by the vertex colour; its updates reach the GPU like any other's.
TEST(GlScreenshots, ACoverageTextureDrawsAsWhiteWithItsBytesAsAlpha) {
  Windowed w("coverage");
  REQUIRE_WINDOW(w);
  Object::Create("Camera")->AddComponent<Camera>()->BackgroundColor = Color::Black();
  const uint8_t coverage[3] = {255, 64, 0};
  auto tex = Texture::Create(3, 1, coverage, TextureOptions{.Linear = false, .Format = TextureFormat::COVERAGE8});
  ASSERT_EQ(tex->Pixels().size(), 3u);
  EXPECT_EQ(tex->PixelAt(1, 0), 0xFFFFFF40u);
  UiBatch b;
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  const Color tint(1, 0.5f, 0, 1);
  UiVertex v[4] = {{{0, 0}, {0, 0}, tint}, {{300, 0}, {1, 0}, tint}, {{300, 100}, {1, 1}, tint}, {{0, 100}, {0, 1}, tint}};
  b.Add(tex.get(), v, 4, idx, 6, nullptr);
  auto frame = [&] {
    w.Render().SubmitUi(b, 0);
    return w.Capture();
  };
  PixelImage img = frame();
  EXPECT_LE(Distance(At(img, 50, 50), {255, 128, 0}), 1) << Str(At(img, 50, 50));
  EXPECT_LE(Distance(At(img, 150, 50), {64, 32, 0}), 1) << Str(At(img, 150, 50));
  EXPECT_LE(Distance(At(img, 250, 50), {0, 0, 0}), 1) << Str(At(img, 250, 50));
  const uint8_t full = 255;
  tex->Update(2, 0, 1, 1, &full);
  img = frame();
  EXPECT_LE(Distance(At(img, 250, 50), {255, 128, 0}), 1) << "the update was uploaded: " << Str(At(img, 250, 50));
  EXPECT_LE(Distance(At(img, 150, 50), {64, 32, 0}), 1);
}

// A PNG texture keeps no decoded pixels once uploaded; a second GL context (the first one gone)
// gets them from the PNG again and draws the same picture.
TEST(GlScreenshots, APngTextureDrawsTheSameAfterGivingUpItsPixelsAndInANewContext) {
  std::shared_ptr<Texture> tex;
  {
    HeadlessRunner run;
    PixelImage img;
    img.Width = 2;
    img.Height = 1;
    img.Rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    const std::string path = run.DataDir() + "/pair.png";
    ASSERT_TRUE(WritePng(path, img).Ok());
    auto png = Texture::FromPng(*ReadFile(path), "Pair", TextureOptions{.Linear = false});
    ASSERT_TRUE(png.Ok()) << png.Error();
    tex = png.Value();
  }
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  UiVertex v[4] = {{{0, 0}, {0, 0}, Color::White()}, {{200, 0}, {1, 0}, Color::White()},
                   {{200, 100}, {1, 1}, Color::White()}, {{0, 100}, {0, 1}, Color::White()}};
  for (int context = 0; context < 2; ++context) {
    SCOPED_TRACE(context == 0 ? "first context" : "second context");
    Windowed w("png-texture");
    REQUIRE_WINDOW(w);
    Object::Create("Camera")->AddComponent<Camera>()->BackgroundColor = Color::Black();
    UiBatch b;
    b.Add(tex.get(), v, 4, idx, 6, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
      w.Render().SubmitUi(b, 0);
      PixelImage img = w.Capture();
      EXPECT_FALSE(tex->HoldsPixels()) << "uploaded, the decoded pixels are given up";
      EXPECT_LE(Distance(At(img, 50, 50), {255, 0, 0}), 1) << "frame " << frame;
      EXPECT_LE(Distance(At(img, 150, 50), {0, 0, 255}), 1) << "frame " << frame;
    }
    EXPECT_EQ(tex->PixelAt(1, 0), 0x0000FFFFu) << "still readable";
  }
}

// ---- the sample program itself --------------------------------------------------------------

struct RunResult {
  int exit_code = -1;
  std::string output;
};

// A run that does not end on its own is stopped after two minutes and reads as exit status 124.
// The runs take pictures and need no sound: with SDL's dummy audio driver no audio library is
// loaded and unloaded again, whose allocations the leak check could not name once it is gone.
RunResult RunSample(const std::string& args, const std::string& env = "") {
  std::string cmd = "SDL_AUDIODRIVER=dummy " + env + " timeout 120 " BRANNOC_SCENE3D_EXE " " + args + " 2>&1";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A windowed run that writes a screenshot steps the fixed 1/60 s frame: the sample's spinning
// objects stand at the same angle in frame 40 of every run, however fast the machine draws.
TEST(Scene3dProgram, TheSameFrameOfTwoWindowedRunsIsTheSamePicture) {
  std::string dir = TempDir("same-frame");
  std::shared_ptr<Texture> shots[2];
  for (int i = 0; i < 2; ++i) {
    const std::string shot = dir + "/run" + std::to_string(i) + ".png";
    RunResult r = RunSample("--screenshot " + shot + " --at-frame 40 --data-dir " + dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto png = Texture::LoadPng(shot);
    ASSERT_TRUE(png.Ok()) << png.Error();
    shots[i] = png.Value();
  }
  int differing = 0;
  for (int y = 0; y < shots[0]->Height(); y += 4)
    for (int x = 0; x < shots[0]->Width(); x += 4) differing += shots[0]->PixelAt(x, y) != shots[1]->PixelAt(x, y);
  EXPECT_EQ(differing, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(Scene3dProgram, WritesScreenshotsWithTheVignetteSwitchedByScript) {
  std::string dir = TempDir("program");
  {
    std::ofstream script(dir + "/effects.txt");
    script << "3 key V\n";
  }
  // The same frame without and with the vignette (switched on by the input script).
  auto shoot = [&](const std::string& name, const std::string& extra) {
    std::string shot = dir + "/" + name;
    RunResult r = RunSample("--frames 12 --screenshot " + shot + " --at-frame 10 --data-dir " + dir + extra);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("OpenGL ES context: OpenGL ES 3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Screenshot written to " + shot + " at frame 10"), std::string::npos) << r.output;
    auto png = Texture::LoadPng(shot);
    EXPECT_TRUE(png.Ok()) << png.Error();
    return std::make_pair(r, png.Ok() ? png.Value() : nullptr);
  };
  auto [plain_run, plain] = shoot("plain.png", "");
  auto [vignette_run, vignette] = shoot("vignette.png", " --script " + dir + "/effects.txt");
  ASSERT_TRUE(plain && vignette);
  EXPECT_NE(vignette_run.output.find("Vignette on"), std::string::npos) << vignette_run.output;
  EXPECT_EQ(plain->Width(), 540);
  EXPECT_EQ(plain->Height(), 960);
  auto texel = [](const Texture& t, int x, int y_from_bottom) {
    uint32_t v = t.PixelAt(x, y_from_bottom);
    return Rgb{int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
  };
  // The sky at the top is the fog colour; the vignette darkens that corner but not the middle.
  const Rgb fog = Bytes(scene3d::kFogColor);
  EXPECT_LE(Distance(texel(*plain, 1, 958), fog), 1) << Str(texel(*plain, 1, 958));
  Rgb corner = texel(*vignette, 1, 958);
  EXPECT_LT(corner.r + corner.g + corner.b, (fog.r + fog.g + fog.b) * 6 / 10) << Str(corner);
  EXPECT_LE(Distance(texel(*plain, 270, 480), texel(*vignette, 270, 480)), 2)
      << Str(texel(*plain, 270, 480)) << " vs " << Str(texel(*vignette, 270, 480));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(Scene3dProgram, AScreenshotWithoutAFrameLimitEndsTheRunAfterItsFrame) {
  std::string dir = TempDir("last-frame");
  {
    // A key on the frame after the screenshot's: seen only if the run goes on past it.
    std::ofstream script(dir + "/late.txt");
    script << "6 key V\n";
  }
  std::string shot = dir + "/shot.png";
  RunResult r = RunSample("--screenshot " + shot + " --at-frame 5 --script " + dir + "/late.txt --data-dir " + dir);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Screenshot written to " + shot + " at frame 5"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Vignette on"), std::string::npos) << "frame 6 ran:\n" << r.output;
  EXPECT_TRUE(Texture::LoadPng(shot).Ok());

  // The same key on the screenshot's own frame is seen: the run did reach it.
  {
    std::ofstream script(dir + "/on_time.txt");
    script << "5 key V\n";
  }
  r = RunSample("--screenshot " + shot + " --at-frame 5 --script " + dir + "/on_time.txt --data-dir " + dir);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Vignette on"), std::string::npos) << r.output;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(Scene3dProgram, AHeadlessScreenshotRunEndsToo) {
  RunResult r = RunSample("--headless --screenshot /nonexistent/x.png --at-frame 10", "DISPLAY=:9999");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("Screenshot '/nonexistent/x.png' not written: nothing is drawn without a window"),
            std::string::npos)
      << r.output;
}

TEST(Scene3dProgram, NoDisplayIsAClearErrorAndAFailedExit) {
  // SDL would otherwise fall back to an off-screen driver.
  RunResult r = RunSample("--frames 5", "SDL_VIDEODRIVER=x11 DISPLAY=:9999");
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("Cannot open the window"), std::string::npos) << r.output;
}

TEST(Scene3dProgram, RunsHeadlessWithoutAWindow) {
  RunResult r = RunSample("--headless --frames 30 --screenshot /nonexistent/x.png --at-frame 10", "DISPLAY=:9999");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.find("OpenGL"), std::string::npos) << "no context is made";
  EXPECT_NE(r.output.find("nothing is drawn without a window"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace engine
