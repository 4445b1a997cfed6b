// 16-bit PCM WAV: the 44-byte RIFF header (format 1) and little-endian samples, rounded to the
// nearest step and held inside full scale.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/sound/synth.h"

namespace Brannoc::Tools {

std::vector<uint8_t> EncodeWav(const Audio& audio);

// -1..1 to a 16-bit sample (values beyond full scale are held at it).
int16_t ToPcm16(double sample);

}  // namespace Brannoc::Tools
