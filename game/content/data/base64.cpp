/*
 * Converts between bytes and Base64 text, three bytes to four characters, by packing each group
 * into a 24-bit number. Encode and Decode share one alphabet, and the decode table is derived from
 * it at compile time so the two cannot disagree.
 */
#include "game/content/data/base64.h"

#include <array>

namespace Brannoc {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its 6-bit value, with -1 marking characters outside the alphabet. The loop
// stops at 64 to leave out the string's terminating zero.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

Base64Error::Base64Error(std::size_t position, const std::string& problem)
    : std::runtime_error("Base64 at character " + std::to_string(position) + ": " + problem), position_(position) {}

std::string Base64::Encode(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes of "Man" (77, 97, 110) form one group that is cut into 19, 22, 5 and 46, giving
    // "TWFu".
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // Leftover bytes are padded to four characters: "M" becomes "TQ==" and "Ma" becomes "TWE=".
  if (rest) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::vector<uint8_t> Base64::Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw Base64Error(text.size(), "length " + std::to_string(text.size()) + " is not a multiple of 4");
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int padding = 0;
    if (last) {
      // Only a final "=" opens padding; in "TQ=a" the "=" is looked up like a letter and rejected.
      if (text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    }
    uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      // Padding shifts in zeros, so the group is 24 bits wide in every case.
      if (k >= 4 - static_cast<std::size_t>(padding)) {
        group <<= 6;
        continue;
      }
      const int8_t v = kDecode[c];
      if (v < 0) {
        if (c == '=') throw Base64Error(i + k, "padding before the end");
        throw Base64Error(i + k, "character " + std::to_string(c) + " is not in the alphabet");
      }
      group = group << 6 | static_cast<uint32_t>(v);
    }
    // "TQ==" gives 0x4D0000 and passes; "TR==" gives 0x4D1000 and is refused, as it would decode
    // to the same byte.
    if (padding == 2 && (group & 0xFFFF)) throw Base64Error(i + 1, "unused bits before the padding are not zero");
    if (padding == 1 && (group & 0xFF)) throw Base64Error(i + 2, "unused bits before the padding are not zero");
    bytes.push_back(static_cast<uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<uint8_t>(group));
  }
  return bytes;
}

}  // namespace Brannoc
