// What the game accepts as a player's name: the rules of the game server, checked before the name
// is sent, so a refused name shows its reason instead of vanishing on the server.
//
//   NameCheck c = CheckPlayerName(text);
//   if (c != NameCheck::OK) label->SetText(UISupport::Translate(NameCheckSid(c)));
//
// A name is well-formed UTF-8 of 3 to 24 characters (code points, as the server counts them),
// none of them a control character (U+0000..U+001F, U+007F, U+0080..U+009F).
#pragma once

#include <cstddef>
#include <string_view>

namespace Brannoc {

inline constexpr std::size_t MIN_NAME_LENGTH = 3;
inline constexpr std::size_t MAX_NAME_LENGTH = 24;

enum class NameCheck { OK, TOO_SHORT, TOO_LONG, CONTROL_CHARACTER, NOT_TEXT };

NameCheck CheckPlayerName(std::string_view name);
// The id of the text that tells the player why the name was refused ("" for OK).
const char* NameCheckSid(NameCheck check);

}  // namespace Brannoc
