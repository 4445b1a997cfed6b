// Base64 on arbitrary text and bytes: decoding accepts exactly the canonical encodings, so what
// decodes encodes back to the same text, and every byte string survives a round trip.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "game/content/data/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<uint8_t> bytes = Brannoc::Base64::Decode(text);
    if (Brannoc::Base64::Encode(bytes) != text) std::abort();
  } catch (const Brannoc::Base64Error& e) {
    if (e.Position() > size) std::abort();
  }
  const std::span<const uint8_t> bytes(data, size);
  const std::string encoded = Brannoc::Base64::Encode(bytes);
  const std::vector<uint8_t> back = Brannoc::Base64::Decode(encoded);
  if (back.size() != size || !std::equal(back.begin(), back.end(), data)) std::abort();
  return 0;
}
