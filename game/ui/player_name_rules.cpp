/*
 * Decodes a name as UTF-8, one character at a time, and answers with a verdict. Bad encoding and
 * control characters end the scan at once, so they win over a wrong length, which is judged only
 * after the last byte. NameCheckSid then turns the verdict into a text id.
 */
#include "game/ui/player_name_rules.h"

#include <cstdint>

namespace Brannoc {

NameCheck CheckPlayerName(std::string_view name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  size_t characters = 0;
  for (size_t i = 0; i < name.size();) {
    const uint8_t lead = bytes[i];
    size_t length = 0;
    uint32_t code = 0;
    // The lead byte gives the length and the top bits of the code: 0xC3 0xA9 starts with code 3,
    // and the second byte makes it 3 * 64 + 0x29 = 0xE9, one character.
    if (lead < 0x80) length = 1, code = lead;
    else if (lead >= 0xC2 && lead < 0xE0) length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead < 0xF0) length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead < 0xF5) length = 4, code = lead & 0x07u;
    else return NameCheck::NOT_TEXT;
    // Checked before the continuation bytes are read, so a name cut in mid-character is not read
    // past its end.
    if (i + length > name.size()) return NameCheck::NOT_TEXT;
    for (size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0u) != 0x80u) return NameCheck::NOT_TEXT;
      code = code << 6 | (bytes[i + k] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) || (code >= 0xD800 && code <= 0xDFFF))
      return NameCheck::NOT_TEXT;
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F)) return NameCheck::CONTROL_CHARACTER;
    ++characters;
    i += length;
  }
  if (characters < MIN_NAME_LENGTH) return NameCheck::TOO_SHORT;
  if (characters > MAX_NAME_LENGTH) return NameCheck::TOO_LONG;
  return NameCheck::OK;
}

const char* NameCheckSid(NameCheck check) {
  switch (check) {
    case NameCheck::OK: return "";
    case NameCheck::TOO_SHORT: return "SID_NAME_TOO_SHORT";
    case NameCheck::TOO_LONG: return "SID_NAME_TOO_LONG";
    case NameCheck::CONTROL_CHARACTER:
    case NameCheck::NOT_TEXT: return "SID_NAME_BAD_CHARACTER";
  }
  return "";
}

}  // namespace Brannoc
