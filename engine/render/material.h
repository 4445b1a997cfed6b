// Materials: a shader from the engine's small set and named properties.
//
//   auto road = Material::Create("Lit", "Road");
//   road->SetColor("_BaseColor", Color::FromBytes(0x30, 0x30, 0x38));
//   auto tinted = Material::CopyOf(*road);          // a separate copy
//   tinted->SetColor("_TintColor", Color::Red());
//   Color c = road->GetColor("_BaseColor");
//   Result<std::shared_ptr<Material>> m = Material::FromJson(bytes, "Obstacle");   // bundles
//
// Shaders ("Lit", "Unlit", "Sprite", "Particle", "UI"), their properties and defaults:
//   every shader  colours "_BaseColor", "_TintColor", "_Color" (white; the drawn colour is their
//                 product, so game code may set whichever name its content uses); textures
//                 "_MainTex" or "_BaseMap" (white; the first one set is used)
//   "Lit"         diffuse from the scene's directional light plus the ambient colour, fog;
//                 "_RimColor" (black: no rim) and "_RimPower" (3) for a rim light; "_EmissionColor"
//                 (black) added unlit
//   "Unlit"       the colour and texture as they are, fog
//   "Sprite"      vertex colour times texture, alpha-blended, no fog
//   "Particle"    vertex colour times texture, alpha-blended (or additive with "_Additive" 1), fog
//   "UI"          vertex colour times texture, alpha-blended, screen space
// Any other property may be set and read back (it is kept but not drawn). A property that was
// never set reads as its shader's default, or as zero (transparent black for colours) when the
// shader has none.
//
// Materials are assets: template fields name them through the AssetTable. Built-in materials:
// "Default-Material" (Lit, white), "Default-Unlit", "Sprites-Default", "Default-Particle" (a soft
// round particle texture) and "Default-Trail".
//
// The JSON form:
//   { "shader": "Lit", "queue": 2000, "blend": "opaque" | "alpha" | "additive",
//     "colors": { "_BaseColor": [r, g, b, a] or "#RRGGBB[AA]" }, "floats": { "_RimPower": 2 },
//     "vectors": { "_Offset": [x, y, z, w] }, "textures": { "_MainTex": "Road" } }
// Texture names are looked up in the resolver given to FromJson, then in the AssetTable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

class Texture;

enum class ShaderKind { LIT, UNLIT, SPRITE, PARTICLE, UI };
enum class BlendMode { OPAQUE, ALPHA, ADDITIVE };

// Render queues: opaque geometry draws first (front to back), then transparent (back to front).
inline constexpr int kQueueOpaque = 2000;
inline constexpr int kQueueTransparent = 3000;

class Material {
 public:
  explicit Material(std::string_view shader = "Lit");
  Material(const Material& other);  // a copy with its own properties (the version restarts)
  Material& operator=(const Material&) = delete;

  // A material on the named shader; an unknown shader is logged and "Lit" is used.
  static std::shared_ptr<Material> Create(std::string_view shader, std::string name = "");
  static std::shared_ptr<Material> CopyOf(const Material& other);
  // The built-in material of that name (see above), or null.
  static std::shared_ptr<Material> Builtin(std::string_view name);
  using TextureResolver = std::function<std::shared_ptr<Texture>(std::string_view name)>;
  static Result<std::shared_ptr<Material>> FromJson(std::string_view json, std::string name,
                                                    const TextureResolver& textures = nullptr);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  ShaderKind Shader() const { return shader_; }
  const char* ShaderName() const;
  void SetShader(std::string_view shader);

  // Opaque by default for Lit and Unlit, alpha-blended for the others.
  BlendMode Blend() const { return blend_; }
  void SetBlend(BlendMode blend);
  int RenderQueue() const { return queue_; }
  void SetRenderQueue(int queue) { queue_ = queue; ++version_; }

  void SetColor(std::string_view name, Color value);
  Color GetColor(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetVector(std::string_view name, Vector4 value);
  Vector4 GetVector(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  // True when the property was set on this material (or copied from one where it was).
  bool HasProperty(std::string_view name) const;

  // "_Color", the main colour of the usual content.
  Color MainColor() const { return GetColor("_Color"); }
  void SetMainColor(Color c) { SetColor("_Color", c); }
  // The colour the shaders draw with: _BaseColor x _TintColor x _Color.
  Color CombinedColor() const;
  // The texture the shaders sample: "_MainTex" or else "_BaseMap"; null for plain white.
  const Texture* MainTexture() const;

  // Grows with every change (the renderer caches per-material state by it).
  uint64_t Version() const { return version_; }

 private:
  template <class V>
  struct Property {
    std::string Name{};
    V Value{};
  };
  template <class V>
  static const V* Find(const std::vector<Property<V>>& list, std::string_view name);
  template <class V>
  void Put(std::vector<Property<V>>& list, std::string_view name, V value);

  std::string name_;
  ShaderKind shader_ = ShaderKind::LIT;
  BlendMode blend_ = BlendMode::OPAQUE;
  int queue_ = kQueueOpaque;
  std::vector<Property<Color>> colors_;
  std::vector<Property<float>> floats_;
  std::vector<Property<Vector4>> vectors_;
  std::vector<Property<std::shared_ptr<Texture>>> textures_;
  uint64_t version_ = 1;
};

// The shader kind for a name ("Lit", "Unlit", "Sprite", "Particle", "UI"; case-sensitive); false
// when unknown.
[[nodiscard]] bool ShaderKindFromName(std::string_view name, ShaderKind& out);

}  // namespace engine
