/*
 * Paints one interface element in the scheme's colour, white or the shared basic colour. The
 * static state is common to all elements: InitFromSettings fills it from the general settings, and
 * Start and OnEnable then turn IsDarkUI into a colour through SetColor. Code that sets IsDarkUI
 * has to call InitFromSettings first, because a change of game manager resets the flag.
 */
#include "game/visuals/color_from_settings.h"

#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "game/content/config_manager.h"
#include "game/core/game.h"
#include "game/visuals/color_parser.h"

namespace Brannoc {

BRANNOC_REGISTER_COMPONENT(ColorFromSettings) {
  r.Field("IsSet", &ColorFromSettings::IsSet);
  r.Field("IsInversed", &ColorFromSettings::IsInversed);
  r.Field("GR", &ColorFromSettings::GR);
  r.Field("SRenderer", &ColorFromSettings::SRenderer);
}

engine::Color ColorFromSettings::BasicUIColor = ColorFromSettings::DEFAULT_BASIC_UI_COLOR;
bool ColorFromSettings::IsInitalised = false;
bool ColorFromSettings::IsDarkUI = false;

namespace {
// The game manager whose settings gave the shared state: a new one (the app started again in the
// same process) starts the interface afresh, bright and with its own settings' colour.
const Game* shared_owner = nullptr;
}  // namespace

void ColorFromSettings::ResetShared() {
  shared_owner = nullptr;
  BasicUIColor = DEFAULT_BASIC_UI_COLOR;
  IsInitalised = false;
  IsDarkUI = false;
}

void ColorFromSettings::InitFromSettings() {
  if (!Game::Exist()) return;
  // A different manager clears IsInitalised too, so the check below lets the settings be read
  // again.
  if (Game::Instance() != shared_owner) ResetShared();
  if (IsInitalised) return;
  shared_owner = Game::Instance();
  if (const ConfigManager* config = Game::Instance()->ConfigManager.Get())
    if (config->GeneralSettings && config->GeneralSettings->UIColorScheme) {
      const CommonTypes::Text& text = config->GeneralSettings->UIColorScheme->BasicUIColor;
      if (!text.IsNullOrEmpty()) BasicUIColor = ColorParser::Parse(text);
    }
  // Read once per run, whether or not the settings carry a colour.
  IsInitalised = true;
}

void ColorFromSettings::Start() {
  InitFromSettings();
  if (IsSet) SetColor(IsDarkUI);
}

void ColorFromSettings::OnEnable() {
  if (IsSet && IsInitalised && IsDarkUI != IsDarkSet) {
    SetColor(IsDarkUI);
    IsDarkSet = IsDarkUI;
  }
}

// Equal flags give white: a plain element is white for isDark false and basic for true, an
// inverted one the reverse.
void ColorFromSettings::SetColor(bool isDark) { SetColor(isDark == IsInversed ? engine::Color::White() : BasicUIColor); }

void ColorFromSettings::SetColor(engine::Color ColorToSet) {
  // The flag limits the search for a graphic to one attempt; the sprite search below is repeated
  // until one is found.
  if (!GR && !SRenderer && !looked_up_) {
    GR = GetComponent<engine::Graphic>();
    looked_up_ = true;
  }
  // A graphic wins over a sprite: the return leaves SRenderer unpainted.
  if (engine::Graphic* graphic = GR.Get()) {
    graphic->SetColor({ColorToSet.r, ColorToSet.g, ColorToSet.b, graphic->GetColor().a});
    return;
  }
  if (!SRenderer) SRenderer = GetComponent<engine::SpriteRenderer>();
  if (engine::SpriteRenderer* sprite = SRenderer.Get())
    sprite->SpriteColor = {ColorToSet.r, ColorToSet.g, ColorToSet.b, sprite->SpriteColor.a};
}

}  // namespace Brannoc
