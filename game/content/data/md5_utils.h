// Md5Utils: the digest text that names a settings file's content.
//
//   std::string digest = Md5Utils::GetMD5String(BinarySerializer::ToByteArray(settings));
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace CommonTypes::Utils {

class Md5Utils {
 public:
  // The MD5 digest (RFC 1321) of input as 32 lower-case hexadecimal digits, two per byte in order.
  static std::string GetMD5String(std::span<const uint8_t> input);
};

}  // namespace CommonTypes::Utils
