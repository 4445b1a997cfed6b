/*
 * Shows the level-complete panel and takes it down again. Awake binds the tap to Hide, Init stores
 * the callback, and Show fills in the text and fades the panel in. OnDestroy takes the click
 * handler off the button with the handle kept by Awake.
 */
#include "game/ui/finish_panel.h"

#include <string>

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_tweens.h"
#include "game/core/game.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(FinishPanel) {
  r.Field("CGroup", &FinishPanel::CGroup);
  r.Field("Button", &FinishPanel::Button);
  r.Field("LevelCompleteText", &FinishPanel::LevelCompleteText);
  r.Field("FadeTime", &FinishPanel::FadeTime);
}

void FinishPanel::Awake() {
  if (engine::Button* button = Button.Get()) click_ = button->OnClick.Add([this] { Hide(); });
}

void FinishPanel::OnDestroy() {
  if (engine::Button* button = Button.Get()) button->OnClick.Remove(click_);
}

void FinishPanel::Init(std::function<void()> callback) { ClickCallback = std::move(callback); }

void FinishPanel::Show() {
  // The text shows 0 when there is no game or no user.
  int levels = 0;
  if (Game::Exist() && Game::Instance()->User) levels = Game::Instance()->User->LevelTotal;
  if (engine::Text* text = LevelCompleteText.Get())
    text->SetText(UISupport::Format(UISupport::Translate("SID_LEVEL_COMLETE"), std::to_string(levels)));
  GetObject().SetActive(true);
  if (engine::Button* button = Button.Get()) button->SetEnabled(true);
  if (engine::CanvasGroup* group = CGroup.Get()) engine::Tweens::Fade(*group, 1, FadeTime);
}

void FinishPanel::Hide() {
  // Disabled first, so that a second tap during the fade can't run the callback again.
  if (engine::Button* button = Button.Get()) button->SetEnabled(false);
  if (engine::CanvasGroup* group = CGroup.Get())
    engine::Tweens::Fade(*group, 0, FadeTime).OnComplete([this] { engine::Destroy(&GetObject()); });
  else
    engine::Destroy(&GetObject());
  // Doesn't wait for the fade, which goes on while the callback runs.
  if (ClickCallback) ClickCallback();
}

}  // namespace Brannoc
