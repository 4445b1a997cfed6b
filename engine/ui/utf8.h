// UTF-8 text as the interface sees it: code points decoded one at a time, where every byte that is
// not part of a well-formed sequence reads as U+FFFD (the replacement character) and decoding goes
// on with the next byte. Nothing here ever reads past the end of the text.
//
//   for (char32_t c : Utf8Decode("Привет")) ...        // 6 code points
//   std::string s = Utf8Sanitize(bytes);                // valid UTF-8, bad bytes as U+FFFD
//   size_t n = Utf16Length("Имя");                      // 3 (code units, as length rules count)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point starting at `text[pos]` and advances `pos` past it (at least one byte).
// Overlong forms, surrogates, values above U+10FFFF, stray continuation bytes and truncated
// sequences all give U+FFFD and consume one byte.
char32_t Utf8Next(std::string_view text, size_t& pos);
std::u32string Utf8Decode(std::string_view text);
void Utf8Append(std::string& out, char32_t code_point);  // invalid values append U+FFFD
std::string Utf8Encode(std::u32string_view code_points);
// The same text with every malformed byte replaced by U+FFFD.
std::string Utf8Sanitize(std::string_view text);
size_t Utf8CodePointCount(std::string_view text);
// Length in UTF-16 code units: one per code point, two above U+FFFF.
size_t Utf16Length(std::u32string_view code_points);
size_t Utf16Length(std::string_view utf8);

}  // namespace engine
