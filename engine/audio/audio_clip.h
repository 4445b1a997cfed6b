// Sound assets: WAV and OGG Vorbis clips, read from a file or from bytes (an asset bundle's entry).
//
//   std::shared_ptr<AudioClip> click = AudioClip::Load("content/sounds/click.wav");   // name "click"
//   if (!click) ...                               // the error line is already in the log
//   auto dash = AudioClip::FromBytes(bundleBytes, "Dash");                 // WAV or OGG, by content
//   float seconds = dash->Length();
//   engine::AssetTable::Add<AudioClip>("Dash", dash);   // template fields name it "Dash"
//
// A clip keeps its encoded bytes; the facts (length, channels, frequency) are read when it is made,
// with or without a sound device, so headless runs know every clip's length. The sound back end
// decodes the bytes for playback when it first plays the clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
 public:
  enum class Format { WAV, OGG };

  // The clip in the file at `path`, named after the file without folder and extension. A file
  // that is missing or not a readable WAV or OGG is logged as an error and gives an empty pointer.
  static std::shared_ptr<AudioClip> Load(const std::string& path);
  // The clip encoded in `bytes` (copied). Errors as for Load.
  static std::shared_ptr<AudioClip> FromBytes(std::string_view bytes, std::string name);
  static std::shared_ptr<AudioClip> FromBytes(std::vector<uint8_t> bytes, std::string name);

  const std::string& Name() const { return name_; }
  Format GetFormat() const { return format_; }
  // Seconds of sound at the clip's own frequency.
  float Length() const { return length_; }
  int Channels() const { return channels_; }
  int Frequency() const { return frequency_; }
  // Sample frames (one sample per channel each).
  int64_t Samples() const { return samples_; }
  // The encoded file.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  AudioClip() = default;
  std::string name_;
  Format format_ = Format::WAV;
  float length_ = 0;
  int channels_ = 0;
  int frequency_ = 0;
  int64_t samples_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
