/*
 * Plays the click sound by subscribing to the button on the same object; the handle is 0 when
 * nothing was added, so OnDestroy knows whether to unsubscribe.
 */
#include "game/ui/button_click_sound.h"

#include "engine/scene/field_codec.h"
#include "game/ui/ui_support.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ButtonClickSound) {}

void ButtonClickSound::Awake() {
  Button = GetComponent<engine::Button>();
  if (engine::Button* b = Button.Get()) click_ = b->OnClick.Add([] { UISupport::PlaySound(SoundType::UI_CLICK); });
}

void ButtonClickSound::OnDestroy() {
  if (engine::Button* b = Button.Get(); b && click_) b->OnClick.Remove(click_);
  click_ = 0;
}

}  // namespace Brannoc
