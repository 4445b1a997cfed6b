/*
 * Checks how quads gathered into a batch become one vertex list, one index list and as few draw
 * commands as their state allows, and how finished batches reach the renderer. A test system
 * submits its batches in OnRender of each frame, and the renderer's sorted list is read after the
 * step. That list holds one frame's submissions, so the system has to submit again on each frame.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/system.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/render/ui_batch.h"

namespace engine {
namespace {

const UiVertex kQuad[4] = {{{0, 0}, {0, 0}, Color::White()}, {{10, 0}, {1, 0}, Color::White()},
                           {{10, 10}, {1, 1}, Color::White()}, {{0, 10}, {0, 1}, Color::White()}};
// Two triangles that share the diagonal from corner 0 to corner 2.
const uint32_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

TEST(UiBatch, OffsetsIndicesAndMergesCommandsThatShareState) {
  auto atlas = Texture::Create(4, 4, nullptr);
  Rect clip{5, 5, 100, 50};
  UiBatch b;
  b.Add(nullptr, kQuad, 4, kQuadIndices, 6, nullptr);
  b.Add(nullptr, kQuad, 4, kQuadIndices, 6, nullptr);      // merged with the first
  b.Add(atlas.get(), kQuad, 4, kQuadIndices, 6, nullptr);  // another texture
  b.Add(atlas.get(), kQuad, 4, kQuadIndices, 6, &clip);    // clipped
  b.Add(atlas.get(), kQuad, 4, kQuadIndices, 6, &clip);    // merged
  EXPECT_EQ(b.Vertices().size(), 20u);
  ASSERT_EQ(b.Indices().size(), 30u);
  EXPECT_EQ(b.Indices()[6], 4u) << "the second quad's indices point at its own vertices";
  // The fifth quad starts at vertex 16, so its last index, 3, becomes 19.
  EXPECT_EQ(b.Indices()[29], 19u);
  ASSERT_EQ(b.Commands().size(), 3u);
  EXPECT_EQ(b.Commands()[0].IndexCount, 12u);
  EXPECT_EQ(b.Commands()[1].Texture, atlas.get());
  EXPECT_FALSE(b.Commands()[1].Clipped);
  EXPECT_TRUE(b.Commands()[2].Clipped);
  EXPECT_EQ(b.Commands()[2].Clip, clip);
  // The first command covers 12 indices and the second 6, so the third begins at 18.
  EXPECT_EQ(b.Commands()[2].FirstIndex, 18u);
  EXPECT_EQ(b.Commands()[2].IndexCount, 12u);
  b.Clear();
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.Vertices().empty());
}

TEST(UiBatch, EmptyAdditionsAddNothing) {
  UiBatch b;
  // A zero count of either kind drops the whole call, so neither stray vertices nor an empty
  // command is left.
  b.Add(nullptr, kQuad, 0, kQuadIndices, 6, nullptr);
  b.Add(nullptr, kQuad, 4, kQuadIndices, 0, nullptr);
  EXPECT_TRUE(b.Empty());
  EXPECT_TRUE(b.Vertices().empty());
}

// Submits batches from a System placed before the renderer, as the interface does.
struct Submitter : System {
  // OnRender leaves this list as it is, so the same batches go out on each frame until a test
  // changes it.
  std::vector<std::pair<int, Color>> next;  // sort order, colour of the batch's first vertex
  void OnRender() override {
    auto* render = Runtime::Current().GetSystem<RenderSystem>();
    for (auto& [order, color] : next) {
      UiBatch b;
      UiVertex v[4];
      for (int i = 0; i < 4; ++i) v[i] = {kQuad[i].Position, kQuad[i].Uv, color};
      b.Add(nullptr, v, 4, kQuadIndices, 6, nullptr);
      render->SubmitUi(b, order);  // the batch is copied; this one goes out of scope now
    }
  }
};
BRANNOC_REGISTER_SYSTEM(Submitter, 950);

TEST(RenderSystem, SubmittedBatchesAreKeptInSortOrderForOneFrame) {
  HeadlessRunner run;
  auto* render = run.GetRuntime().GetSystem<RenderSystem>();
  auto* sub = run.GetRuntime().GetSystem<Submitter>();
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(render->DrawsWithGpu()) << "headless: the null renderer";
  // The two entries of order 10 have different colours, which is what shows that the sort is
  // stable.
  sub->next = {{10, Color::Red()}, {-5, Color::Green()}, {10, Color::Blue()}, {0, Color::White()}};
  run.Step();
  const auto& ui = render->SubmittedUi();
  ASSERT_EQ(ui.size(), 4u);
  EXPECT_EQ(ui[0].first, -5);
  EXPECT_EQ(ui[1].first, 0);
  EXPECT_EQ(ui[2].second->Vertices()[0].Color, Color::Red()) << "equal orders keep their submission order";
  EXPECT_EQ(ui[3].second->Vertices()[0].Color, Color::Blue());
  EXPECT_EQ(render->Stats().UiBatches, 4);
  EXPECT_FALSE(render->HasCapture()) << "nothing to capture without GL";

  sub->next = {{1, Color::Red()}};
  run.Step();
  ASSERT_EQ(render->SubmittedUi().size(), 1u) << "last frame's batches are forgotten";
  sub->next.clear();
  run.Step();
  EXPECT_TRUE(render->SubmittedUi().empty());
}

}  // namespace
}  // namespace engine
