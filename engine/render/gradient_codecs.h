// Field codecs for Gradient, Curve, FloatRange and ColorRange (see gradient.h). Include in the
// .cpp files that register components holding them.
#pragma once

#include <algorithm>

#include "engine/render/gradient.h"
#include "engine/scene/field_codec.h"

namespace engine {

namespace detail {
// ColorRange uses this to tell one colour from a pair, so Load tries it on the whole value before
// looking at the elements.
[[nodiscard]] bool ReadColorValue(const nlohmann::json& j, Color& out);
}

template <>
struct FieldCodec<Gradient> {
  // Starting from an empty array makes a gradient without keys save as [], which Load accepts,
  // where a null would be refused.
  static void Save(const Gradient& v, nlohmann::json& j, SaveContext&) {
    j = nlohmann::json::array();
    for (const GradientKey& k : v.Keys) j.push_back({k.Time, k.Color.r, k.Color.g, k.Color.b, k.Color.a});
  }
  // Keys are gathered in a local gradient and moved into v only at the end, so an error in a later
  // key leaves v as it was.
  static void Load(Gradient& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected [[time, r, g, b, a], ...]");
    Gradient g;
    for (const auto& key : j) {
      if (!key.is_array() || key.empty() || !key[0].is_number()) return ctx.Error("expected [time, r, g, b, a]");
      GradientKey k;
      k.Time = key[0].get<float>();
      // A key of exactly two elements with a text second, such as [0.5, "#FF0000"], is a hex
      // colour; every other shape is read as numbers after the time.
      if (key.size() == 2 && key[1].is_string()) {
        if (!detail::ParseHexColor(key[1].get<std::string>(), k.Color)) return ctx.Error("expected a colour like \"#RRGGBB\"");
      } else {
        float f[4] = {0, 0, 0, 1};
        size_t n = 0;
        nlohmann::json rest(key.begin() + 1, key.end());
        if (!detail::ReadFloats(rest, f, 3, 4, &n)) return ctx.Error("expected [time, r, g, b, a]");
        // Three channels mean an opaque colour: [0, 1, 0, 0] is opaque red at time 0.
        k.Color = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
      }
      g.Keys.push_back(k);
    }
    // Keys may be listed in any time order. The stable sort keeps keys of equal time in their
    // listed order, so two keys at 0.5 can form a hard step.
    std::stable_sort(g.Keys.begin(), g.Keys.end(), [](const GradientKey& a, const GradientKey& b) { return a.Time < b.Time; });
    v = std::move(g);
  }
  static void Copy(const Gradient& s, Gradient& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<Curve> {
  static void Save(const Curve& v, nlohmann::json& j, SaveContext&) {
    j = nlohmann::json::array();
    for (const CurveKey& k : v.Keys) j.push_back({k.Time, k.Value});
  }
  // As with Gradient, v changes only once every key has been read.
  static void Load(Curve& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected [[time, value], ...]");
    Curve c;
    for (const auto& key : j) {
      float f[2];
      if (!detail::ReadFloats(key, f, 2, 2, nullptr)) return ctx.Error("expected [time, value]");
      c.Keys.push_back({f[0], f[1]});
    }
    std::stable_sort(c.Keys.begin(), c.Keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.Time < b.Time; });
    v = std::move(c);
  }
  static void Copy(const Curve& s, Curve& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<FloatRange> {
  static void Save(const FloatRange& v, nlohmann::json& j, SaveContext&) {
    // Equal ends collapse to one number, so 2..2 saves as 2 and 1..3 as [1, 3]; Load takes both
    // forms.
    if (v.Min == v.Max) j = v.Min; else j = {v.Min, v.Max};
  }
  static void Load(FloatRange& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_number()) {
      v = FloatRange(j.get<float>());
      return;
    }
    float f[2];
    if (!detail::ReadFloats(j, f, 2, 2, nullptr)) return ctx.Error("expected a number or [min, max]");
    v = FloatRange(f[0], f[1]);
  }
  static void Copy(const FloatRange& s, FloatRange& d, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<ColorRange> {
  static void Save(const ColorRange& v, nlohmann::json& j, SaveContext& ctx) {
    nlohmann::json a, b;
    FieldCodec<Color>::Save(v.Min, a, ctx);
    FieldCodec<Color>::Save(v.Max, b, ctx);
    if (v.Min == v.Max) j = a; else j = {a, b};
  }
  static void Load(ColorRange& v, const nlohmann::json& j, LoadContext& ctx) {
    Color a, b;
    // The single colour fills both ends, mirroring the short form Save writes when they are equal.
    if (detail::ReadColorValue(j, a)) {
      v = ColorRange(a);
      return;
    }
    if (j.is_array() && j.size() == 2 && detail::ReadColorValue(j[0], a) && detail::ReadColorValue(j[1], b)) {
      v = ColorRange(a, b);
      return;
    }
    ctx.Error("expected a colour or [colour, colour]");
  }
  static void Copy(const ColorRange& s, ColorRange& d, CopyContext&) { d = s; }
};

}  // namespace engine
