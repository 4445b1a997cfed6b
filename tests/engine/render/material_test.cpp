/*
 * Checks materials three ways: through named properties set and read back in code, through JSON
 * documents, and through mesh renderers that share or copy them. The property tests work on a bare
 * Material, while the renderer test keeps a HeadlessRunner alive because it creates scene objects.
 * Expected failures are read from an error result or from a LogCapture, which has to exist before
 * the call that logs.
 */
#include <gtest/gtest.h>

#include "engine/app/headless_runner.h"
#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

TEST(Material, PropertiesReadBackWhatWasSet) {
  auto m = Material::Create("Lit", "Obstacle");
  auto tex = Texture::Create(2, 2, nullptr);
  m->SetColor("_TintColor", Color(0.1f, 0.2f, 0.3f, 0.4f));
  m->SetFloat("_RimPower", 5);
  m->SetFloat("_StartTime", 12.5f);
  m->SetVector("_SpeedAxisProjection", {0, 1, 0, 0});
  m->SetTexture("_MainTex", tex);
  EXPECT_EQ(m->GetColor("_TintColor"), Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(m->GetFloat("_RimPower"), 5);
  EXPECT_EQ(m->GetFloat("_StartTime"), 12.5f);
  EXPECT_EQ(m->GetVector("_SpeedAxisProjection"), Vector4(0, 1, 0, 0));
  EXPECT_EQ(m->GetTexture("_MainTex"), tex);
  // MainTexture gives the raw pointer of whatever is stored under "_MainTex", so setting that
  // property by name is enough.
  EXPECT_EQ(m->MainTexture(), tex.get());
  EXPECT_TRUE(m->HasProperty("_StartTime"));
  // Setting again replaces.
  m->SetColor("_TintColor", Color::Red());
  EXPECT_EQ(m->GetColor("_TintColor"), Color::Red());
}

// The value of an unset property depends on its name: the three main colours read white, the rim
// colour black and an unknown colour clear. Reading must not create an entry, so HasProperty stays
// false after the read.
TEST(Material, UnsetPropertiesReadAsTheShadersDefaults) {
  const struct {
    const char* name;
    Color expected;
  } colors[] = {{"_BaseColor", Color::White()}, {"_TintColor", Color::White()}, {"_Color", Color::White()},
                {"_RimColor", Color::Black()}, {"_Whatever", Color::Clear()}};
  Material m("Lit");
  for (const auto& c : colors) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.GetColor(c.name), c.expected);
    EXPECT_FALSE(m.HasProperty(c.name));
  }
  EXPECT_EQ(m.GetFloat("_RimPower"), 3);
  EXPECT_EQ(m.GetFloat("_Unknown"), 0);
  EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
}

TEST(Material, DrawnColourIsTheProductOfTheMainColours) {
  Material m("Lit");
  m.SetColor("_BaseColor", Color(0.5f, 1, 1, 1));
  m.SetColor("_TintColor", Color(1, 0.5f, 1, 1));
  m.SetColor("_Color", Color(1, 1, 0.5f, 0.5f));
  // The product is taken channel by channel: red is 0.5 * 1 * 1 and alpha is 1 * 1 * 0.5, so each
  // channel ends at 0.5. White as the default for these three colours leaves the product unchanged
  // when one is unset.
  EXPECT_EQ(m.CombinedColor(), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Material, CopiesAreIndependent) {
  auto a = Material::Create("Unlit", "A");
  a->SetColor("_Color", Color::Red());
  auto b = Material::CopyOf(*a);
  b->SetColor("_Color", Color::Blue());
  b->SetFloat("_New", 1);
  EXPECT_EQ(a->GetColor("_Color"), Color::Red());
  EXPECT_FALSE(a->HasProperty("_New"));
  // The copy takes the shader along with the properties.
  EXPECT_EQ(b->Shader(), ShaderKind::UNLIT);
}

TEST(Material, ShadersChooseBlendingAndQueue) {
  const struct {
    const char* shader;
    BlendMode blend;
    int queue;
  } cases[] = {{"Lit", BlendMode::OPAQUE, kQueueOpaque}, {"Unlit", BlendMode::OPAQUE, kQueueOpaque},
               {"Sprite", BlendMode::ALPHA, kQueueTransparent}, {"Particle", BlendMode::ALPHA, kQueueTransparent},
               {"UI", BlendMode::ALPHA, kQueueTransparent}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shader);
    Material m(c.shader);
    EXPECT_EQ(m.Blend(), c.blend);
    EXPECT_EQ(m.RenderQueue(), c.queue);
  }
  // The capture starts before the material is built because the unknown shader is reported from
  // the constructor. The material then falls back to Lit.
  LogCapture log;
  Material unknown("Toon");
  EXPECT_EQ(unknown.Shader(), ShaderKind::LIT);
  EXPECT_TRUE(log.ContainsSubstring("no shader named 'Toon'"));
  // Blending an opaque material moves it to the transparent queue.
  Material glass("Lit");
  glass.SetBlend(BlendMode::ALPHA);
  EXPECT_EQ(glass.RenderQueue(), kQueueTransparent);
}

TEST(Material, BuiltinsAreAssets) {
  for (const char* name : {"Default-Material", "Default-Unlit", "Sprites-Default", "Default-Particle", "Default-Trail"}) {
    SCOPED_TRACE(name);
    auto m = AssetTable::Find<Material>(name);
    // Stops the test on a missing asset, since the next line dereferences it.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name(), name);
  }
  EXPECT_NE(AssetTable::Find<Material>("Default-Particle")->MainTexture(), nullptr) << "the soft particle";
}

TEST(MaterialJson, ReadsTheDocumentedForm) {
  auto tex = Texture::Create(1, 1, nullptr);
  // The last argument turns a texture name into a texture while the document is read. Here it
  // knows only "Spark", and returns null for other names.
  auto r = Material::FromJson(R"({"shader": "Particle", "blend": "additive", "queue": 3100,
      "colors": {"_TintColor": [1, 0.5, 0.25, 0.5], "_BaseColor": "#00AABB"},
      "floats": {"_RimPower": 2}, "vectors": {"_Offset": [1, 2, 3, 4]},
      "textures": {"_MainTex": "Spark"}})",
                              "Spark", [&](std::string_view n) { return n == "Spark" ? tex : nullptr; });
  ASSERT_TRUE(r.Ok()) << r.Error();
  const Material& m = *r.Value();
  EXPECT_EQ(m.Shader(), ShaderKind::PARTICLE);
  EXPECT_EQ(m.Blend(), BlendMode::ADDITIVE);
  // The document's own queue number is kept, although it also names a blend mode.
  EXPECT_EQ(m.RenderQueue(), 3100);
  EXPECT_EQ(m.GetColor("_TintColor"), Color(1, 0.5f, 0.25f, 0.5f));
  // In the hex form each pair of digits is one channel over 255: AA is 170 and BB is 187. With no
  // fourth pair, alpha is 1.
  EXPECT_EQ(m.GetColor("_BaseColor"), Color(0, 170 / 255.0f, 187 / 255.0f, 1));
  EXPECT_EQ(m.GetFloat("_RimPower"), 2);
  EXPECT_EQ(m.GetVector("_Offset"), Vector4(1, 2, 3, 4));
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
}

TEST(MaterialJson, RejectsBadDocuments) {
  // Each document has one fault, paired with a part of the message that must name it. The texture
  // case passes no lookup, so its name can't be resolved.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "not a JSON object"},
      {R"({"shader": "Toon"})", "no shader named 'Toon'"},
      {R"({"blend": "multiply"})", "\"blend\" is not opaque"},
      {R"({"colors": {"_Color": [1]}})", "colour \"_Color\""},
      {R"({"colors": {"_Color": "#GG0000"}})", "colour \"_Color\""},
      {R"({"floats": {"_X": "big"}})", "float \"_X\""},
      {R"({"textures": {"_MainTex": "Missing"}})", "texture \"Missing\" not found"},
  };
  for (const auto& [doc, why] : cases) {
    SCOPED_TRACE(doc);
    auto r = Material::FromJson(doc, "Bad");
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.Error().find(why), std::string::npos) << r.Error();
  }
}

// Renderers share a material until one asks for its own copy; a swap shares again.
TEST(RendererMaterial, OwnCopyAndSwap) {
  HeadlessRunner run;
  auto shared = Material::Create("Lit", "Obstacles");
  auto* a = Object::Create("A")->AddComponent<MeshRenderer>();
  auto* b = Object::Create("B")->AddComponent<MeshRenderer>();
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);
  // Asking for the material makes the renderer's own copy, so the colour set next must not reach
  // the shared one or b.
  Material* own = a->GetMaterial();
  own->SetColor("_TintColor", Color::Red());
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->Name(), "Obstacles (Instance)");
  EXPECT_EQ(a->GetMaterial(), own) << "the copy is made once";
  EXPECT_EQ(shared->GetColor("_TintColor"), Color::White()) << "the shared one is untouched";
  EXPECT_EQ(b->GetSharedMaterial(), shared);

  auto fever = Material::Create("Lit", "Fever");
  a->SetMaterial(fever);
  EXPECT_EQ(a->GetSharedMaterial(), fever);
  EXPECT_NE(a->GetMaterial(), fever.get()) << "after a swap, asking for its own copies the new one";

  // A renderer with no material copies the default one.
  auto* c = Object::Create("C")->AddComponent<MeshRenderer>();
  // Drawing alone uses the default asset itself, with no copy. This is checked before GetMaterial,
  // which gives the renderer its own.
  EXPECT_EQ(&c->DrawMaterial(), AssetTable::Find<Material>("Default-Material").get());
  EXPECT_EQ(c->GetMaterial()->Shader(), ShaderKind::LIT);
}

}  // namespace
}  // namespace engine
