// StreamBuilder: writes binary settings streams record by record, so tests can state exactly the
// bytes they expect and craft streams the encoder would never write (members out of order, extra
// members, forward references, foreign classes, damage).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Brannoc::Testing {

// Names written as the text of library records. kSystemLibrary also serves inside a list's type
// name, where the element's library has to be spelled out.
inline constexpr std::string_view kCommonTypes = "CommonTypes, Version=3.5.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kBrannocTypeDefs = "BrannocTypeDefs, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kGameLibrary = "Brannoc, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kSystemLibrary = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

inline std::string ListOf(std::string_view element, std::string_view library) {
  return "System.Collections.Generic.List`1[[" + std::string(element) + ", " + std::string(library) + "]]";
}

// One member of a class record: name, binary type and its additional information.
struct M {
  std::string name;
  uint8_t type;            // 0 primitive, 1 string, 2 object, 3 system class, 4 class, 5 object[], 6 string[], 7 primitive[]
  uint8_t primitive = 0;   // for 0 and 7
  std::string className;   // for 3 and 4
  int32_t library = 0;     // for 4

  // The factories fill the fields by position, so a change in the order of the fields above has to
  // be made in each of them too.
  static M Prim(std::string n, uint8_t p) { return {std::move(n), 0, p, {}, 0}; }
  static M Str(std::string n) { return {std::move(n), 1, 0, {}, 0}; }
  static M Sys(std::string n, std::string cls) { return {std::move(n), 3, 0, std::move(cls), 0}; }
  static M Cls(std::string n, std::string cls, int32_t lib) { return {std::move(n), 4, 0, std::move(cls), lib}; }
  static M StrArray(std::string n) { return {std::move(n), 6, 0, {}, 0}; }
};

// Codes for M::primitive; the reader takes the width of the value that follows from them, so
// Prim("Num", kInt32) must be paired with Int32().
inline constexpr uint8_t kBool = 1, kInt16 = 7, kInt32 = 8, kInt64 = 9, kSingle = 11, kUInt16 = 14, kDouble = 6;

// Appends to `bytes` and returns the builder, so the order of a chain of calls is the order of the
// bytes. Nothing is checked: ids, member counts, references and the closing End() are up to the
// test. After a class record the caller writes one value for each member, in the order in which
// the members were given.
class StreamBuilder {
 public:
  StreamBuilder& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  StreamBuilder& Int32(int32_t v) {
    // Lowest byte first. The cast to unsigned makes the shift of a negative number well defined: 5
    // becomes 05 00 00 00 and -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  StreamBuilder& Int16(int16_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * i)));
    return *this;
  }
  StreamBuilder& Float(float f) {
    // The bits are copied, not the value converted: 1.5f is 3FC00000 and is written as 00 00 C0
    // 3F.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Int32(static_cast<int32_t>(bits));
  }
  StreamBuilder& Lps(std::string_view s) {
    // The length counts bytes, not characters, and is written seven bits at a time, lowest first,
    // with the top bit set while more follow: 200 becomes C8 01. The loop runs at least once, so
    // an empty string still gets its length byte 00.
    auto n = static_cast<uint32_t>(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      bytes.push_back(n ? (b | 0x80) : b);
    } while (n);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }

  // Always 17 bytes: the record type and four numbers. `root` has to be the id of the record that
  // is the top object.
  StreamBuilder& Header(int32_t root = 1) { return Byte(0).Int32(root).Int32(-1).Int32(1).Int32(0); }
  StreamBuilder& Library(int32_t id, std::string_view name) { return Byte(12).Int32(id).Lps(name); }
  StreamBuilder& End() { return Byte(11); }
  StreamBuilder& Null() { return Byte(10); }
  // The short form has one byte for the count, so 255 is its largest and 256 takes the form with
  // four bytes. `n` must not be negative: -1 would take the short form and be written as 255.
  StreamBuilder& Nulls(int32_t n) { return n <= 255 ? Byte(13).Byte(static_cast<uint8_t>(n)) : Byte(14).Int32(n); }
  StreamBuilder& Ref(int32_t id) { return Byte(9).Int32(id); }
  StreamBuilder& Str(int32_t id, std::string_view s) { return Byte(6).Int32(id).Lps(s); }
  // Takes names and types of the members from the earlier class record with id `meta`, so only the
  // values follow.
  StreamBuilder& ClassWithId(int32_t id, int32_t meta) { return Byte(1).Int32(id).Int32(meta); }

  // ClassWithMembersAndTypes (library given) or SystemClassWithMembersAndTypes (library < 0).
  StreamBuilder& Class(int32_t id, std::string_view name, const std::vector<M>& members, int32_t library) {
    Byte(library < 0 ? 4 : 5).Int32(id).Lps(name).Int32(static_cast<int32_t>(members.size()));
    // The layout goes by column: the names of all members, then all types, then the extra
    // information of those types that have some. For Str("WorldColorScheme") and Prim("Num",
    // kInt32) that is two names, 01 00, and a single 08, as a string adds nothing.
    for (const M& m : members) Lps(m.name);
    for (const M& m : members) Byte(m.type);
    for (const M& m : members) {
      if (m.type == 0 || m.type == 7) Byte(m.primitive);
      if (m.type == 3) Lps(m.className);
      if (m.type == 4) Lps(m.className).Int32(m.library);
    }
    // The id of the library record that holds the class's library; a system class record ends
    // without one.
    if (library >= 0) Int32(library);
    return *this;
  }
  StreamBuilder& SystemClass(int32_t id, std::string_view name, const std::vector<M>& members) { return Class(id, name, members, -1); }

  // The system class record of a list of records, with its three members.
  StreamBuilder& ListClass(int32_t id, std::string_view element, std::string_view library, int32_t library_id) {
    // Only the record's description is written here. The caller goes on with the values in this
    // order: the array (usually a Ref), the size, the version.
    return SystemClass(id, ListOf(element, library),
                       {M::Cls("_items", std::string(element) + "[]", library_id), M::Prim("_size", kInt32), M::Prim("_version", kInt32)});
  }
  StreamBuilder& TextListClass(int32_t id) {
    // An array of strings has a binary type of its own, so unlike in ListClass no element class or
    // library id is needed.
    return SystemClass(id, ListOf("System.String", kSystemLibrary), {M::StrArray("_items"), M::Prim("_size", kInt32), M::Prim("_version", kInt32)});
  }
  StreamBuilder& ClassArray(int32_t id, int32_t length, std::string_view element, int32_t library_id) {
    // After the id come the array kind 0 (single), the rank 1 and the length, then the element
    // type 4 (class) with its name and library. The elements follow as records, and one Nulls(n)
    // stands for n of them.
    return Byte(7).Int32(id).Byte(0).Int32(1).Int32(length).Byte(4).Lps(element).Int32(library_id);
  }
  StreamBuilder& StringArray(int32_t id, int32_t length) { return Byte(17).Int32(id).Int32(length); }

  std::vector<uint8_t> bytes;
};

// Byte-for-byte equality that reports where two streams first differ.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the end of the shorter stream when it is a prefix of the longer one; its dump then
  // shows no byte in brackets.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows up to 8 bytes before the difference and 11 after it. The test for at >= 8 keeps the
  // unsigned subtraction from wrapping: offset 20 shows bytes 12 to 31, offset 3 shows 0 to 14.
  auto around = [at](const std::vector<uint8_t>& bytes) {
    std::string text;
    for (std::size_t i = at >= 8 ? at - 8 : 0; i < std::min(bytes.size(), at + 12); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, i == at ? "[%02X]" : " %02X", bytes[i]);
      text += hex;
    }
    return text;
  };
  return ::testing::AssertionFailure() << "streams of " << actual.size() << " and " << expected.size() << " bytes first differ at offset " << at
                                       << "\n  actual:  " << around(actual) << "\n  expected:" << around(expected);
}

}  // namespace Brannoc::Testing
