// BasePanel: a dialog that fades in and out over SHOW_HIDE_TIME and reports the end of its closing.
//
//   panel->InitCloseCallbacks(nullptr, [](BasePanel* p) { ... });  // the UI manager's removal
//   panel->Show();       // input off, alpha 0 -> 1 over 0.3 s, input on; the appearance sound
//   panel->Close();      // ignored while fading in or closing; alpha 1 -> 0, then the callback
//
// A panel is created from a template for each show and destroyed after it closes, so IsClosing
// is never reset. Concrete panels register the base fields with DescribeBasePanelFields.
#pragma once

#include <functional>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "game/ui/panel.h"

namespace Brannoc {

class BasePanel : public Panel {
 public:
  using PanelCallback = std::function<void(BasePanel*)>;

  static constexpr float SHOW_HIDE_TIME = 0.3f;

  engine::Ref<engine::CanvasGroup> PanelCanvasGroup;
  engine::Ref<engine::Button> CloseButton;  // may be unset

  bool IsShowingAnim = false;
  bool IsClosing = false;
  PanelCallback CloseStartCallback;
  PanelCallback CloseFinishCallback;

  void InitCloseCallbacks(PanelCallback closeStart, PanelCallback closeFinish);
  void Show();
  virtual void Close();

 protected:
  // Plays AppearSound (a random clip) when the game manager has a sound manager.
  void PlayAppearSound();
};

}  // namespace Brannoc
