// Base64 (RFC 4648, the standard alphabet with padding): how the game server sends settings files.
//
//   std::string text = Base64::Encode(bytes);
//   std::vector<uint8_t> back = Base64::Decode(text);   // throws Base64Error on anything else
//
// Decoding is strict: only the 64 letters and final padding, length a multiple of four, the unused
// bits of the last group zero. Whitespace, line breaks and the URL-safe alphabet are errors, so one
// text names one byte string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Brannoc {

class Base64Error : public std::runtime_error {
 public:
  Base64Error(std::size_t position, const std::string& problem);
  std::size_t Position() const noexcept { return position_; }

 private:
  std::size_t position_;
};

class Base64 {
 public:
  static std::string Encode(std::span<const uint8_t> bytes);
  static std::vector<uint8_t> Decode(std::string_view text);
};

}  // namespace Brannoc
