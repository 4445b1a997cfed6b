/*
 * Checks that renderer components can be written as template documents, built into objects and
 * written out again without loss. The path is Template::Parse, then Instantiate, then GetComponent
 * to read the fields, and ObjectToJson for the way back. Documents refer to assets by name, so
 * these must be in the AssetTable before parsing. A bad value makes the parse fail with a message,
 * before there is an object.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/asset_table.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/volume.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace engine {
namespace {

// Renderer components in a template document name their assets and hold their own values.
TEST(RenderTemplates, ComponentsLoadFromDocuments) {
  HeadlessRunner run;
  auto sprite = std::make_shared<Sprite>(Sprite::FromTexture(Texture::Create(4, 4, nullptr)));
  sprite->Name = "Crack";
  // Registered before the parse, which looks up names and fails on one it can't find.
  AssetTable::Add<Sprite>("Crack", sprite);
  auto profile = std::make_shared<VolumeProfile>();
  profile->Add<Vignette>()->Intensity = 0.3f;
  AssetTable::Add<VolumeProfile>("Fever", profile);
  // Field names in the document are not always the member names: "Mesh" fills MeshAsset, "Time" of
  // the trail fills TrailTime and "SimulationSpace" fills Space. Enums are written as numbers,
  // ranges as one number or a pair, and colours as arrays or hex text.
  auto t = Template::Parse(R"({
    "name": "Effects",
    "components": [
      {"type": "MeshRenderer", "fields": {"Mesh": "Capsule", "Material": "Default-Unlit", "CastShadow": true}},
      {"type": "ParticleSystem", "fields": {"Duration": 1.5, "Looping": false, "RateOverTime": 0,
        "Bursts": [{"Time": 0.1, "MinCount": 4, "MaxCount": 8}], "StartSpeed": [1, 3], "StartSize": 0.5,
        "StartColor": [[1, 0, 0, 1], [0, 0, 1, 1]], "ColorOverLifetime": [[0, 1, 1, 1, 1], [1, "#FFFFFF00"]],
        "SizeOverLifetime": [[0, 1], [1, 0]], "SimulationSpace": 1, "Shape": 1}},
      {"type": "TrailRenderer", "fields": {"Time": 0.4, "StartWidth": 0.2, "EndColor": "#FF000000"}},
      {"type": "SpriteRenderer", "fields": {"Sprite": "Crack", "Color": [1, 1, 1, 0.5], "SortingOrder": 3}},
      {"type": "Volume", "fields": {"Profile": "Fever", "Priority": 2}},
      {"type": "Camera", "fields": {"FieldOfView": 45, "BackgroundColor": "#102030"}}
    ]})",
                           "Effects.json");
  ASSERT_TRUE(t.Ok()) << t.Error();
  Object* o = Instantiate(t.Value());
  auto* mr = o->GetComponent<MeshRenderer>();
  EXPECT_EQ(mr->MeshAsset, AssetTable::Find<Mesh>("Capsule"));
  EXPECT_EQ(mr->GetSharedMaterial(), AssetTable::Find<Material>("Default-Unlit"));
  EXPECT_TRUE(mr->CastShadow);
  auto* ps = o->GetComponent<ParticleSystem>();
  EXPECT_EQ(ps->Duration, 1.5f);
  EXPECT_FALSE(ps->Looping);
  ASSERT_EQ(ps->Bursts.size(), 1u);
  EXPECT_EQ(ps->Bursts[0].MaxCount, 8);
  EXPECT_EQ(ps->StartSpeed, FloatRange(1, 3));
  // A single number stands for a range with that one value.
  EXPECT_EQ(ps->StartSize, FloatRange(0.5f));
  EXPECT_EQ(ps->StartColor, ColorRange(Color(1, 0, 0, 1), Color(0, 0, 1, 1)));
  // The last key is "#FFFFFF00", whose fourth pair of digits is alpha, so the colour ends as white
  // with alpha 0.
  EXPECT_EQ(ps->ColorOverLifetime.Evaluate(1), Color(1, 1, 1, 0));
  // The curve falls in a straight line from 1 at time 0 to 0 at time 1, so at 0.25 it is 1 - 0.25
  // = 0.75.
  EXPECT_FLOAT_EQ(ps->SizeOverLifetime.Evaluate(0.25f), 0.75f);
  // Written as 1 in the document, as is the sphere shape below.
  EXPECT_EQ(ps->Space, SimulationSpace::WORLD);
  EXPECT_EQ(ps->Shape, ParticleShape::SPHERE);
  auto* trail = o->GetComponent<TrailRenderer>();
  EXPECT_EQ(trail->TrailTime, 0.4f);
  EXPECT_EQ(trail->EndColor, Color(1, 0, 0, 0));
  auto* sr = o->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sr->SpriteAsset, sprite);
  EXPECT_EQ(sr->SpriteColor.a, 0.5f);
  EXPECT_EQ(sr->SortingOrder, 3);
  EXPECT_EQ(o->GetComponent<Volume>()->Profile, profile);
  auto* cam = o->GetComponent<Camera>();
  EXPECT_EQ(cam->FieldOfView, 45);
  EXPECT_EQ(cam->BackgroundColor, Color::FromBytes(0x10, 0x20, 0x30));

  // And they come back out the same.
  auto again = Template::Parse(ObjectToJson(*o), "Again.json");
  ASSERT_TRUE(again.Ok()) << again.Error();
  Object* o2 = Instantiate(again.Value());
  EXPECT_EQ(o2->GetComponent<ParticleSystem>()->Bursts, ps->Bursts);
  EXPECT_EQ(o2->GetComponent<ParticleSystem>()->ColorOverLifetime, ps->ColorOverLifetime);
  EXPECT_EQ(o2->GetComponent<MeshRenderer>()->MeshAsset, mr->MeshAsset);
  // The table is reached through static calls and outlives the objects here, so the test takes its
  // own entries out again.
  AssetTable::Remove<Sprite>("Crack");
  AssetTable::Remove<VolumeProfile>("Fever");
}

TEST(RenderTemplates, BadValuesAreErrorsNamingTheField) {
  HeadlessRunner run;
  // Each entry is a single component with one bad field, and is wrapped in a small template below.
  // The expected text says which form or asset was wanted.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type": "MeshRenderer", "fields": {"Mesh": "Dodecahedron"}})", "asset \"Dodecahedron\" not found"},
      {R"({"type": "ParticleSystem", "fields": {"Bursts": [{"Time": "soon"}]}})", "a burst's values must be numbers"},
      {R"({"type": "ParticleSystem", "fields": {"StartSpeed": [1, 2, 3]}})", "expected a number or [min, max]"},
      {R"({"type": "TrailRenderer", "fields": {"ColorGradient": [[0]]}})", "expected [time, r, g, b, a]"},
  };
  for (const auto& [component, why] : cases) {
    SCOPED_TRACE(component);
    auto t = Template::Parse(std::string(R"({"name": "X", "components": [)") + component + "]}", "X.json");
    ASSERT_FALSE(t.Ok());
    EXPECT_NE(t.Error().find(why), std::string::npos) << t.Error();
  }
}

}  // namespace
}  // namespace engine
