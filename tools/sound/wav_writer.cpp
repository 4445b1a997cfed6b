/*
 * Builds a complete WAV file in memory: EncodeWav rejects input the header cannot describe, then
 * appends header fields and samples through the little-endian Put helpers, so the order of the
 * calls is the file layout.
 */
#include "tools/sound/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Brannoc::Tools {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// The array size admits only four-character literals, and the terminating zero is left out.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int16_t ToPcm16(double sample) {
  // Scaling by 32767 on both sides keeps zero centred: -1.0 gives -32767, so -32768 never occurs.
  const double clamped = std::clamp(sample, -1.0, 1.0);
  return int16_t(std::lround(clamped * 32767.0));
}

std::vector<uint8_t> EncodeWav(const Audio& audio) {
  if (audio.Channels < 1 || audio.Channels > 2 || audio.Rate <= 0) throw std::invalid_argument("EncodeWav: one or two channels at a positive rate");
  const uint64_t data_bytes = uint64_t(audio.Samples.size()) * 2;
  // The RIFF size counts the 36 header bytes after it plus the data, and that sum must fit 32
  // bits.
  if (data_bytes > 0xFFFFFFFFull - 36) throw std::invalid_argument("EncodeWav: more sound than a WAV file holds");
  const uint32_t block_align = uint32_t(audio.Channels) * 2;
  std::vector<uint8_t> out;
  out.reserve(44 + std::size_t(data_bytes));
  PutTag(out, "RIFF");
  Put32(out, uint32_t(36 + data_bytes));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);                             // size of the format block
  Put16(out, 1);                              // PCM
  Put16(out, uint32_t(audio.Channels));
  Put32(out, uint32_t(audio.Rate));
  Put32(out, uint32_t(audio.Rate) * block_align);  // bytes per second
  Put16(out, block_align);
  Put16(out, 16);                             // bits per sample
  PutTag(out, "data");
  Put32(out, uint32_t(data_bytes));
  // Samples are already interleaved, so they go out in stored order; -1.0 becomes 0x8001, written
  // as 01 80.
  for (double s : audio.Samples) Put16(out, uint16_t(ToPcm16(s)));
  return out;
}

}  // namespace Brannoc::Tools
