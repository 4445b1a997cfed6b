// Textures, sprites and meshes from bundles.
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_requests.h"
#include "engine/core/log.h"

#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/mesh.h"
#include "tests/support/bundle_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

// Each test gets its own bundle: SetUp writes the sources, adds a broken picture, packs the folder
// and opens the result. The ASSERT lines there end a test before its body runs when packing or
// opening fails, so the bodies use bundle_ without checking it.
class RenderKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSources(dir_.Path() + "/src");
    // Thirty bytes hold the 8-byte PNG signature and only part of the header chunk after it.
    // Packing must still succeed: the damage has to show when the picture is loaded, not before.
    WriteFile(fs::path(dir_.Path()) / "src/Textures/broken.png", TinyPng().substr(0, 30));
    ASSERT_TRUE(PackFolder(dir_.Path() + "/src", dir_.Path() + "/general").Ok());
    bundle_ = AssetBundle::LoadFromFile(dir_.Path() + "/general");
    ASSERT_TRUE(bundle_);
  }
  TempFolder dir_;
  std::shared_ptr<AssetBundle> bundle_;
};

TEST_F(RenderKinds, PicturesLoadAsTexturesAndSpritesSharingOneTexture) {
  LogCapture log;
  auto texture = bundle_->Load<Texture>("Textures/red.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 1);
  EXPECT_EQ(texture->Height(), 1);
  EXPECT_EQ(texture->Pixels(), (std::vector<uint8_t>{255, 0, 0, 255}));
  auto sprite = bundle_->Load<Sprite>("Textures/red.png");
  ASSERT_TRUE(sprite);
  // The very texture loaded above, not a second one with equal pixels.
  EXPECT_EQ(sprite->Texture, texture);
  EXPECT_EQ(sprite->Name, "red");
  EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty());

  // The log was still empty just above, so the error lines found below come from these two loads.
  EXPECT_FALSE(bundle_->Load<Texture>("Textures/broken.png"));
  EXPECT_FALSE(bundle_->Load<Sprite>("Textures/broken.png"));
  EXPECT_FALSE(log.Lines(LogLevel::ERROR).empty());
}

TEST_F(RenderKinds, PicturesLoadAsynchronously) {
  HeadlessRunner run;
  auto sprite = bundle_->LoadAsync<Sprite>("Textures/red.png");
  ASSERT_TRUE(run.WaitUntil([&] { return sprite->IsDone(); }));
  ASSERT_TRUE(sprite->Get<Sprite>()) << sprite->Error();
  EXPECT_EQ(sprite->Get<Sprite>()->Texture, bundle_->Load<Texture>("Textures/red.png"));
}

TEST_F(RenderKinds, MeshesLoadAtOnceAndAsynchronously) {
  auto mesh = bundle_->Load<Mesh>("Meshes/Tri.mesh.json");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->VertexCount(), 3u);
  HeadlessRunner run;
  auto again = bundle_->LoadAsync<Mesh>("Meshes/Tri.mesh.json");
  ASSERT_TRUE(run.WaitUntil([&] { return again->IsDone(); }));
  // The first mesh is still held here, and the asynchronous load hands back that same one.
  EXPECT_EQ(again->Get<Mesh>(), mesh);
}

// A picture or a mesh is also readable as plain bytes.
TEST_F(RenderKinds, PicturesAndMeshesAreAlwaysReadableAsBytes) {
  EXPECT_EQ(bundle_->LoadBytes("Textures/red.png"), TinyPng());
  auto mesh = bundle_->LoadText("Meshes/Tri.mesh.json");
  ASSERT_TRUE(mesh);
  EXPECT_NE(mesh->find("positions"), std::string::npos);
}

}  // namespace
