#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/headless_runner.h"
#include "engine/core/file_util.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Pixel rows in a PNG run top-down; a texture keeps them bottom-first.
TEST(Texture, PngRoundTripKeepsTheRowOrder) {
  HeadlessRunner run;
  PixelImage img;
  img.Width = 3;
  img.Height = 2;
  img.Rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,     // top row: red green blue
              10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // bottom row
  std::string path = run.DataDir() + "/rows.png";
  ASSERT_TRUE(WritePng(path, img).Ok());
  auto loaded = Texture::LoadPng(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.Error();
  const Texture& t = *loaded.Value();
  EXPECT_EQ(t.Width(), 3);
  EXPECT_EQ(t.Height(), 2);
  EXPECT_EQ(t.Name(), "rows");
  // PixelAt packs a pixel as red, green, blue, alpha from the highest byte down. With a height of
  // 2, the file's top row is y = 1.
  EXPECT_EQ(t.PixelAt(0, 1), 0xFF0000FFu) << "the top row is the last one";
  EXPECT_EQ(t.PixelAt(2, 1), 0x0000FFFFu);
  EXPECT_EQ(t.PixelAt(1, 0), 0x323C4650u);
  // The same pixel, 50, 60, 70, 80, read from the image, where the bottom row is y = 1 instead of
  // 0.
  EXPECT_EQ(img.PixelAt(1, 1), 0x323C4650u);

  auto from_bytes = Texture::FromPng(*ReadFile(path), "Bundle/Rows");
  ASSERT_TRUE(from_bytes.Ok());
  EXPECT_EQ(from_bytes.Value()->Pixels(), t.Pixels());
  EXPECT_EQ(from_bytes.Value()->Name(), "Bundle/Rows");
}

TEST(Texture, CorruptPngIsAFailure) {
  // The last case begins with the eight signature bytes of a real PNG, so the failure has to come
  // from what follows them.
  const std::string cases[] = {"", "not a png", std::string("\x89PNG\r\n\x1a\n", 8) + "truncated"};
  for (const std::string& bytes : cases) {
    auto r = Texture::FromPng(bytes, "Broken");
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Error().find("PNG 'Broken'"), std::string::npos) << r.Error();
  }
  EXPECT_FALSE(Texture::LoadPng("/nonexistent/file.png").Ok());
}

TEST(Texture, UpdateWritesABlockAndTracksWhatChanged) {
  auto t = Texture::Create(8, 4, nullptr);
  uint64_t v = t->Version();
  const uint8_t red[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  t->Update(1, 1, 2, 2, red);
  // Only one pixel is written, so just the first four bytes of the array are used.
  t->Update(6, 0, 1, 1, red);
  EXPECT_GT(t->Version(), v);
  EXPECT_EQ(t->PixelAt(2, 2), 0xFF0000FFu);
  EXPECT_EQ(t->PixelAt(3, 2), 0u);
  // One rectangle covers both writes: x from 1 to 6 is 6 wide, and y from 0 to 2 is 3 high,
  // including pixels that neither write touched.
  Texture::Region r = t->DirtyRect();
  EXPECT_EQ(r.X, 1);
  EXPECT_EQ(r.Y, 0);
  EXPECT_EQ(r.W, 6);
  EXPECT_EQ(r.H, 3);
  t->ClearDirty();
  EXPECT_EQ(t->DirtyRect().W, 0);

  LogCapture log;
  uint64_t before = t->Version();
  t->Update(7, 3, 2, 2, red);  // reaches past the corner
  EXPECT_EQ(t->Version(), before) << "refused";
  EXPECT_TRUE(log.ContainsSubstring("outside its 8x4 pixels"));
}

// A PNG texture holds decoded pixels only from when they are asked for until the GPU has them, and
// decodes them again when read or changed; a texture made from pixels has nothing to decode them
// from and keeps them.
TEST(Texture, PixelsGivenUpByAPngTextureComeBackWhenAskedFor) {
  HeadlessRunner run;
  PixelImage img;
  img.Width = 3;
  img.Height = 2;
  img.Rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,     // top row
              10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // bottom row
  const std::string path = run.DataDir() + "/rows.png";
  ASSERT_TRUE(WritePng(path, img).Ok());
  auto loaded = Texture::FromPng(*ReadFile(path), "Rows");
  ASSERT_TRUE(loaded.Ok()) << loaded.Error();
  std::shared_ptr<Texture> t = loaded.Value();
  EXPECT_FALSE(t->HoldsPixels()) << "the PNG is all it keeps until asked";
  EXPECT_EQ(t->Width(), 3);
  EXPECT_EQ(t->Height(), 2);
  const std::vector<uint8_t> decoded = t->Pixels();
  EXPECT_TRUE(t->HoldsPixels());

  // Each way of reading brings the same pixels back.
  t->ReleasePixels();
  EXPECT_FALSE(t->HoldsPixels());
  EXPECT_EQ(t->PixelAt(1, 0), 0x323C4650u);
  EXPECT_TRUE(t->HoldsPixels());
  t->ReleasePixels();
  EXPECT_EQ(t->Pixels(), decoded);

  // Changed, the texture is the only holder of its picture: it keeps its pixels from then on.
  t->ReleasePixels();
  const uint8_t green[4] = {0, 255, 0, 255};
  t->Update(0, 0, 1, 1, green);
  EXPECT_EQ(t->PixelAt(0, 0), 0x00FF00FFu);
  EXPECT_EQ(t->PixelAt(2, 1), 0x0000FFFFu) << "the rest came back from the PNG";
  t->ReleasePixels();
  EXPECT_TRUE(t->HoldsPixels());
  EXPECT_EQ(t->PixelAt(0, 0), 0x00FF00FFu);

  auto made = Texture::Create(2, 2, nullptr);
  made->ReleasePixels();
  EXPECT_TRUE(made->HoldsPixels());
  EXPECT_EQ(made->Pixels().size(), 16u);
}

TEST(Sprite, UvRectOfTheTextureRectangle) {
  auto t = Texture::Create(200, 100, nullptr);
  Sprite s = Sprite::FromTexture(t);
  s.Rect = {50, 25, 100, 50};
  // The result holds the low corner and then the high corner: 50 / 200, 25 / 100, 150 / 200 and 75
  // / 100.
  Vector4 uv = s.UvRect();
  EXPECT_FLOAT_EQ(uv.x, 0.25f);
  EXPECT_FLOAT_EQ(uv.y, 0.25f);
  EXPECT_FLOAT_EQ(uv.z, 0.75f);
  EXPECT_FLOAT_EQ(uv.w, 0.75f);
  Sprite whole = Sprite::FromTexture(t);
  EXPECT_EQ(whole.Rect, (Rect{0, 0, 200, 100}));
}

TEST(WritePng, RefusesAnImageWhosePixelsDoNotMatchItsSize) {
  HeadlessRunner run;
  PixelImage img;
  img.Width = 4;
  img.Height = 4;
  // 4 by 4 pixels need 64 bytes, so 10 are too few and no file may be left behind.
  img.Rgba.resize(10);
  auto r = WritePng(run.DataDir() + "/bad.png", img);
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(std::filesystem::exists(run.DataDir() + "/bad.png"));
}

}  // namespace
}  // namespace engine
