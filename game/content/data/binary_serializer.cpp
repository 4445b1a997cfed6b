/*
 * Formats the message that a decoding failure carries.
 */
#include "game/content/data/binary_serializer.h"

namespace CommonTypes::Utils {

// problem is also kept unprefixed, so Problem() omits the offset.
BinaryDecodeError::BinaryDecodeError(std::size_t offset, const std::string& problem)
    : std::runtime_error("offset " + std::to_string(offset) + ": " + problem), offset_(offset), problem_(problem) {}

}  // namespace CommonTypes::Utils
