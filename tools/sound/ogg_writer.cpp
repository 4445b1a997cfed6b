/*
 * Turns interleaved samples into a complete Ogg Vorbis stream held in memory. EncodeOgg checks the
 * format, sets up the libvorbis and libogg state in an Encoder, sends the three header packets,
 * then feeds the samples in chunks. Data passes from analysis blocks to packets to pages, and
 * PutPage appends each page to the result. The headers must come before the audio, and the loop
 * ends only once the page marked as end of stream is out.
 */
#include "tools/sound/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

namespace Brannoc::Tools {

namespace {

// The encoder's state, cleared in reverse order of making whatever happens.
struct Encoder {
  vorbis_info Info;
  vorbis_comment Comment;
  vorbis_dsp_state Dsp;
  vorbis_block Block;
  ogg_stream_state Stream;
  bool Ready = false;

  Encoder(const Audio& audio, uint32_t serial, float quality) {
    vorbis_info_init(&Info);
    vorbis_comment_init(&Comment);
    // A destructor does not run for an object whose constructor throws, so the two structures
    // already initialised are cleared here by hand.
    if (vorbis_encode_init_vbr(&Info, audio.Channels, audio.Rate, quality) != 0) {
      vorbis_comment_clear(&Comment);
      vorbis_info_clear(&Info);
      throw std::invalid_argument("EncodeOgg: libvorbisenc refuses these channels, rate or quality");
    }
    vorbis_analysis_init(&Dsp, &Info);
    vorbis_block_init(&Dsp, &Block);
    // The mask keeps the serial non-negative as an int: 0x80000001 becomes 1.
    ogg_stream_init(&Stream, int(serial & 0x7FFFFFFF));
    Ready = true;
  }
  ~Encoder() {
    if (!Ready) return;
    ogg_stream_clear(&Stream);
    vorbis_block_clear(&Block);
    vorbis_dsp_clear(&Dsp);
    vorbis_comment_clear(&Comment);
    vorbis_info_clear(&Info);
  }
  // The libvorbis structures hold pointers to one another (Dsp to Info, Block to Dsp), so a copy
  // would point into the original and clear its memory twice.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

// A page points into the stream's own buffers, which later libogg calls reuse, so its bytes are
// copied at once.
void PutPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOgg(const Audio& audio, uint32_t serial, float quality) {
  if (audio.Channels < 1 || audio.Channels > 2 || audio.Rate <= 0) throw std::invalid_argument("EncodeOgg: one or two channels at a positive rate");
  Encoder enc(audio, serial, quality);
  std::vector<uint8_t> out;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&enc.Dsp, &enc.Comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&enc.Stream, &header);
  ogg_stream_packetin(&enc.Stream, &header_comment);
  ogg_stream_packetin(&enc.Stream, &header_code);
  ogg_page page;
  // The headers on pages of their own, as the format asks.
  while (ogg_stream_flush(&enc.Stream, &page)) PutPage(out, page);

  constexpr int64_t kChunk = 4096;
  const int64_t frames = audio.Frames();
  int64_t done = 0;
  bool eos = false;
  while (!eos) {
    // 10000 frames go in as 4096, 4096 and 1808; the next pass has n = 0 and signals the end.
    const int64_t n = std::min(frames - done, kChunk);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&enc.Dsp, int(n));
      // Samples are interleaved by channel: in stereo, done = 4096, i = 2, c = 1 reads index 4098
      // * 2 + 1 = 8197.
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < audio.Channels; ++c)
          buffer[c][i] = float(std::clamp(audio.Samples[size_t((done + i) * audio.Channels + c)], -1.0, 1.0));
      vorbis_analysis_wrote(&enc.Dsp, int(n));
      done += n;
    } else {
      vorbis_analysis_wrote(&enc.Dsp, 0);  // the end of the stream
    }
    // A chunk may yield no block or several, since the encoder holds samples back for look-ahead,
    // so each level is drained before more is fed.
    while (vorbis_analysis_blockout(&enc.Dsp, &enc.Block) == 1) {
      vorbis_analysis(&enc.Block, nullptr);
      vorbis_bitrate_addblock(&enc.Block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&enc.Dsp, &packet)) {
        ogg_stream_packetin(&enc.Stream, &packet);
        while (ogg_stream_pageout(&enc.Stream, &page)) {
          PutPage(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  return out;
}

}  // namespace Brannoc::Tools
