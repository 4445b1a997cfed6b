// The frame the renderer builds on the CPU, read headless (null renderer): which geometry each
// drawable adds, where its vertices are, in what order things draw, and what the null renderer
// counts. Expected positions are worked out here from the scene, not taken from the builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/headless_runner.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vector3 got, Vector3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, kEps) << what;
  EXPECT_NEAR(got.y, want.y, kEps) << what;
  EXPECT_NEAR(got.z, want.z, kEps) << what;
}

// A headless run with one camera at the origin looking along +z (so the camera's right is +x and
// its up +y), and helpers that put drawables in front of it.
class FrameFixture : public ::testing::Test {
 protected:
  FrameFixture() {
    camera_ = Object::Create("Main Camera")->AddComponent<Camera>();
    camera_->GetObject().SetTag("MainCamera");
    camera_->BackgroundColor = Color(0.1f, 0.2f, 0.3f);
  }
  RenderSystem& Render() { return *run_.GetRuntime().GetSystem<RenderSystem>(); }
  const DrawList& Frame() { return Render().LastFrame(); }

  SpriteRenderer* MakeSprite(const char* name, Vector3 at, int sorting_order = 0) {
    if (!sprite_) {
      // 200 x 100 pixels at 100 pixels a unit: a 2 x 1 rectangle around its pivot.
      sprite_ = std::make_shared<Sprite>(Sprite::FromTexture(Texture::Create(200, 100, nullptr)));
    }
    Object* o = Object::Create(name);
    o->GetTransform().SetPosition(at);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->SpriteAsset = sprite_;
    s->SortingOrder = sorting_order;
    return s;
  }
  MeshRenderer* MakeBox(const char* name, Vector3 at, bool cast_shadow) {
    Object* o = Object::Create(name);
    o->GetTransform().SetPosition(at);
    auto* r = o->AddComponent<MeshRenderer>();
    r->MeshAsset = Mesh::Box();
    r->CastShadow = cast_shadow;
    return r;
  }
  // The frame's colored draws of one kind.
  std::vector<ColoredDraw> Draws(DrawKind kind) {
    std::vector<ColoredDraw> out;
    for (const ColoredDraw& d : Frame().Colored)
      if (d.Kind == kind) out.push_back(d);
    return out;
  }

  HeadlessRunner run_;
  Camera* camera_ = nullptr;
  std::shared_ptr<Sprite> sprite_;
};

// One frame with a box casting a shadow, a sprite, a particle burst, a trail and an interface
// image: the null renderer gets each one's geometry, and counts it as GL would draw it.
TEST_F(FrameFixture, AFrameHoldsEveryDrawablesGeometryAndTheNullRendererCountsIt) {
  MeshRenderer* box = MakeBox("Box", {-1.5f, 3, 10}, true);
  MakeSprite("Sprite", {1.5f, 2, 10});

  auto* sparks = Object::Create("Sparks");
  sparks->GetTransform().SetPosition({0, -2, 12});
  // Its own random sequence (set before it first plays), so the other tests' particles draw theirs
  // as they would without this one.
  sparks->SetActive(false);
  auto* ps = sparks->AddComponent<ParticleSystem>();
  ps->Seed = 7;
  sparks->SetActive(true);
  ps->Stop(ParticleStopBehavior::STOP_EMITTING_AND_CLEAR);
  ps->Looping = false;
  ps->Duration = 1;
  ps->RateOverTime = 0;
  ps->Bursts = {{.Time = 0, .MinCount = 30, .MaxCount = 30}};
  ps->StartSpeed = {0};
  ps->StartLifetime = {10};
  ps->StartSize = {0.2f};
  ps->Shape = ParticleShape::SPHERE;
  ps->ShapeRadius = 1;
  ps->Play();

  auto* hero = Object::Create("Hero");
  hero->GetTransform().SetPosition({-2, 0, 10});
  auto* trail = hero->AddComponent<TrailRenderer>();
  trail->TrailTime = 5;
  trail->MinVertexDistance = 0.1f;
  trail->StartWidth = 0.4f;  // at the head
  trail->EndWidth = 0.2f;    // at the tail
  trail->StartColor = Color::Red();
  trail->EndColor = Color::Blue();

  auto* canvas = Object::Create("Canvas")->AddComponent<Canvas>();
  Object* panel = Object::Create("Panel", &canvas->GetTransform());
  panel->AddComponent<RectTransform>()->Set({0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50});
  panel->AddComponent<Image>()->SetColor(Color::Green());

  // The hero moves half a unit along x a frame: five trail points, at x = -2, -1.5 ... 0.
  run_.Step();
  for (int i = 0; i < 4; ++i) {
    hero->GetTransform().SetPosition(hero->GetTransform().Position() + Vector3{0.5f, 0, 0});
    run_.Step();
  }
  ASSERT_EQ(trail->PositionCount(), 5);
  ASSERT_EQ(ps->ParticleCount(), 30) << "the burst at time 0, nothing since";
  EXPECT_FALSE(Render().DrawsWithGpu());

  const DrawList& f = Frame();
  ASSERT_EQ(f.Cameras.size(), 1u);
  const CameraPass& pass = f.Cameras[0];
  EXPECT_EQ(pass.Background, Color(0.1f, 0.2f, 0.3f));
  ExpectNear(pass.Eye, {0, 0, 0}, "eye");

  // The box: one opaque mesh draw at its transform.
  ASSERT_EQ(pass.OpaqueCount, 1u);
  const MeshDraw& mesh = f.Meshes[f.Opaque[pass.FirstOpaque]];
  EXPECT_EQ(mesh.Mesh, box->MeshAsset.get());
  ExpectNear(mesh.Model.MultiplyPoint3x4({0, 0, 0}), {-1.5f, 3, 10}, "box origin");
  EXPECT_FALSE(mesh.Mirrored);

  // Its shadow: a square of 1.3 x its half-width around the point under it, just above the plane,
  // fading with its height (2.5 units over the bottom: 1 - 2.5 / (0.65 * 6)).
  ASSERT_GE(pass.Shadow, 0);
  const ColoredDraw& shadow = f.Colored[size_t(pass.Shadow)];
  ASSERT_EQ(shadow.VertexCount, 4u);
  const float r = 0.65f;
  const Vector3 under{-1.5f, 0.01f, 10};
  const Vector3 shadow_corners[4] = {under + Vector3{-r, 0, -r}, under + Vector3{-r, 0, r}, under + Vector3{r, 0, r},
                                     under + Vector3{r, 0, -r}};
  for (int i = 0; i < 4; ++i) ExpectNear(f.Vertices[shadow.FirstVertex + i].Position, shadow_corners[i], "shadow corner");
  EXPECT_NEAR(f.Vertices[shadow.FirstVertex].Color.a, 0.45f * (1 - 2.5f / (r * 6)), kEps);

  // The sprite: a 2 x 1 quad centred on its object, corners counter-clockwise from bottom-left.
  std::vector<ColoredDraw> sprites = Draws(DrawKind::SPRITE);
  ASSERT_EQ(sprites.size(), 1u);
  ASSERT_EQ(sprites[0].VertexCount, 4u);
  const Vector3 sprite_corners[4] = {{0.5f, 1.5f, 10}, {2.5f, 1.5f, 10}, {2.5f, 2.5f, 10}, {0.5f, 2.5f, 10}};
  for (int i = 0; i < 4; ++i)
    ExpectNear(f.Vertices[sprites[0].FirstVertex + i].Position, sprite_corners[i], "sprite corner");
  EXPECT_EQ(sprites[0].State.Texture, sprite_.get()->Texture.get());

  // The particles: one camera-facing square each, of the start size, around the particle's world
  // position, the farthest first.
  std::vector<ColoredDraw> particles = Draws(DrawKind::PARTICLES);
  ASSERT_EQ(particles.size(), 1u);
  ASSERT_EQ(particles[0].VertexCount, 4u * 30);
  EXPECT_EQ(particles[0].IndexCount, 6u * 30);
  std::vector<Vector3> centres;
  for (const Particle& p : ps->Particles()) centres.push_back(p.Position + Vector3{0, -2, 12});
  float last_depth = 1e9f;
  for (int q = 0; q < 30; ++q) {
    const ColoredVertex* v = &f.Vertices[particles[0].FirstVertex + uint32_t(q) * 4];
    const Vector3 c = v[0].Position + Vector3{0.1f, 0.1f, 0};
    ExpectNear(v[2].Position, c + Vector3{0.1f, 0.1f, 0}, "particle's top-right corner");
    auto it = std::find_if(centres.begin(), centres.end(), [&](Vector3 p) { return (p - c).Magnitude() < kEps; });
    ASSERT_NE(it, centres.end()) << "quad " << q << " is around no particle";
    centres.erase(it);
    EXPECT_LE(c.z, last_depth) << "back to front";
    last_depth = c.z;
  }

  // The trail: two vertices a point, across the ribbon (here +y: the hero moves along x level with
  // the camera), its half-width going from 0.1 at the tail to 0.2 at the head.
  std::vector<ColoredDraw> trails = Draws(DrawKind::TRAIL);
  ASSERT_EQ(trails.size(), 1u);
  ASSERT_EQ(trails[0].VertexCount, 2u * 5);
  EXPECT_EQ(trails[0].IndexCount, 6u * 4);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "trail point " << i << " (0: the tail)");
    const Vector3 p{-2 + 0.5f * float(i), 0, 10};
    const float along = 1 - float(i) / 4;  // 1 at the tail, 0 at the head
    const float half = (0.4f + (0.2f - 0.4f) * along) / 2;
    const ColoredVertex& below = f.Vertices[trails[0].FirstVertex + uint32_t(i) * 2];
    const ColoredVertex& above = f.Vertices[trails[0].FirstVertex + uint32_t(i) * 2 + 1];
    ExpectNear(below.Position, p - Vector3{0, half, 0}, "one side");
    ExpectNear(above.Position, p + Vector3{0, half, 0}, "the other side");
    EXPECT_NEAR(below.Uv.x, along, kEps);
  }
  EXPECT_EQ(f.Vertices[trails[0].FirstVertex].Color, Color::Blue()) << "the tail";
  EXPECT_EQ(f.Vertices[trails[0].FirstVertex + 8].Color, Color::Red()) << "the head";

  // The interface: the image's quad at its rectangle, drawn after the cameras.
  ASSERT_EQ(f.Ui.size(), 1u);
  const UiBatch& ui = *f.Ui[0].second;
  ASSERT_EQ(ui.Vertices().size(), 4u);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const UiVertex& v : ui.Vertices()) {
    x0 = std::min(x0, v.Position.x), y0 = std::min(y0, v.Position.y);
    x1 = std::max(x1, v.Position.x), y1 = std::max(y1, v.Position.y);
    EXPECT_EQ(v.Color, Color::Green());
  }
  EXPECT_FLOAT_EQ(x0, 20);
  EXPECT_FLOAT_EQ(y0, 30);
  EXPECT_FLOAT_EQ(x1, 120);
  EXPECT_FLOAT_EQ(y1, 80);

  // What the null renderer counted: a draw call for each.
  const RenderStats& s = Render().Stats();
  const int box_vertices = int(box->MeshAsset->VertexCount());
  EXPECT_EQ(s.Of(DrawKind::MESH), (DrawCounts{1, box_vertices, 12}));
  EXPECT_EQ(s.Of(DrawKind::SHADOW), (DrawCounts{1, 4, 2}));
  EXPECT_EQ(s.Of(DrawKind::SPRITE), (DrawCounts{1, 4, 2}));
  EXPECT_EQ(s.Of(DrawKind::PARTICLES), (DrawCounts{1, 120, 60}));
  EXPECT_EQ(s.Of(DrawKind::TRAIL), (DrawCounts{1, 10, 8}));
  EXPECT_EQ(s.Of(DrawKind::UI), (DrawCounts{1, 4, 2}));
  EXPECT_EQ(s.Of(DrawKind::POST), (DrawCounts{}));
  EXPECT_EQ(s.DrawCalls, 6);
  EXPECT_EQ(s.Triangles, 12 + 2 + 2 + 60 + 8 + 2);
  EXPECT_EQ(s.UiBatches, 1);
}

// Transparent things draw by sorting order, then from far to near; opaque meshes near to far.
TEST_F(FrameFixture, TransparentThingsDrawBySortingOrderThenFarToNearAndOpaqueNearToFar) {
  MakeBox("Far box", {0, 0, 30}, false);
  MakeBox("Near box", {0, 0, 5}, false);
  MakeBox("Middle box", {0, 0, 15}, false);
  const struct {
    const char* name;
    float z;
    int sorting_order;
  } sprites[] = {{"late near", 6, 5}, {"early", 8, 0}, {"late far", 20, 5}, {"first", 4, -1}};
  for (const auto& s : sprites) MakeSprite(s.name, {0, -3, s.z}, s.sorting_order);
  run_.Step();

  const DrawList& f = Frame();
  ASSERT_EQ(f.Cameras.size(), 1u);
  const CameraPass& pass = f.Cameras[0];
  std::vector<float> opaque_z;
  for (uint32_t i = 0; i < pass.OpaqueCount; ++i)
    opaque_z.push_back(f.Meshes[f.Opaque[pass.FirstOpaque + i]].Model.MultiplyPoint3x4({0, 0, 0}).z);
  EXPECT_EQ(opaque_z, (std::vector<float>{5, 15, 30}));
  std::vector<float> transparent_z;
  for (uint32_t i = 0; i < pass.TransparentCount; ++i) {
    const TransparentDraw& t = f.Transparent[pass.FirstTransparent + i];
    ASSERT_FALSE(t.IsMesh);
    transparent_z.push_back(f.Vertices[f.Colored[t.Index].FirstVertex].Position.z);
  }
  EXPECT_EQ(transparent_z, (std::vector<float>{4, 8, 20, 6}));
}

// What the camera cannot see adds no geometry; a box out of sight still casts its shadow.
TEST_F(FrameFixture, WhatTheCameraCannotSeeIsNotBuiltButItsShadowIs) {
  MakeSprite("Behind", {0, 0, -10});
  MakeSprite("Far off to the side", {100, 0, 10});
  MakeBox("Behind box", {0, 1, -10}, true);
  auto* off = Object::Create("Off-screen trail");
  off->GetTransform().SetPosition({0, 0, -20});
  off->AddComponent<TrailRenderer>();
  run_.Step();
  off->GetTransform().SetPosition({1, 0, -20});
  run_.Step();

  const DrawList& f = Frame();
  ASSERT_EQ(f.Cameras.size(), 1u);
  EXPECT_EQ(f.Cameras[0].OpaqueCount, 0u);
  EXPECT_EQ(f.Cameras[0].TransparentCount, 0u);
  ASSERT_GE(f.Cameras[0].Shadow, 0);
  EXPECT_EQ(f.Vertices.size(), 4u) << "the shadow's quad only";
  EXPECT_EQ(Render().Stats().DrawCalls, 1);
}

// Each camera gets its own pass in ascending depth, with its own geometry; without a camera
// nothing is built but the interface.
TEST_F(FrameFixture, EachCameraBuildsItsOwnPassInOrderOfDepth) {
  camera_->Depth = 2;
  auto* overlay = Object::Create("Overlay camera")->AddComponent<Camera>();
  overlay->Depth = -1;
  overlay->BackgroundColor = Color::Black();
  MakeSprite("Sprite", {0, 0, 10});
  run_.Step();

  const DrawList& f = Frame();
  ASSERT_EQ(f.Cameras.size(), 2u);
  EXPECT_EQ(f.Cameras[0].Background, Color::Black()) << "depth -1 first";
  EXPECT_EQ(f.Cameras[1].Background, Color(0.1f, 0.2f, 0.3f));
  ASSERT_EQ(f.Cameras[0].TransparentCount, 1u);
  ASSERT_EQ(f.Cameras[1].TransparentCount, 1u);
  EXPECT_NE(f.Transparent[f.Cameras[0].FirstTransparent].Index, f.Transparent[f.Cameras[1].FirstTransparent].Index);
  EXPECT_EQ(f.Vertices.size(), 8u);
  EXPECT_EQ(Render().Stats().Of(DrawKind::SPRITE).DrawCalls, 2);

  camera_->GetObject().SetActive(false);
  overlay->GetObject().SetActive(false);
  run_.Step();
  EXPECT_TRUE(Frame().Cameras.empty());
  EXPECT_TRUE(Frame().Vertices.empty());
  EXPECT_EQ(Render().Stats().DrawCalls, 0);
}

// A mesh's draw carries its model matrix, whether it mirrors, and for the lit shader the normal
// matrix: the inverse transpose of the model's 3x3 part, here checked against the 4x4 inverse.
TEST_F(FrameFixture, MeshDrawsCarryTheirNormalMatrixAndWhetherTheyMirror) {
  const struct {
    Vector3 euler, scale;
    bool mirrored;
  } cases[] = {{{0, 0, 0}, {1, 1, 1}, false},
               {{30, 45, 10}, {2, 0.5f, 3}, false},
               {{0, 90, 0}, {-1, 1, 1}, true},
               {{10, 20, 30}, {-2, -1, 0.5f}, false}};  // two flips turn it back
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << "), scale ("
                                    << c.scale.x << ", " << c.scale.y << ", " << c.scale.z << ")");
    MeshRenderer* box = MakeBox("Box", {0, 0, 10}, false);
    box->GetTransform().SetEulerAngles(c.euler);
    box->GetTransform().SetLocalScale(c.scale);
    run_.Step();
    ASSERT_EQ(Frame().Meshes.size(), 1u);
    const MeshDraw& d = Frame().Meshes[0];
    ASSERT_TRUE(d.Lit) << "the default material is lit";
    EXPECT_EQ(d.Mirrored, c.mirrored);
    const Matrix4x4 want = box->GetTransform().LocalToWorldMatrix().Inverse().Transpose();
    for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row) EXPECT_NEAR(d.NormalMatrix[col * 3 + row], want.At(row, col), 1e-5f);
    DestroyImmediate(&box->GetObject());
  }
}

// The light the lit shader uses: the brightest directional light, or a dim one from above.
TEST_F(FrameFixture, TheFrameCarriesTheBrightestLight) {
  run_.Step();
  ExpectNear(Frame().ToLight, Vector3{0.3f, 1, -0.4f}.Normalized(), "no light: from above");
  EXPECT_EQ(Frame().LightColor, Color(0.5f, 0.5f, 0.5f));

  auto* dim = Object::Create("Dim")->AddComponent<Light>();
  dim->Intensity = 0.2f;
  auto* sun = Object::Create("Sun")->AddComponent<Light>();
  sun->GetTransform().SetEulerAngles({90, 0, 0});  // shining straight down
  sun->LightColor = Color(1, 0.5f, 0.25f);
  sun->Intensity = 2;
  run_.Step();
  ExpectNear(Frame().ToLight, {0, 1, 0}, "towards the sun");
  EXPECT_EQ(Frame().LightColor, Color(2, 1, 0.5f, 2));
}

}  // namespace
}  // namespace engine
