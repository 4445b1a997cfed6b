// Images: a sprite (or a plain colour) in a rectangle.
//
//   auto* img = obj->AddComponent<Image>();
//   img->SetSprite(AssetTable::Find<Sprite>("Round"));
//   img->SetType(ImageType::SLICED);                  // 9-slice with the sprite's borders
//   img->SetType(ImageType::FILLED);
//   img->SetFillMethod(FillMethod::RADIAL_360);       // a clock hand sweeping from the top
//   img->SetFillOrigin(int(Origin360::TOP));
//   img->SetFillAmount(0.25f);                        // a quarter, clockwise
//
// Sliced borders are the sprite's border pixels at 100 pixels per unit (a sprite of 200 pixels
// per unit has borders half as wide); borders wider than the rectangle shrink to fit it.
#pragma once

#include <memory>

#include "engine/ui/graphic.h"

namespace engine {

struct Sprite;

enum class ImageType { SIMPLE = 0, SLICED = 1, FILLED = 2 };
enum class FillMethod { HORIZONTAL = 0, VERTICAL = 1, RADIAL_360 = 2 };
enum class OriginHorizontal { LEFT = 0, RIGHT = 1 };
enum class OriginVertical { BOTTOM = 0, TOP = 1 };
enum class Origin360 { BOTTOM = 0, RIGHT = 1, TOP = 2, LEFT = 3 };

class Image : public Graphic {
  BRANNOC_COMPONENT(Image)

 public:
  const std::shared_ptr<engine::Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<engine::Sprite> s) { sprite_ = std::move(s); }
  ImageType GetType() const { return type_; }
  void SetType(ImageType t) { type_ = t; }
  FillMethod GetFillMethod() const { return fill_method_; }
  void SetFillMethod(FillMethod m) { fill_method_ = m; }
  // OriginHorizontal, OriginVertical or Origin360 as an integer, by fill method.
  int FillOrigin() const { return fill_origin_; }
  void SetFillOrigin(int o) { fill_origin_ = o; }
  float FillAmount() const { return fill_amount_; }
  void SetFillAmount(float f) { fill_amount_ = Mathf::Clamp01(f); }
  bool FillClockwise() const { return fill_clockwise_; }
  void SetFillClockwise(bool v) { fill_clockwise_ = v; }
  bool FillCenter() const { return fill_center_; }
  void SetFillCenter(bool v) { fill_center_ = v; }
  // Draws the sprite at its own aspect ratio, centred in the rectangle.
  bool PreserveAspect() const { return preserve_aspect_; }
  void SetPreserveAspect(bool v) { preserve_aspect_ = v; }
  // Makes the rectangle the sprite's size in pixels.
  void SetNativeSize();

  Texture* MainTexture() override;
  void PopulateMesh(UiMesh& mesh, const engine::Rect& rect) override;

 private:
  std::shared_ptr<engine::Sprite> sprite_;
  ImageType type_ = ImageType::SIMPLE;
  FillMethod fill_method_ = FillMethod::RADIAL_360;
  int fill_origin_ = 0;
  float fill_amount_ = 1;
  bool fill_clockwise_ = true;
  bool fill_center_ = true;
  bool preserve_aspect_ = false;
};

}  // namespace engine
