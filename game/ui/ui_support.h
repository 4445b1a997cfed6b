// Small helpers the interface's components share: a sound through the game's sound manager, a
// text through its translations, and the interface's template look-up.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/template.h"
#include "game/core/sound_type.h"

namespace Brannoc::UISupport {

// Plays a random clip of `type` when the game manager exists and has a sound manager.
void PlaySound(SoundType type);
// The translation of `sid` (LocaleManager::Get), or `sid` itself without a locale manager.
std::string Translate(const std::string& sid);
// `format` with every "{0}" replaced by `value`.
std::string Format(const std::string& format, const std::string& value);
// The template of the general bundle through the game's assets manager; null without one.
std::shared_ptr<engine::Template> GeneralTemplate(const std::string& name);

}  // namespace Brannoc::UISupport
