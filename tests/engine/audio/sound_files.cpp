/*
 * Makes short test sounds in memory, so the audio tests need no sound files on disk. Both makers
 * round the length to whole frames and take each value from the same 440 Hz tone, with all
 * channels alike. The WAV is put together byte by byte; the OGG goes through the Vorbis encoder
 * and is gathered page by page. Each returns the whole file as a string.
 */
#include "sound_files.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace engine::testing {

namespace {

// Lowest byte first, as WAV files need, whatever the machine's own order: 0x01020304 becomes 04 03
// 02 01.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}

// The frame counts from the start of the sound, so the tone runs on without a jump from one
// encoder block to the next.
float Tone(int64_t frame, int frequency) { return 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * float(frame) / float(frequency)); }

}  // namespace

std::string MakeWav(double seconds, int frequency, int channels, WavSamples samples) {
  const int64_t frames = std::llround(seconds * frequency);
  const int bytes_per_sample = samples == WavSamples::U8 ? 1 : samples == WavSamples::S16 ? 2 : 4;
  std::string data;
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      float v = Tone(f, frequency);
      // 8-bit WAV samples are unsigned with silence at 128; a peak of 0.3 gives values from 90 to
      // 166.
      if (samples == WavSamples::U8) data.push_back(char(uint8_t(128 + std::lround(v * 127))));
      else if (samples == WavSamples::S16) Put16(data, uint16_t(int16_t(std::lround(v * 32767))));
      else {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put32(data, bits);
      }
    }
  std::string out = "RIFF";
  // The RIFF size leaves out the first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
  // the data chunk's header make 36. Half a second of 16-bit mono at 22050 Hz has 22050 data
  // bytes, so 22086 is written.
  Put32(out, uint32_t(36 + data.size()));
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, samples == WavSamples::F32 ? 3 : 1);  // IEEE float or PCM
  Put16(out, uint16_t(channels));
  Put32(out, uint32_t(frequency));
  Put32(out, uint32_t(frequency * channels * bytes_per_sample));
  Put16(out, uint16_t(channels * bytes_per_sample));
  Put16(out, uint16_t(bytes_per_sample * 8));
  out += "data";
  Put32(out, uint32_t(data.size()));
  return out + data;
}

std::string MakeOgg(double seconds, int frequency, int channels) {
  std::string out;
  // Copies the page at once, because its pointers lead into the stream's own memory, which later
  // calls reuse.
  auto put_page = [&](const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  };
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, frequency, 0.1f) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The stream's serial number; a fixed one keeps it from varying between runs.
  ogg_stream_init(&stream, 7);
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // The headers are flushed, not just paged out, since Vorbis audio must begin on a fresh page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) put_page(page);

  const int64_t frames = std::llround(seconds * frequency);
  int64_t done = 0;
  bool end = false;
  while (!end) {
    // At 0.3 s and 22050 Hz there are 6615 frames: six blocks of 1024, one of 471, then 0, which
    // tells the encoder that the sound is over.
    int64_t n = std::min<int64_t>(frames - done, 1024);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(n));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = Tone(done + i, frequency);
      vorbis_analysis_wrote(&dsp, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) {
          put_page(page);
          // The loop ends on the page marked as last, not when the frames run out, because the
          // encoder still holds packets then.
          if (ogg_page_eos(&page)) end = true;
        }
      }
    }
  }
  // Cleared in the reverse order of setup, as the block and the encoder state refer to what was
  // set up before them.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace engine::testing
