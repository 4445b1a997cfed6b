// Small sound files made by the tests themselves.
#pragma once

#include <cstdint>
#include <string>

namespace engine::testing {

enum class WavSamples { U8, S16, F32 };

// A WAV file of a 440 Hz tone.
std::string MakeWav(double seconds, int frequency, int channels, WavSamples samples = WavSamples::S16);
// An OGG Vorbis file of a 440 Hz tone, encoded with libvorbisenc.
std::string MakeOgg(double seconds, int frequency, int channels);

}  // namespace engine::testing
