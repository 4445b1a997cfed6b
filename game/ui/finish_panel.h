// FinishPanel: the level-complete panel ("Level 3 completed!"). A tap hides it and at once calls
// the level controller's next-level action. Not a stacked panel: it destroys itself after it has
// faded out.
#pragma once

#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace Brannoc {

class FinishPanel : public engine::Component {
  BRANNOC_COMPONENT(FinishPanel)
 public:
  engine::Ref<engine::CanvasGroup> CGroup;
  engine::Ref<engine::Button> Button;
  engine::Ref<engine::Text> LevelCompleteText;
  float FadeTime = 0.3f;
  std::function<void()> ClickCallback;

  void Awake() override;
  void OnDestroy() override;
  void Init(std::function<void()> callback);
  void Show();
  void Hide();

 private:
  engine::EventHandle click_ = 0;
};

}  // namespace Brannoc
