// Record, type and primitive codes of the binary object-graph format ([MS-NRBF]) that settings
// files use. Only the encoder and decoder include this.
#pragma once

#include <cstdint>

namespace CommonTypes::Utils::Nrbf {

// These values are the bytes in the file, so a code keeps its number and the gap from 18 to 20
// stays open.
enum RecordType : uint8_t {
  SERIALIZED_STREAM_HEADER = 0,
  CLASS_WITH_ID = 1,
  SYSTEM_CLASS_WITH_MEMBERS = 2,
  CLASS_WITH_MEMBERS = 3,
  SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 4,
  CLASS_WITH_MEMBERS_AND_TYPES = 5,
  BINARY_OBJECT_STRING = 6,
  BINARY_ARRAY = 7,
  MEMBER_PRIMITIVE_TYPED = 8,
  MEMBER_REFERENCE = 9,
  OBJECT_NULL = 10,
  MESSAGE_END = 11,
  BINARY_LIBRARY = 12,
  OBJECT_NULL_MULTIPLE256 = 13,
  OBJECT_NULL_MULTIPLE = 14,
  ARRAY_SINGLE_PRIMITIVE = 15,
  ARRAY_SINGLE_OBJECT = 16,
  ARRAY_SINGLE_STRING = 17,
  METHOD_CALL = 21,
  METHOD_RETURN = 22,
};

// A numbering separate from RecordType: 1 is STRING here and CLASS_WITH_ID there.
enum BinaryType : uint8_t {
  PRIMITIVE = 0,
  STRING = 1,
  OBJECT = 2,
  SYSTEM_CLASS = 3,
  CLASS = 4,
  OBJECT_ARRAY = 5,
  STRING_ARRAY = 6,
  PRIMITIVE_ARRAY = 7,
};

// Numbers start at 1 and skip 4. These enums are unscoped and share one namespace, so a plain
// STRING here would clash with BinaryType's.
enum PrimitiveType : uint8_t {
  BOOLEAN = 1,
  BYTE = 2,
  CHAR = 3,
  DECIMAL = 5,
  DOUBLE = 6,
  INT16 = 7,
  INT32 = 8,
  INT64 = 9,
  SBYTE = 10,
  SINGLE = 11,
  TIME_SPAN = 12,
  DATE_TIME = 13,
  UINT16 = 14,
  UINT32 = 15,
  UINT64 = 16,
  NULL_TYPE = 17,
  PRIMITIVE_STRING = 18,
};

// Each OFFSET kind is its plain kind plus 3, as 1 becomes 4 for jagged arrays.
enum BinaryArrayType : uint8_t {
  ARRAY_SINGLE = 0,
  ARRAY_JAGGED = 1,
  ARRAY_RECTANGULAR = 2,
  ARRAY_SINGLE_OFFSET = 3,
  ARRAY_JAGGED_OFFSET = 4,
  ARRAY_RECTANGULAR_OFFSET = 5,
};

}  // namespace CommonTypes::Utils::Nrbf
