// BinarySerializer: settings records to and from their binary encoding ([MS-NRBF], the binary
// object-graph format of the runtime the settings files were first written with).
//
//   std::vector<uint8_t> bytes = BinarySerializer::ToByteArray(pack);     // pack: shared_ptr<LevelPack>
//   std::shared_ptr<LevelPack> back = BinarySerializer::FromByteArray<LevelPack>(bytes);
//
// The encoder is deterministic and numbers objects in the order the format's original writer did,
// so decoding a file and encoding the result gives back the same bytes; the game identifies files
// by the MD5 of exactly that re-encoding. Shared records, lists and strings stay shared.
//
// Files come from a server and a disk, so the decoder trusts nothing: it knows only the settings
// classes (a stream naming any other class yields no record), reads iteratively, never allocates
// more than the remaining bytes can describe, enforces the limits below, and reports a malformed
// stream as a BinaryDecodeError naming the byte offset and the problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/content/data/record_schema.h"

namespace CommonTypes::Utils {

// A malformed stream. what() reads "offset N: problem".
class BinaryDecodeError : public std::runtime_error {
 public:
  BinaryDecodeError(std::size_t offset, const std::string& problem);
  std::size_t Offset() const noexcept { return offset_; }
  const std::string& Problem() const noexcept { return problem_; }

 private:
  std::size_t offset_;
  std::string problem_;
};

// A record that cannot be encoded (an absent root, a string that is not UTF-8, a list whose slot
// array is inconsistent).
class BinaryEncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one decoded stream may hold. The defaults are far beyond any real settings file and keep a
// hostile one to a few hundred megabytes at most.
struct DecodeLimits {
  std::size_t MaxObjects = std::size_t{1} << 21;  // records, arrays and strings in the stream
  std::size_t MaxNesting = 64;                    // records written inside another record's members
  int32_t MaxArrayLength = 1 << 24;               // slots of one array (a list's capacity)
  std::size_t MaxSlots = std::size_t{1} << 22;    // array slots kept in memory, all arrays together
                                                  // (and never more than 16 per byte of the stream)
};

// A decoded root: its class and the record (a shared_ptr to the class's C++ type).
struct DecodedRoot {
  Schema::ClassId Class{};
  std::shared_ptr<void> Record;  // null when the stream held no acceptable record
};

class BinarySerializer {
 public:
  // The complete stream for the graph whose root is obj. Throws BinaryEncodeError.
  template <class T>
  static std::vector<uint8_t> ToByteArray(const std::shared_ptr<T>& obj) {
    static_assert(Schema::RecordTraits<T>::Binary, "not a record of the binary member table");
    if (!obj) throw BinaryEncodeError("cannot encode an absent record");
    const auto [cls, object] = Schema::RuntimeClass(*obj);
    return Encode(cls, object);
  }
  // The same stream written into out, replacing what it held and reusing its memory (for callers
  // that encode many files, such as digesting every settings file at start-up). On an error out is
  // left empty.
  template <class T>
  static void ToByteArray(const std::shared_ptr<T>& obj, std::vector<uint8_t>& out) {
    static_assert(Schema::RecordTraits<T>::Binary, "not a record of the binary member table");
    if (!obj) throw BinaryEncodeError("cannot encode an absent record");
    const auto [cls, object] = Schema::RuntimeClass(*obj);
    Encode(cls, object, out);
  }

  // The root of the stream when it is a T (or derives from T); null for empty bytes, a root of
  // another class, or a stream that names a class outside the settings classes.
  // Throws BinaryDecodeError for a malformed stream.
  template <class T>
  [[nodiscard]] static std::shared_ptr<T> FromByteArray(std::span<const uint8_t> bytes, const DecodeLimits& limits = {}) {
    DecodedRoot root = Decode(bytes, Schema::DerivedMask<T>, limits);
    return root.Record ? CastRoot<T>(root) : nullptr;
  }

  // The root whatever its class, as long as its class is in accept (a mask of Schema::MaskOf).
  [[nodiscard]] static DecodedRoot Decode(std::span<const uint8_t> bytes, Schema::ClassMask accept, const DecodeLimits& limits = {});
  // Encodes the record obj points at, whose exact class is root_class (a record class).
  static std::vector<uint8_t> Encode(Schema::ClassId root_class, const void* obj);
  static void Encode(Schema::ClassId root_class, const void* obj, std::vector<uint8_t>& out);

 private:
  template <class T>
  static std::shared_ptr<T> CastRoot(const DecodedRoot& root);
};

// The decoder keeps each record as a shared_ptr to its own class; a root of a derived class is
// converted to the requested base here.
template <class T>
std::shared_ptr<T> BinarySerializer::CastRoot(const DecodedRoot& root) {
  std::shared_ptr<T> result;
  [&]<class... Ts>(Schema::TypeList<Ts...>) {
    (void)((root.Class == Schema::RecordTraits<Ts>::Id
                ? (([&] {
                     if constexpr (std::is_base_of_v<T, Ts>) result = std::static_pointer_cast<Ts>(root.Record);
                   }()),
                   true)
                : false) ||
           ...);
  }(Schema::BinaryRecords{});
  return result;
}

}  // namespace CommonTypes::Utils
