// Strict UTF-8 validation (no overlong forms, no surrogates, nothing past U+10FFFF), shared by the
// binary encoder and decoder so that whatever one writes the other reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace CommonTypes::Utils {

// The index of the first byte that does not start a valid sequence, or size when all are valid.
inline std::size_t FirstInvalidUtf8(const uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    // Eight ASCII bytes at a time: the common case for settings texts.
    while (i + 8 <= size) {
      uint64_t chunk;
      std::memcpy(&chunk, data + i, sizeof chunk);
      if (chunk & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= size) break;
    const uint8_t c = data[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, min = 0x80, code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, min = 0x800, code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, min = 0x10000, code = c & 0x07u;
    } else {
      return i;
    }
    if (size - i < length) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const uint8_t next = data[i + k];
      if ((next & 0xC0) != 0x80) return i;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += length;
  }
  return size;
}

}  // namespace CommonTypes::Utils
