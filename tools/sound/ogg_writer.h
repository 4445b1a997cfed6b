// OGG Vorbis, for the music: a 30-second stereo loop is 5.4 MB as 16-bit WAV and a tenth of that
// as Vorbis. Encoded with libvorbisenc at a fixed quality and stream serial number, so the same
// samples give the same bytes on every run; the decoded stream has exactly the samples' length
// (the last page's granule position trims the codec's padding), which keeps a loop's length.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/sound/synth.h"

namespace Brannoc::Tools {

// Vorbis VBR quality: -0.1 (smallest) .. 1 (best). 0.4 is about 128 kbit/s for stereo music.
inline constexpr float kOggQuality = 0.4f;

// `audio` as an OGG Vorbis file (one logical stream with serial number `serial`).
std::vector<uint8_t> EncodeOgg(const Audio& audio, uint32_t serial, float quality = kOggQuality);

}  // namespace Brannoc::Tools
