/*
 * Holds a shader choice, blend mode, draw queue and four lists of named properties, and builds
 * materials by name, by copy or from JSON. Setters go through Put, which replaces or appends an
 * entry and raises the version; getters go through Find and fall back to a default chosen by the
 * property name. Choosing a shader resets blend and queue, and choosing a blend may move the
 * queue, so they must be set in the order shader, blend, queue, as FromJson does. Built-in
 * materials are made on first request, kept in a shared map and offered to the asset table through
 * a resolver.
 */
#include "engine/render/material.h"

#include <cmath>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/asset_table.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/scene/field_codec.h"

namespace engine {

// Leaves out unwritten when no name matches, so callers must check the result before using it.
bool ShaderKindFromName(std::string_view name, ShaderKind& out) {
  static const std::pair<const char*, ShaderKind> names[] = {
      {"Lit", ShaderKind::LIT}, {"Unlit", ShaderKind::UNLIT}, {"Sprite", ShaderKind::SPRITE},
      {"Particle", ShaderKind::PARTICLE}, {"UI", ShaderKind::UI}};
  for (auto& [n, k] : names)
    if (name == n) {
      out = k;
      return true;
    }
  return false;
}

Material::Material(std::string_view shader) { SetShader(shader); }

// The version is left out of the list on purpose of counting afresh: the copy starts at its
// default of 1. Texture pointers are copied, not the textures, so both materials share the same
// images.
Material::Material(const Material& other)
    : name_(other.name_),
      shader_(other.shader_),
      blend_(other.blend_),
      queue_(other.queue_),
      colors_(other.colors_),
      floats_(other.floats_),
      vectors_(other.vectors_),
      textures_(other.textures_) {}

std::shared_ptr<Material> Material::Create(std::string_view shader, std::string name) {
  auto m = std::make_shared<Material>(shader);
  m->name_ = std::move(name);
  return m;
}

std::shared_ptr<Material> Material::CopyOf(const Material& other) { return std::make_shared<Material>(other); }

const char* Material::ShaderName() const {
  switch (shader_) {
    case ShaderKind::LIT: return "Lit";
    case ShaderKind::UNLIT: return "Unlit";
    case ShaderKind::SPRITE: return "Sprite";
    case ShaderKind::PARTICLE: return "Particle";
    case ShaderKind::UI: return "UI";
  }
  return "Lit";
}

// Resets blend and queue to the shader's defaults, discarding earlier SetBlend and SetRenderQueue
// calls, while the named properties stay. "Sprite", for example, gives ALPHA and queue 3000.
void Material::SetShader(std::string_view shader) {
  ShaderKind kind;
  if (!ShaderKindFromName(shader, kind)) {
    Log::Error("Material '" + name_ + "': no shader named '" + std::string(shader) + "'; using Lit");
    kind = ShaderKind::LIT;
  }
  shader_ = kind;
  const bool opaque = kind == ShaderKind::LIT || kind == ShaderKind::UNLIT;
  blend_ = opaque ? BlendMode::OPAQUE : BlendMode::ALPHA;
  queue_ = opaque ? kQueueOpaque : kQueueTransparent;
  ++version_;
}

// Moves the queue only when it lies on the wrong side of kQueueTransparent. With ADDITIVE, 2500
// becomes 3000 but 3100 stays; with OPAQUE, 3100 becomes 2000 but 2500 stays.
void Material::SetBlend(BlendMode blend) {
  blend_ = blend;
  // Blended geometry must draw after the opaque and sorted back to front.
  if (blend != BlendMode::OPAQUE && queue_ < kQueueTransparent) queue_ = kQueueTransparent;
  if (blend == BlendMode::OPAQUE && queue_ >= kQueueTransparent) queue_ = kQueueOpaque;
  ++version_;
}

// The pointer refers into the vector, so a later Put that appends to the same list may invalidate
// it.
template <class V>
const V* Material::Find(const std::vector<Property<V>>& list, std::string_view name) {
  for (const auto& p : list)
    if (p.Name == name) return &p.Value;
  return nullptr;
}

// Replacing in place keeps each name at most once per list. The version rises even when the new
// value equals the old one.
template <class V>
void Material::Put(std::vector<Property<V>>& list, std::string_view name, V value) {
  ++version_;
  for (auto& p : list)
    if (p.Name == name) {
      p.Value = std::move(value);
      return;
    }
  list.push_back({std::string(name), std::move(value)});
}

namespace {
// These three are multiplied together in CombinedColor, so their unset value must be white, the
// factor that changes nothing.
bool IsMainColor(std::string_view n) { return n == "_BaseColor" || n == "_TintColor" || n == "_Color"; }
}  // namespace

void Material::SetColor(std::string_view name, Color value) { Put(colors_, name, value); }

// The default depends on the name alone; the current shader is not consulted.
Color Material::GetColor(std::string_view name) const {
  if (const Color* c = Find(colors_, name)) return *c;
  if (IsMainColor(name)) return Color::White();
  if (name == "_RimColor" || name == "_EmissionColor") return Color::Black();
  return Color::Clear();
}

void Material::SetFloat(std::string_view name, float value) { Put(floats_, name, value); }

float Material::GetFloat(std::string_view name) const {
  if (const float* f = Find(floats_, name)) return *f;
  if (name == "_RimPower") return 3.0f;
  return 0.0f;
}

void Material::SetVector(std::string_view name, Vector4 value) { Put(vectors_, name, value); }

Vector4 Material::GetVector(std::string_view name) const {
  if (const Vector4* v = Find(vectors_, name)) return *v;
  return {};
}

// A null texture is stored like any other value: HasProperty then reports true, while MainTexture
// passes over it.
void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
  Put(textures_, name, std::move(texture));
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
  if (const auto* t = Find(textures_, name)) return *t;
  return nullptr;
}

bool Material::HasProperty(std::string_view name) const {
  return Find(colors_, name) || Find(floats_, name) || Find(vectors_, name) || Find(textures_, name);
}

Color Material::CombinedColor() const {
  return GetColor("_BaseColor") * GetColor("_TintColor") * GetColor("_Color");
}

// Checks both the entry and the pointer in it, so a null "_MainTex" still lets "_BaseMap" be used.
// The result is a borrowed pointer; the material keeps its share of the ownership.
const Texture* Material::MainTexture() const {
  if (const auto* t = Find(textures_, "_MainTex"); t && *t) return t->get();
  if (const auto* t = Find(textures_, "_BaseMap"); t && *t) return t->get();
  return nullptr;
}

namespace {

// A soft round spot: opaque white in the middle, fading to transparent at the rim.
std::shared_ptr<Texture> MakeSoftParticleTexture() {
  constexpr int n = 64;
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Maps pixel centres to -1..1: column 0 lands on -0.984 and column 63 on 0.984, which keeps
      // the spot symmetric.
      float dx = (float(x) + 0.5f) / n * 2 - 1, dy = (float(y) + 0.5f) / n * 2 - 1;
      float r = std::sqrt(dx * dx + dy * dy);
      // Corner pixels lie more than 1 from the middle and would go negative without the clamp.
      float a = Mathf::Clamp01(1.0f - r);
      // Smoothstep flattens the slope at the middle and the rim: 0.25 becomes 0.156, while 0.5
      // stays 0.5.
      a = a * a * (3 - 2 * a);
      uint8_t* p = &px[(size_t(y) * n + size_t(x)) * 4];
      // Transparent pixels are white too, so filtering does not bleed a dark fringe into the edge.
      p[0] = p[1] = p[2] = 255;
      p[3] = uint8_t(std::lround(a * 255));
    }
  auto t = Texture::Create(n, n, px.data(), TextureOptions{.Linear = true, .Repeat = false, .Mipmaps = true});
  t->SetName("Default-Particle");
  return t;
}

}  // namespace

// Every request for a name returns the same instance, so changing it affects all its users; take a
// CopyOf for private changes. The lock keeps two threads from making the same material twice.
// Unknown names give null and are not remembered.
std::shared_ptr<Material> Material::Builtin(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<Material>, std::less<>> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(name); it != made.end()) return it->second;
  std::shared_ptr<Material> m;
  if (name == "Default-Material") {
    m = Create("Lit", "Default-Material");
  } else if (name == "Default-Unlit") {
    m = Create("Unlit", "Default-Unlit");
  } else if (name == "Sprites-Default") {
    m = Create("Sprite", "Sprites-Default");
  } else if (name == "Default-Particle") {
    m = Create("Particle", "Default-Particle");
    static const std::shared_ptr<Texture> soft = MakeSoftParticleTexture();
    m->SetTexture("_MainTex", soft);
  } else if (name == "Default-Trail") {
    m = Create("Particle", "Default-Trail");
  }
  if (m) made.emplace(std::string(name), m);
  return m;
}

namespace {
// Runs during static initialisation to hook the built-ins into asset lookup. The type test is
// essential because the result is a void pointer: a Material must not be handed to a request for
// another type.
[[maybe_unused]] const int builtin_material_resolver = AssetTable::AddResolver(
    [](std::type_index type, std::string_view name) -> std::shared_ptr<void> {
      if (type != std::type_index(typeid(Material))) return nullptr;
      return Material::Builtin(name);
    });
}  // namespace

Result<std::shared_ptr<Material>> Material::FromJson(std::string_view json, std::string name,
                                                     const TextureResolver& textures) {
  using R = Result<std::shared_ptr<Material>>;
  auto fail = [&](const std::string& why) { return R::Failure("material '" + name + "': " + why); };
  // Parsing with exceptions off yields a discarded value for malformed text, which the next test
  // turns into a failure.
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  std::string shader = "Lit";
  if (auto it = doc.find("shader"); it != doc.end()) {
    if (!it->is_string()) return fail("\"shader\" is not a text");
    shader = it->get<std::string>();
  }
  ShaderKind kind;
  // Checked here because Create would only log an unknown shader and carry on with Lit.
  if (!ShaderKindFromName(shader, kind)) return fail("no shader named '" + shader + "'");
  auto m = Create(shader, name);
  if (auto it = doc.find("blend"); it != doc.end()) {
    // A blend that is not a text becomes an empty string, matches no mode and ends in the same
    // failure.
    std::string b = it->is_string() ? it->get<std::string>() : "";
    if (b == "opaque") m->SetBlend(BlendMode::OPAQUE);
    else if (b == "alpha") m->SetBlend(BlendMode::ALPHA);
    else if (b == "additive") m->SetBlend(BlendMode::ADDITIVE);
    else return fail("\"blend\" is not opaque, alpha or additive");
  }
  if (auto it = doc.find("queue"); it != doc.end()) {
    if (!it->is_number_integer()) return fail("\"queue\" is not an integer");
    // Applied after the blend, which could otherwise move it: "alpha" with queue 2500 ends at
    // 2500, not 3000.
    m->SetRenderQueue(it->get<int>());
  }
  // A missing section gives null and is skipped, since each one is optional.
  auto section = [&](const char* key) -> const nlohmann::json* {
    auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
  };
  if (const auto* s = section("colors")) {
    if (!s->is_object()) return fail("\"colors\" is not an object");
    for (auto& [k, v] : s->items()) {
      Color c;
      if (v.is_string()) {
        if (!detail::ParseHexColor(v.get<std::string>(), c)) return fail("colour \"" + k + "\" is not #RRGGBB[AA]");
      } else {
        float f[4] = {0, 0, 0, 1};
        size_t n = 0;
        if (!detail::ReadFloats(v, f, 3, 4, &n)) return fail("colour \"" + k + "\" is not [r, g, b, a]");
        c = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
      }
      m->SetColor(k, c);
    }
  }
  if (const auto* s = section("floats")) {
    if (!s->is_object()) return fail("\"floats\" is not an object");
    for (auto& [k, v] : s->items()) {
      if (!v.is_number()) return fail("float \"" + k + "\" is not a number");
      m->SetFloat(k, v.get<float>());
    }
  }
  if (const auto* s = section("vectors")) {
    if (!s->is_object()) return fail("\"vectors\" is not an object");
    for (auto& [k, v] : s->items()) {
      // Two to four numbers are accepted, with zeros for those left out: [1, 2] becomes (1, 2, 0,
      // 0).
      float f[4] = {0, 0, 0, 0};
      size_t n = 0;
      if (!detail::ReadFloats(v, f, 2, 4, &n)) return fail("vector \"" + k + "\" is not [x, y, z, w]");
      m->SetVector(k, {f[0], f[1], f[2], f[3]});
    }
  }
  if (const auto* s = section("textures")) {
    if (!s->is_object()) return fail("\"textures\" is not an object");
    for (auto& [k, v] : s->items()) {
      if (!v.is_string()) return fail("texture \"" + k + "\" is not a name");
      std::string tex_name = v.get<std::string>();
      // The resolver is tested first because calling an empty std::function throws.
      std::shared_ptr<Texture> t = textures ? textures(tex_name) : nullptr;
      if (!t) t = AssetTable::Find<Texture>(tex_name);
      if (!t) return fail("texture \"" + tex_name + "\" not found");
      m->SetTexture(k, std::move(t));
    }
  }
  return m;
}

}  // namespace engine
