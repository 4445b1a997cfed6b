// A sound recipe: what brannoc-sound renders into one WAV file.
//
//   Recipe recipe = ParseRecipe(text, "content/sounds/Dash_1.json");   // throws RecipeError
//   Audio audio = Render(recipe);                                        // synth.h
//
// Two kinds of recipe share one voice model:
// - an effect ("kind": "effect") is a list of layers, each a voice started at a time for a length,
//   mixed into a mono clip of a fixed length;
// - music ("kind": "music") is a set of instruments (each a stack of voices tuned by ratio to the
//   note) and tracks that play patterns of notes at a tempo, rendered as a stereo loop whose
//   length is exactly the song's bars in samples.
// content/sounds/README.md describes every field. Values are checked as they are read: an unknown
// field, a wrong type, a value out of range or a non-finite number is a RecipeError naming the file
// and the field's path.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Brannoc::Tools {

inline constexpr int kSampleRate = 44100;

// A recipe that cannot be rendered: what() is "FILE: FIELD: problem".
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value over time: points (seconds from the voice's start, value), held before the first and
// after the last; between points linear or, for frequencies, exponential (equal ratios per second).
struct Curve {
  std::vector<std::pair<double, double>> Points;
  bool Exponential = false;

  double At(double seconds) const;
  static Curve Constant(double value) { return Curve{{{0.0, value}}, false}; }
};

enum class Wave { SINE, SQUARE, SAW, TRIANGLE, NOISE };
enum class FilterType { NONE, LOW_PASS, HIGH_PASS, BAND_PASS };

// Attack (linear rise), decay to the sustain level and release to silence after the gate closes
// (both exponential-shaped and ending exactly at zero). Seconds, sustain 0..1.
struct Envelope {
  double Attack = 0.005;
  double Decay = 0.0;
  double Sustain = 1.0;
  double Release = 0.02;
};

struct Filter {
  FilterType Type = FilterType::NONE;
  Curve Cutoff = Curve::Constant(1000.0);  // Hz
  double Resonance = 0.707;                // Q
};

// One oscillator through an envelope, a filter and a drive stage.
struct Voice {
  Wave Shape = Wave::SINE;
  // Hz in effects and for an instrument voice with "frequency"; a multiple of the note's frequency
  // for an instrument voice with "ratio".
  Curve Pitch = Curve::Constant(440.0);
  bool PitchIsRatio = false;
  double Duty = 0.5;  // square only
  Envelope Env;
  Filter Filt;
  double Drive = 0.0;  // 0 clean; larger values saturate harder (tanh)
  double Gain = 1.0;
};

struct Echo {
  double Delay = 0.25;     // seconds
  double Feedback = 0.3;   // 0..0.95
  double Mix = 0.3;        // wet level, 0..1
};

struct Reverb {
  double Room = 0.5;  // 0..1: longer tail
  double Damp = 0.5;  // 0..1: darker tail
  double Mix = 0.2;   // wet level, 0..1
};

struct EffectLayer {
  Voice Sound;
  double Start = 0.0;     // seconds into the clip
  double Duration = 0.1;  // seconds, release included
};

struct EffectRecipe {
  double Duration = 0.0;  // seconds; the clip's exact length
  uint32_t Seed = 1;
  double Peak = 0.8;      // the clip is scaled so that its largest sample is this (of full scale)
  std::vector<EffectLayer> Layers;
  std::optional<Echo> EchoFx;
  std::optional<Reverb> ReverbFx;
};

struct Instrument {
  std::string Name;
  std::vector<Voice> Voices;
  double Gain = 1.0;
  double Pan = 0.0;         // -1 left .. 1 right
  double Gate = 0.9;        // share of a note's length before its release starts
  double DefaultNote = 440.0;  // Hz of "x" in a pattern
  double ReverbSend = 0.0;  // 0..1
  double EchoSend = 0.0;    // 0..1
};

struct Note {
  double Beat = 0.0;       // from the start of the song
  double Beats = 1.0;      // length
  double Frequency = 440.0;
  double Velocity = 1.0;
};

struct Track {
  std::size_t InstrumentIndex = 0;
  std::vector<Note> Notes;
};

struct MusicRecipe {
  double Tempo = 120.0;  // beats per minute
  int BeatsPerBar = 4;
  int Bars = 8;
  uint32_t Seed = 1;
  double Peak = 0.8;
  std::vector<Instrument> Instruments;
  std::vector<Track> Tracks;
  Echo EchoFx;
  Reverb ReverbFx;

  // The loop's exact length in sample frames.
  int64_t LoopFrames() const;
};

struct Recipe {
  std::optional<EffectRecipe> Effect;
  std::optional<MusicRecipe> Music;
};

// The frequency of a note name such as "A4" (440 Hz), "C#5", "Bb2"; no value for anything else.
std::optional<double> NoteFrequency(std::string_view name);

// Reads a recipe; `file` names it in messages. Throws RecipeError.
Recipe ParseRecipe(std::string_view text, const std::string& file);

}  // namespace Brannoc::Tools
