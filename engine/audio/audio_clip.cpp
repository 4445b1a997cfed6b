/*
 * Makes AudioClip objects from encoded WAV or OGG Vorbis data. Load reads a file and hands its
 * contents to the string_view form of FromBytes, which copies them for the vector form, where the
 * work is done. That one picks a reader by the leading bytes, and the reader fills a Facts or
 * returns an error text. Only when the text is empty is a clip built, taking over the encoded
 * bytes; decoded sound is not kept.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/file_util.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// What a reader learns about a sound, passed back to FromBytes. It means something only when the
// reader returned an empty error.
struct Facts {
  AudioClip::Format Format = AudioClip::Format::WAV;
  int Channels = 0;
  int Frequency = 0;
  int64_t Samples = 0;
};

bool StartsWith(const std::vector<uint8_t>& b, size_t at, const char* magic) {
  size_t n = std::strlen(magic);
  // The size test keeps memcmp inside the buffer, so data shorter than the mark simply does not
  // match.
  return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

// SDL's own reader knows every WAV encoding SDL can play (PCM, float, ADPCM, mu-law); it needs no
// initialised audio subsystem.
std::string ReadWav(const std::vector<uint8_t>& bytes, Facts& facts) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return SDL_GetError();
  SDL_AudioSpec spec;
  Uint8* pcm = nullptr;
  Uint32 length = 0;
  // The 1 hands `rw` to SDL, which closes it on success and failure alike, so there is no close
  // here.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &pcm, &length)) return SDL_GetError();
  // SDL delivers decoded samples, so length and format describe the same PCM. For 16-bit stereo a
  // frame is 16 / 8 * 2 = 4 bytes, and 176400 bytes make 44100 frames.
  int frame_bytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  facts.Format = AudioClip::Format::WAV;
  facts.Channels = spec.channels;
  facts.Frequency = spec.freq;
  facts.Samples = frame_bytes > 0 ? int64_t(length) / frame_bytes : 0;
  SDL_FreeWAV(pcm);
  if (facts.Frequency <= 0 || facts.Channels <= 0) return "no sample format";
  return {};
}

// OGG Vorbis through libvorbisfile, reading from memory.
struct MemoryStream {
  const std::vector<uint8_t>* Bytes;
  size_t At = 0;
};

// Follows fread: it copies whole items only and returns how many. With 10 bytes left and items of
// 4, it copies 8 bytes and returns 2. The subtraction relies on At never passing the end, which
// MemSeek also keeps.
size_t MemRead(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<MemoryStream*>(source);
  if (size == 0) return 0;
  size_t left = s->Bytes->size() - s->At;
  size_t n = std::min(count, left / size);
  std::memcpy(out, s->Bytes->data() + s->At, n * size);
  s->At += n * size;
  return n;
}

// Refuses targets outside the buffer and leaves At unchanged then. The end itself is allowed: in
// 100 bytes, SEEK_END with offset 0 gives 100, and vorbisfile uses such a seek to find the length.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(s->At) : ogg_int64_t(s->Bytes->size());
  ogg_int64_t to = base + offset;
  if (to < 0 || to > ogg_int64_t(s->Bytes->size())) return -1;
  s->At = size_t(to);
  return 0;
}

long MemTell(void* source) { return long(static_cast<MemoryStream*>(source)->At); }

std::string ReadOgg(const std::vector<uint8_t>& bytes, Facts& facts) {
  MemoryStream stream{&bytes};
  // No close callback, because the bytes belong to the caller. Seek and tell are needed for
  // ov_pcm_total, which works only on seekable streams.
  ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File file;
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return "not an OGG Vorbis stream";
  std::string error;
  const vorbis_info* info = ov_info(&file, -1);
  ogg_int64_t total = ov_pcm_total(&file, -1);
  if (!info || info->rate <= 0 || info->channels <= 0) error = "no sample format";
  else if (total < 0) error = "the stream's length cannot be read";
  else {
    facts.Format = AudioClip::Format::OGG;
    facts.Channels = info->channels;
    facts.Frequency = int(info->rate);
    facts.Samples = total;
  }
  // Reached on the error branches too. `info` points into `file`, so its values must be copied out
  // before this call.
  ov_clear(&file);
  return error;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::vector<uint8_t> bytes, std::string name) {
  Facts facts;
  std::string error;
  // The content decides, not a file extension. A RIFF header has its size in bytes 4 to 7, so the
  // "WAVE" mark is tested at 8.
  if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE")) error = ReadWav(bytes, facts);
  else if (StartsWith(bytes, 0, "OggS")) error = ReadOgg(bytes, facts);
  else error = "not a WAV or OGG file";
  if (!error.empty()) {
    Log::Error("Audio clip '" + name + "' cannot be read: " + error);
    return nullptr;
  }
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->format_ = facts.Format;
  clip->channels_ = facts.Channels;
  clip->frequency_ = facts.Frequency;
  clip->samples_ = facts.Samples;
  // Both readers refuse a frequency of 0 or less, so the division is defined. 66150 frames at
  // 44100 Hz give 1.5 seconds.
  clip->length_ = float(double(facts.Samples) / double(facts.Frequency));
  clip->bytes_ = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string_view bytes, std::string name) {
  return FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(name));
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  std::optional<std::string> data = ReadFile(path);
  if (!data) {
    Log::Error("Audio clip file " + path + " cannot be read");
    return nullptr;
  }
  return FromBytes(std::string_view(*data), std::filesystem::path(path).stem().string());
}

}  // namespace engine
