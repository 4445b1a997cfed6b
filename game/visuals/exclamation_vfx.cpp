/*
 * Puts a random word on the label when the object is enabled. The first enabling with a game
 * manager present fills TextVariants from the locale; later ones reuse that list.
 */
#include "game/visuals/exclamation_vfx.h"

#include "engine/core/random.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/ui/text.h"
#include "game/content/locale_manager.h"
#include "game/core/game.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ExclamationVFX) { r.Field("Label", &ExclamationVFX::Label); }

namespace {

// Split at every comma, nothing trimmed ("a, b" gives "a" and " b").
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(',', from);
    parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 1;
  }
}

}  // namespace

void ExclamationVFX::OnEnable() {
  if (!Game::Exist()) return;
  if (!variants_read_) {
    // Set before the read, so a missing locale manager is not tried again.
    variants_read_ = true;
    if (Brannoc::LocaleManager* locale = Game::Instance()->LocaleManager.Get())
      TextVariants = SplitAtCommas(locale->Get("SID_UI_EXCLAMATION"));
  }
  if (TextVariants.empty()) return;
  // Indices past the limit wrap round: with eight words, 6 and 7 become 0 and 1.
  const int index = engine::Random::Range(0, int(TextVariants.size())) % kMaxVariants;
  if (engine::Text* label = Label.Get()) label->SetText(TextVariants[size_t(index)]);
}

}  // namespace Brannoc
