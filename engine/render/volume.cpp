/*
 * Reads effect profiles from JSON and reduces the enabled volumes to one set of settings for the
 * final pass. Enabling a Volume puts it in the RenderWorld list and disabling takes it out.
 * GatherPostEffects walks that list and picks a winner for vignette and lens separately, so the
 * two may come from different volumes. Numeric limits are applied while gathering, not while
 * parsing.
 */
#include "engine/render/volume.h"

#include <algorithm>

#include "engine/render/gradient_codecs.h"
#include "engine/render/render_world.h"
#include "engine/scene/object.h"

namespace engine {

BRANNOC_REGISTER_COMPONENT(Volume) {
  r.Field("Profile", &Volume::Profile);
  r.Field("Weight", &Volume::Weight);
  r.Field("Priority", &Volume::Priority);
}

void Volume::OnEnable() { RenderWorld::Get().Volumes.Add(this); }
void Volume::OnDisable() { RenderWorld::Get().Volumes.Remove(this); }

// Compares the text of EffectName, where the template overload goes by C++ type. When nothing
// matches, out is set to null, so no old pointer stays in it.
bool VolumeProfile::TryGet(const char* effect_name, VolumeEffect*& out) const {
  for (const auto& c : Components)
    if (std::string_view(c->EffectName()) == effect_name) {
      out = c.get();
      return true;
    }
  out = nullptr;
  return false;
}

Result<std::shared_ptr<VolumeProfile>> VolumeProfile::FromJson(std::string_view json, std::string name) {
  using R = Result<std::shared_ptr<VolumeProfile>>;
  auto fail = [&](const std::string& why) { return R::Failure("volume profile '" + name + "': " + why); };
  // The false turns parse exceptions off: malformed text comes back as a discarded value and ends
  // as a Result failure.
  nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  auto profile = std::make_shared<VolumeProfile>();
  // A missing key counts as success and leaves the effect's default in place; only a value of the
  // wrong type fails.
  auto number = [](const nlohmann::json& o, const char* key, float& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_number()) return false;
    out = it->get<float>();
    return true;
  };
  auto flag = [](const nlohmann::json& o, const char* key, bool& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  auto vec2 = [](const nlohmann::json& o, const char* key, Vector2& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    float f[2];
    if (!detail::ReadFloats(*it, f, 2, 2, nullptr)) return false;
    out = {f[0], f[1]};
    return true;
  };
  for (auto& [key, value] : doc.items()) {
    if (!value.is_object()) return fail("\"" + key + "\" is not an object");
    if (key == "Vignette") {
      auto* v = profile->Add<Vignette>();
      bool ok = flag(value, "Active", v->Active) && number(value, "Intensity", v->Intensity) &&
                number(value, "Smoothness", v->Smoothness) && vec2(value, "Center", v->Center) &&
                flag(value, "Rounded", v->Rounded);
      if (auto it = value.find("Color"); ok && it != value.end()) ok = detail::ReadColorValue(*it, v->VignetteColor);
      if (!ok) return fail("bad Vignette values");
    } else if (key == "LensDistortion") {
      auto* l = profile->Add<LensDistortion>();
      if (!(flag(value, "Active", l->Active) && number(value, "Intensity", l->Intensity) &&
            number(value, "Scale", l->Scale) && vec2(value, "Center", l->Center)))
        return fail("bad LensDistortion values");
    } else {
      return fail("unknown effect \"" + key + "\"");
    }
  }
  return profile;
}

PostEffects GatherPostEffects() {
  PostEffects fx;
  const Volume* vignette_from = nullptr;
  const Volume* lens_from = nullptr;
  for (const Volume* v : RenderWorld::Get().Volumes.Items()) {
    // Skipped before priorities are compared, so a volume at weight 0 can't keep a lower one from
    // winning.
    if (!v->Profile || v->Weight <= 0) continue;
    const float w = std::min(v->Weight, 1.0f);
    // With >= a tie goes to the volume later in the list: priorities 0, 5, 5 end with the third.
    if (const Vignette* e = v->Profile->TryGet<Vignette>(); e && e->Active && e->Intensity > 0 &&
                                                            (!vignette_from || v->Priority >= vignette_from->Priority)) {
      vignette_from = v;
      fx.Vignette = true;
      fx.VignetteColor = e->VignetteColor;
      // Weight scales the winner's intensity; volumes are not mixed. Intensity 0.5 at weight 0.5
      // gives 0.25.
      fx.VignetteIntensity = Mathf::Clamp01(e->Intensity) * w;
      fx.VignetteSmoothness = Mathf::Clamp(e->Smoothness, 0.01f, 1.0f);
      fx.VignetteCenter = e->Center;
      fx.VignetteRounded = e->Rounded;
    }
    // Negative intensity is a valid distortion, so only exactly 0 counts as off.
    if (const LensDistortion* e = v->Profile->TryGet<LensDistortion>(); e && e->Active && e->Intensity != 0 &&
                                                                      (!lens_from || v->Priority >= lens_from->Priority)) {
      lens_from = v;
      fx.Lens = true;
      // Clamped before weighting: 150 at weight 0.5 gives 50, not 75.
      fx.LensIntensity = Mathf::Clamp(e->Intensity, -100.0f, 100.0f) * w;
      fx.LensScale = std::max(e->Scale, 0.01f);
      fx.LensCenter = e->Center;
    }
  }
  return fx;
}

}  // namespace engine
