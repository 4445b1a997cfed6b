// Zip archives written byte by byte, for the archives our packer never makes: names that leave the
// folder, symbolic links, sizes that lie, more entries than a bundle may hold.
//
//   CraftedZip zip;
//   zip.Add({.name = "../x", .data = "text"});                           // stored, sizes true
//   zip.Add({.name = "big.bin", .data = "abc", .declared_size = 5});     // says 5, holds 3
//   zip.Add({.name = "link", .data = "target", .unix_mode = 0120777});   // a symbolic link
//   AssetBundle::LoadFromBytes(zip.Bytes(), "crafted");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::testing {

struct CraftedEntry {
  std::string name{};
  std::string data{};                     // written as it is (method 0, stored)
  std::optional<uint32_t> declared_size{};  // the unpacked size the headers give; the data's own when empty
  uint32_t unix_mode = 0100644;           // kept in the external attributes, made on Unix
};

class CraftedZip {
 public:
  void Add(CraftedEntry entry) { entries_.push_back(std::move(entry)); }

  std::string Bytes() const {
    std::string out, central;
    for (const CraftedEntry& e : entries_) {
      const uint32_t offset = uint32_t(out.size());
      const uint32_t crc = Crc32(e.data);
      const uint32_t size = e.declared_size.value_or(uint32_t(e.data.size()));
      // Local header: signature, version needed, flags, method, time, date, crc, sizes, name length, extra length.
      out += U32(0x04034b50) + U16(20) + U16(0) + U16(0) + U16(0) + U16(0x5021) + U32(crc) + U32(uint32_t(e.data.size())) +
             U32(size) + U16(uint16_t(e.name.size())) + U16(0) + e.name + e.data;
      // Central header: made by Unix (3) version 2.0, then the same facts, comment length, disk,
      // internal attributes, external attributes (the Unix mode in the high half), offset.
      central += U32(0x02014b50) + U16(0x0314) + U16(20) + U16(0) + U16(0) + U16(0) + U16(0x5021) + U32(crc) +
                 U32(uint32_t(e.data.size())) + U32(size) + U16(uint16_t(e.name.size())) + U16(0) + U16(0) + U16(0) +
                 U16(0) + U32(e.unix_mode << 16) + U32(offset) + e.name;
    }
    const uint32_t central_at = uint32_t(out.size());
    out += central;
    out += U32(0x06054b50) + U16(0) + U16(0) + U16(uint16_t(entries_.size())) + U16(uint16_t(entries_.size())) +
           U32(uint32_t(central.size())) + U32(central_at) + U16(0);
    return out;
  }

  static uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : data) {
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  }

 private:
  static std::string U16(uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
  static std::string U32(uint32_t v) { return U16(uint16_t(v & 0xffff)) + U16(uint16_t(v >> 16)); }

  std::vector<CraftedEntry> entries_;
};

}  // namespace engine::testing
