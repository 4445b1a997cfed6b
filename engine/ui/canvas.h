// Canvases: the roots of the interface. Each draws its elements over the 3D view as one batch,
// in ascending sort order between canvases.
//
//   Object* root = Object::Create("MainCanvas");
//   auto* canvas = root->AddComponent<Canvas>();          // adds its RectTransform
//   canvas->SetSortingOrder(10);                          // drawn over canvases with lower orders
//   auto* scaler = root->AddComponent<CanvasScaler>();    // 1080 x 1920 reference, match width
//   scaler->SetMatchWidthOrHeight(0.5f);                  // or blend towards the height
//   float units_per_pixel = 1 / canvas->ScaleFactor();
//
// A root canvas covers the screen: its rectangle is the screen size divided by its scale factor,
// its Transform sits at the screen's centre with that factor as local scale. A canvas under another
// canvas is drawn as part of its root (in the same batch, in tree order) unless it overrides the
// sorting, in which case it is its own batch with its own order.
#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class RectTransform;

class Canvas final : public Component {
  BRANNOC_COMPONENT(Canvas)

 public:
  int SortingOrder() const { return sorting_order_; }
  void SetSortingOrder(int order) { sorting_order_ = order; }
  // For a nested canvas: draw as its own batch with its own sorting order.
  bool OverrideSorting() const { return override_sorting_; }
  void SetOverrideSorting(bool v) { override_sorting_ = v; }

  bool IsRootCanvas() const;
  Canvas* RootCanvas();
  // Pixels per canvas unit: the scaler's when there is one, else the root canvas's own factor.
  float ScaleFactor() const;
  // The factor used without a CanvasScaler (1: canvas units are pixels).
  void SetScaleFactor(float f);
  // The canvas rectangle in canvas units.
  Vector2 Size() const;
  // Places the root canvas's rectangle and Transform for the current screen.
  void UpdateRootPlacement();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int sorting_order_ = 0;
  bool override_sorting_ = false;
  float own_scale_factor_ = 1;
  mutable uint64_t cache_epoch_ = 0, cache_version_ = 0;
  mutable float cache_factor_ = 1;
};

enum class CanvasScaleMode { CONSTANT_PIXEL_SIZE = 0, SCALE_WITH_SCREEN_SIZE = 1 };

class CanvasScaler final : public Component {
  BRANNOC_COMPONENT(CanvasScaler)

 public:
  CanvasScaleMode ScaleMode() const { return scale_mode_; }
  void SetScaleMode(CanvasScaleMode m);
  // The resolution the layout is designed for (a portrait phone by default).
  Vector2 ReferenceResolution() const { return reference_resolution_; }
  void SetReferenceResolution(Vector2 r);
  // 0: scale with the width, 1: with the height; between, a blend of the two (in log space, so
  // 0.5 gives the geometric mean of the two ratios).
  float MatchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float m);
  // The factor of CONSTANT_PIXEL_SIZE.
  float ConstantScaleFactor() const { return constant_factor_; }
  void SetConstantScaleFactor(float f);

  float ComputeScaleFactor(Vector2 screen_size) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  CanvasScaleMode scale_mode_ = CanvasScaleMode::SCALE_WITH_SCREEN_SIZE;
  Vector2 reference_resolution_{1080, 1920};
  float match_ = 0;
  float constant_factor_ = 1;
};

}  // namespace engine
