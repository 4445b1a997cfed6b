/*
 * Interface code reaches sounds, translations and templates through the game's managers here, and
 * each step of the way is tested first. Without the game or the manager no sound plays, the text
 * id comes back unchanged and the template is null. Format works on its strings alone.
 */
#include "game/ui/ui_support.h"

#include <algorithm>

#include "game/content/assets_manager.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"
#include "game/core/sound_manager.h"

namespace Brannoc::UISupport {

void PlaySound(SoundType type) {
  if (!Game::Exist()) return;
  if (SoundManager* sounds = Game::Instance()->SoundManager.Get()) (void)sounds->PlaySound(type, -1);
}

std::string Translate(const std::string& sid) {
  if (Game::Exist())
    if (const LocaleManager* locale = Game::Instance()->LocaleManager.Get()) return locale->Get(sid);
  return sid;
}

std::string Format(const std::string& format, const std::string& value) {
  static const std::string placeholder = "{0}";
  std::string out;
  size_t from = 0;
  // The search resumes in the format behind each placeholder, so a "{0}" inside the value is not
  // expanded again. "{0} of {0}" with "7" gives "7 of 7".
  for (size_t at = format.find(placeholder); at != std::string::npos; at = format.find(placeholder, from)) {
    out.append(format, from, at - from);
    out += value;
    from = at + placeholder.size();
  }
  out.append(format, from, std::string::npos);
  return out;
}

std::shared_ptr<engine::Template> GeneralTemplate(const std::string& name) {
  if (!Game::Exist()) return nullptr;
  AssetsManager* assets = Game::Instance()->AssetsManager.Get();
  if (!assets) return nullptr;
  // A panel the bundle does not hold is simply not shown: asked for only when it is there, so
  // the bundle's loader logs nothing.
  const auto names = assets->GetAllAssetsInBundle(AssetsManager::GENERAL_BUNDLE);
  // An asset may be listed with or without ".json". When there is no list at all, the assets
  // manager is asked anyway.
  if (names && std::find(names->begin(), names->end(), name) == names->end() &&
      std::find(names->begin(), names->end(), name + ".json") == names->end())
    return nullptr;
  return assets->GetGeneralTemplate(name);
}

}  // namespace Brannoc::UISupport
