// ExclamationVFX: the word of a near miss ("VFX_UI_Exclamation" of the pool). Each showing picks
// one of the comma-separated words of the localised text "SID_UI_EXCLAMATION" (read once, at the
// first showing); only the first six words are ever drawn.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Text;
}

namespace Brannoc {

class ExclamationVFX : public engine::Component {
  BRANNOC_COMPONENT(ExclamationVFX)
 public:
  static constexpr int kMaxVariants = 6;

  engine::Ref<engine::Text> Label;
  std::vector<std::string> TextVariants;

  // Kept for the template's animation events; plays nothing.
  void PlaySound(int Index) { (void)Index; }

  void OnEnable() override;

 private:
  bool variants_read_ = false;
};

}  // namespace Brannoc
