// A folder of source assets of every kind the engine loads, packed into a bundle for each test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/bundle_writer.h"
#include "engine/core/file_util.h"
#include "engine/scene/component.h"

namespace engine::testing {

namespace fs = std::filesystem;

// A mono 16-bit WAV of `frames` samples at 8 kHz.
inline std::string MakeWav(uint32_t frames) {
  // WAV fields are little-endian, so the low byte goes first whatever the machine's own order.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string data(size_t(frames) * 2, '\0');
  // Sets only the high byte of each sample; the mask keeps the sign bit clear, so no sample is
  // negative. Frame 20 gives 140 & 0x7f = 12, a sample of 12 * 256 = 3072.
  for (uint32_t i = 0; i < frames; ++i) data[2 * i + 1] = char((i * 7) & 0x7f);
  // 36 counts what follows the RIFF size apart from the samples: 4 for WAVE, 24 for the fmt chunk
  // and 8 for the data chunk's header. 800 frames give 1600 data bytes and a RIFF size of 1636.
  // 16000 is bytes per second, 8000 samples of 2 bytes.
  return "RIFF" + u32(36 + uint32_t(data.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
         u32(16000) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// A tiny valid PNG (1x1, opaque red).
inline std::string TinyPng() {
  static const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
      0x0c, 0x49, 0x44, 0x41, 0x54, 0x08, 0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18,
      0xdd, 0x8d, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is passed because the bytes contain zeros, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable string.
    std::string tmpl = (fs::temp_directory_path() / "brannoc-assets-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The source files of a bundle, by asset name.
inline std::map<std::string, std::string> SourceAssets() {
  // Some entries refer to others, so names must change together: the holder names the clip by path
  // and by file stem, the controller by path. The blob starts with a zero byte, so its length of 5
  // is given explicitly.
  return {
      {"Panels/Panel.json", R"({"name": "Panel", "tag": "UI", "position": [0, 1, 0]})"},
      {"Holder.json", R"({"name": "Holder", "components": [
          {"type": "ClipHolder", "fields": {"Clip": "Anim/Wave.anim", "ByStem": "Wave"}}]})"},
      {"Anim/Wave.anim", R"({"length": 1.0, "loop": true, "tracks": [
          {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}]})"},
      {"Anim/Hero.controller", R"({"parameters": [{"name": "Go", "type": "trigger"}], "default": "Idle",
          "states": [{"name": "Idle", "clip": "Anim/Wave.anim"}, {"name": "Run"}],
          "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"param": "Go"}]}]})"},
      {"Sounds/click.wav", MakeWav(800)},
      {"Textures/red.png", TinyPng()},
      {"Meshes/Tri.mesh.json", R"({"positions": [0, 0, 0, 1, 0, 0, 0, 1, 0], "uvs": [0, 0, 1, 0, 0, 1]})"},
      {"Texts/Credits.txt", "Made with care.\nСпасибо!\n"},
      {"Data/blob.bin", std::string("\0\1\2\3\xff", 5)},
  };
}

// Writes SourceAssets (plus hidden files the packer must skip) under `dir`.
inline void WriteSources(const std::string& dir, const std::string& dependencies = "") {
  for (auto& [name, bytes] : SourceAssets()) WriteFile(fs::path(dir) / name, bytes);
  WriteFile(fs::path(dir) / ".hidden", "not an asset");
  WriteFile(fs::path(dir) / ".git" / "config", "not an asset");
  // Begins with a dot too, but is written only when the caller gives its text.
  if (!dependencies.empty()) WriteFile(fs::path(dir) / ".dependencies", dependencies);
}

}  // namespace engine::testing
