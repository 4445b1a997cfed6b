/*
 * Replaces the id held by a Text control with its translation from the LocaleManager; when either
 * of the two is absent, it logs an error and changes nothing.
 */
#include "game/content/locale_text.h"

#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/text.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(LocaleText) {}

void LocaleText::Start() {
  const LocaleManager* locale = Game::Exist() ? Game::Instance()->LocaleManager.Get() : nullptr;
  engine::Text* text = GetObject().GetComponent<engine::Text>();
  if (!text) {
    engine::Log::Error("[ERROR] " + GetObject().Name() + " Locale Text must be added to a SceneObject with the Text component on it.");
    return;
  }
  if (!locale) {
    engine::Log::Error("[ERROR] " + GetObject().Name() + " Locale Text -> LocaleManager is not initialized!");
    return;
  }
  // The control's own text is the lookup key, so it must still hold the id at this point.
  text->SetText(locale->Get(text->GetText()));
}

}  // namespace Brannoc
