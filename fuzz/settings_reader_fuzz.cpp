// The settings file decoder on arbitrary bytes. Besides not crashing, hanging or allocating without
// bound, whatever decodes must re-encode to a stream that decodes again and re-encodes to the very
// same bytes: the digest comparison the game relies on.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/record_json.h"
#include "game/content/data/settings_file.h"

using CommonTypes::Utils::BinaryDecodeError;
using CommonTypes::Utils::BinarySerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  CommonTypes::Utils::DecodedRoot root;
  try {
    root = BinarySerializer::Decode(input, ~CommonTypes::Schema::ClassMask{0});
  } catch (const BinaryDecodeError&) {
    return 0;
  }
  if (!root.Record) return 0;
  const std::vector<uint8_t> once = BinarySerializer::Encode(root.Class, root.Record.get());
  const CommonTypes::Utils::DecodedRoot again = BinarySerializer::Decode(once, ~CommonTypes::Schema::ClassMask{0});
  if (!again.Record || again.Class != root.Class) std::abort();
  if (BinarySerializer::Encode(again.Class, again.Record.get()) != once) std::abort();
  // Encoding into a buffer that already holds bytes gives the same stream.
  std::vector<uint8_t> into(once.size() / 2 + 3, 0xAB);
  BinarySerializer::Encode(again.Class, again.Record.get(), into);
  if (into != once) std::abort();

  // The tool prints decoded files as JSON: that must work for anything that decodes.
  if (auto file = Brannoc::SettingsFile::Decode(once)) (void)Brannoc::RecordJson::Dump(file->ToJson());
  return 0;
}
