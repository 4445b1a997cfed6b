/*
 * Reads, writes and measures UTF-8 with two primitives: one decodes a code point and moves the
 * position on, the other appends a code point as bytes. The functions that take UTF-8 text are
 * loops over the decoder, and they end on malformed input too because each call moves at least one
 * byte.
 */
#include "engine/ui/utf8.h"

namespace engine {

// The caller must ensure pos < s.size(), since the first byte is read unchecked. For C3 A9 the
// lead gives cp 3 and one extra byte, then (3 << 6) | 0x29 is 0xE9 and pos moves by 2.
char32_t Utf8Next(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;  // a continuation byte on its own, or a lead byte that can never start a valid form
    return kReplacementCharacter;
  }
  for (int i = 1; i <= extra; ++i) {
    // Only the lead byte is consumed, so E2 41 gives U+FFFD and then a normal A.
    if (pos + size_t(i) >= s.size() || (byte(pos + size_t(i)) & 0xC0) != 0x80) {
      ++pos;
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (byte(pos + size_t(i)) & 0x3F);
  }
  // E0 80 80 decodes to 0, below the 0x800 minimum, and is refused as overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += size_t(extra) + 1;
  return cp;
}

std::u32string Utf8Decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) out.push_back(Utf8Next(text, pos));
  return out;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC.
void Utf8Append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

std::string Utf8Encode(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) Utf8Append(out, c);
  return out;
}

// The output can outgrow the reservation, as one bad byte becomes the three bytes of U+FFFD.
std::string Utf8Sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) Utf8Append(out, Utf8Next(text, pos));
  return out;
}

size_t Utf8CodePointCount(std::string_view text) {
  size_t n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) Utf8Next(text, pos);
  return n;
}

size_t Utf16Length(std::u32string_view cps) {
  size_t n = 0;
  for (char32_t c : cps) n += c > 0xFFFF ? 2 : 1;
  return n;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (size_t pos = 0; pos < utf8.size();) n += Utf8Next(utf8, pos) > 0xFFFF ? 2 : 1;
  return n;
}

}  // namespace engine
