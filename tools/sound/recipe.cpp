/*
 * Turns a recipe's JSON text into the plain structs that the renderer plays, refusing bad input
 * with a RecipeError that carries the field's path. ParseRecipe wraps the root in a Reader and
 * hands it to ReadEffect or ReadMusic, which build nested Readers for layers, instruments,
 * patterns and tracks. A Reader notes each name it is asked for, so Done() has to come after the
 * last read of its object. ReadMusic reads instruments and patterns before tracks, because tracks
 * refer to both by name. Curve::At, LoopFrames and NoteFrequency do the arithmetic on times and
 * pitches.
 */
#include "tools/sound/recipe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace Brannoc::Tools {

// Needs Points in time order, which ReadCurve enforces. Two points may share a time and so make a
// step: the earlier value holds at that instant and the later one just after it.
double Curve::At(double seconds) const {
  if (Points.empty()) return 0.0;
  if (seconds <= Points.front().first) return Points.front().second;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const auto& [t1, v1] = Points[i];
    // The first point not before `seconds` ends the segment, so `seconds` lies after t0 and x
    // falls in 0..1.
    if (seconds > t1) continue;
    const auto& [t0, v0] = Points[i - 1];
    const double span = t1 - t0;
    const double x = span > 0 ? (seconds - t0) / span : 1.0;
    // Exponential between two positive values: equal ratios in equal times, as pitch is heard.
    if (Exponential && v0 > 0 && v1 > 0) return v0 * std::pow(v1 / v0, x);
    // Halfway from 880 to 220 this gives 550, where the exponential branch gives 880 * 0.25^0.5 =
    // 440. A zero or negative end value also lands here, as a ratio would have no meaning.
    return v0 + (v1 - v0) * x;
  }
  return Points.back().second;
}

// Rounds once for the whole loop, so no error builds up per beat: 8 bars of 4 beats at tempo 120
// last 16 s, which is 705600 frames.
int64_t MusicRecipe::LoopFrames() const {
  const double seconds = double(Bars) * double(BeatsPerBar) * 60.0 / Tempo;
  return int64_t(std::llround(seconds * kSampleRate));
}

// Accepts a capital letter, an optional # or b, an optional minus and exactly one octave digit,
// hence 2 to 4 characters. Lower case and two-digit octaves give no value.
std::optional<double> NoteFrequency(std::string_view name) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (name.size() < 2 || name.size() > 4) return std::nullopt;
  const char letter = name[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  // May leave 0..11 after the accidental: Cb4 becomes -1 and so equals B3, and B#4 becomes 12 and
  // so equals C5.
  int semitone = kSemitone[letter - 'A'];
  std::size_t at = 1;
  if (name[at] == '#') ++semitone, ++at;
  else if (name[at] == 'b') --semitone, ++at;
  // The size test above admits "A#", which has nothing left for the octave.
  if (at >= name.size()) return std::nullopt;
  bool negative = false;
  if (name[at] == '-') negative = true, ++at;
  if (at + 1 != name.size() || name[at] < '0' || name[at] > '9') return std::nullopt;
  const int octave = (negative ? -1 : 1) * (name[at] - '0');
  // MIDI numbering, where C-1 is 0 and A4 is (4 + 1) * 12 + 9 = 69. Bb2 gives 36 + 10 = 46, or
  // about 116.5 Hz.
  const int midi = (octave + 1) * 12 + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {

using Json = nlohmann::json;

// Reads one JSON object, refusing fields it was not asked about once Done() is called.
class Reader {
 public:
  // Keeps references to the JSON value and the file name, so both must outlive the Reader. An
  // empty path marks the root, whose fields are then named without a prefix.
  Reader(const Json& value, std::string path, const std::string& file) : value_(value), path_(std::move(path)), file_(file) {
    if (!value_.is_object()) Fail(path_, "expected an object, found " + std::string(value_.type_name()));
  }

  // Being noreturn lets callers go on as if the check had passed, and lets ReadWave end without a
  // return.
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw RecipeError(file_ + ": " + (field.empty() ? std::string("(top)") : field) + ": " + problem);
  }

  std::string Field(std::string_view name) const { return path_.empty() ? std::string(name) : path_ + "." + std::string(name); }

  // Marks the name as known even when it is absent, which is what lets Done() accept an optional
  // field. A field set to null counts as present and fails later on its type.
  bool Has(std::string_view name) {
    seen_.insert(std::string(name));
    return value_.contains(std::string(name));
  }

  const Json& Get(std::string_view name) {
    if (!Has(name)) Fail(Field(name), "missing");
    return value_.at(std::string(name));
  }

  // Both bounds are allowed values. The fallback is returned without a range check, so it is up to
  // the caller to pass a sensible one.
  double Number(std::string_view name, double min, double max, std::optional<double> fallback = std::nullopt) {
    if (!Has(name)) {
      if (fallback) return *fallback;
      Fail(Field(name), "missing");
    }
    return CheckNumber(value_.at(std::string(name)), Field(name), min, max);
  }

  double CheckNumber(const Json& v, const std::string& field, double min, double max) const {
    if (!v.is_number()) Fail(field, "expected a number, found " + std::string(v.type_name()));
    const double x = v.get<double>();
    // Has to come before the range test: NaN compares false with both bounds and would pass it.
    if (!std::isfinite(x)) Fail(field, "not a finite number");
    if (x < min || x > max) Fail(field, Range(x, min, max));
    return x;
  }

  std::string Text(std::string_view name, std::optional<std::string> fallback = std::nullopt) {
    if (!Has(name)) {
      if (fallback) return *fallback;
      Fail(Field(name), "missing");
    }
    const Json& v = value_.at(std::string(name));
    if (!v.is_string()) Fail(Field(name), "expected a string, found " + std::string(v.type_name()));
    return v.get<std::string>();
  }

  // The child keeps its own set of seen names, so the parent's Done() does not look inside it; the
  // child needs its own Done().
  Reader Object(std::string_view name) { return Reader(Get(name), Field(name), file_); }
  const std::string& File() const { return file_; }

  // Every field of the object must have been asked for: a misspelt field is an error, not a default.
  void Done() const {
    for (const auto& [key, v] : value_.items())
      if (!seen_.count(key)) Fail(Field(key), "unknown field");
  }

 private:
  static std::string Range(double x, double min, double max) {
    std::ostringstream s;
    s << x << " is outside " << min << ".." << max;
    return s.str();
  }

  const Json& value_;
  std::string path_;
  const std::string& file_;
  std::set<std::string> seen_;
};

// Hz. Lies below half of kSampleRate (22050), the highest frequency that samples at that rate can
// hold.
constexpr double kMaxFrequency = 20000.0;

// A note name returns before the range test; the highest one, B#9, is about 16744 Hz and stays
// under kMaxFrequency. Without `notes`, a string fails as a wrong type.
double CurveValue(const Reader& r, const Json& v, const std::string& field, double min, double max, bool notes) {
  if (notes && v.is_string()) {
    const auto f = NoteFrequency(v.get<std::string>());
    if (!f) r.Fail(field, "\"" + v.get<std::string>() + "\" is not a note name (such as A4, C#5, Bb2)");
    return *f;
  }
  return r.CheckNumber(v, field, min, max);
}

// A number, a note name (when `notes`), {"from", "to", "time", "curve"} or {"points", "curve"}.
// `default_time` is the sweep's length when "time" is left out (none: "time" is required).
Curve ReadCurve(Reader& parent, std::string_view name, double min, double max, bool notes, bool exponential,
                std::optional<double> default_time) {
  // Fails when the field is missing, so callers for whom it is optional test Has() first.
  const Json& v = parent.Get(name);
  const std::string field = parent.Field(name);
  if (!v.is_object()) return Curve::Constant(CurveValue(parent, v, field, min, max, notes));
  Reader r(v, field, parent.File());
  Curve curve;
  // The caller's choice is only the default; a "curve" field overrides it.
  curve.Exponential = exponential;
  if (r.Has("curve")) {
    const std::string shape = r.Text("curve");
    if (shape == "exp") curve.Exponential = true;
    else if (shape == "linear") curve.Exponential = false;
    else r.Fail(r.Field("curve"), "unknown curve \"" + shape + "\" (exp, linear)");
  }
  // When "points" is given, "from", "to" and "time" are never asked for, so Done() refuses a curve
  // that mixes the two forms.
  if (r.Has("points")) {
    const Json& points = r.Get("points");
    const std::string pf = r.Field("points");
    if (!points.is_array() || points.empty()) r.Fail(pf, "expected a non-empty array of [seconds, value]");
    // Below the smallest allowed time, so the first point passes the order test.
    double last = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string at = pf + "[" + std::to_string(i) + "]";
      if (!points[i].is_array() || points[i].size() != 2) r.Fail(at, "expected [seconds, value]");
      const double t = r.CheckNumber(points[i][0], at + "[0]", 0.0, 60.0);
      // Equal times are let through, as they make a step; a time that went back would break the
      // search in Curve::At.
      if (t < last) r.Fail(at + "[0]", "times must not go back");
      last = t;
      curve.Points.emplace_back(t, CurveValue(r, points[i][1], at + "[1]", min, max, notes));
    }
  } else {
    const double from = CurveValue(r, r.Get("from"), r.Field("from"), min, max, notes);
    const double to = CurveValue(r, r.Get("to"), r.Field("to"), min, max, notes);
    double time = 0;
    // Without a default, Number() is called even though the field is absent, to raise its
    // "missing" error.
    if (r.Has("time") || !default_time) time = r.Number("time", 0.0, 60.0);
    else time = *default_time;
    // A time of 0 gives a step: `from` at the very start and `to` from then on.
    curve.Points = {{0.0, from}, {time, to}};
  }
  r.Done();
  return curve;
}

// A missing block or field keeps the struct's value, so a voice without an envelope still gets a 5
// ms attack and a 20 ms release.
Envelope ReadEnvelope(Reader& parent) {
  Envelope e;
  if (!parent.Has("envelope")) return e;
  Reader r = parent.Object("envelope");
  e.Attack = r.Number("attack", 0.0, 30.0, e.Attack);
  e.Decay = r.Number("decay", 0.0, 30.0, e.Decay);
  e.Sustain = r.Number("sustain", 0.0, 1.0, e.Sustain);
  e.Release = r.Number("release", 0.0, 30.0, e.Release);
  r.Done();
  return e;
}

// Without the block the type stays NONE. Once the block is there, "type" and "cutoff" are required
// and only "resonance" has a default.
Filter ReadFilter(Reader& parent, std::optional<double> default_time) {
  Filter f;
  if (!parent.Has("filter")) return f;
  Reader r = parent.Object("filter");
  const std::string type = r.Text("type");
  if (type == "low") f.Type = FilterType::LOW_PASS;
  else if (type == "high") f.Type = FilterType::HIGH_PASS;
  else if (type == "band") f.Type = FilterType::BAND_PASS;
  else r.Fail(r.Field("type"), "unknown filter \"" + type + "\" (low, high, band)");
  f.Cutoff = ReadCurve(r, "cutoff", 10.0, kMaxFrequency, true, true, default_time);
  f.Resonance = r.Number("resonance", 0.1, 30.0, f.Resonance);
  r.Done();
  return f;
}

Wave ReadWave(Reader& r) {
  const std::string wave = r.Text("wave");
  if (wave == "sine") return Wave::SINE;
  if (wave == "square") return Wave::SQUARE;
  if (wave == "saw") return Wave::SAW;
  if (wave == "triangle") return Wave::TRIANGLE;
  if (wave == "noise") return Wave::NOISE;
  r.Fail(r.Field("wave"), "unknown oscillator \"" + wave + "\" (sine, square, saw, triangle, noise)");
}

// The voice fields of an effect layer or an instrument voice. An instrument voice may give a
// "ratio" to the note instead of a "frequency"; sweeps there need their "time".
Voice ReadVoice(Reader& r, bool instrument, std::optional<double> default_time) {
  // Done() is left to the caller, because an effect layer keeps "start" and "duration" in the same
  // object.
  Voice v;
  v.Shape = ReadWave(r);
  // The test of `instrument` comes first so that "ratio" is not marked as seen in an effect layer,
  // where Done() then reports it as unknown.
  const bool has_ratio = instrument && r.Has("ratio");
  if (has_ratio && r.Has("frequency")) r.Fail(r.Field("ratio"), "give either \"ratio\" or \"frequency\", not both");
  if (has_ratio) {
    v.Pitch = ReadCurve(r, "ratio", 0.01, 64.0, false, true, default_time);
    v.PitchIsRatio = true;
  } else if (r.Has("frequency")) {
    v.Pitch = ReadCurve(r, "frequency", 1.0, kMaxFrequency, true, true, default_time);
  } else if (instrument) {
    // With neither field the voice plays the note itself, at ratio 1.
    v.Pitch = Curve::Constant(1.0);
    v.PitchIsRatio = true;
  } else if (v.Shape != Wave::NOISE) {
    // In an effect only noise may leave the frequency out; it then keeps the struct's default
    // pitch.
    r.Fail(r.Field("frequency"), "missing");
  }
  v.Duty = r.Number("duty", 0.05, 0.95, v.Duty);
  v.Env = ReadEnvelope(r);
  v.Filt = ReadFilter(r, default_time);
  v.Drive = r.Number("drive", 0.0, 50.0, v.Drive);
  v.Gain = r.Number("gain", 0.0, 10.0, v.Gain);
  return v;
}

// An effect without the block has no echo at all. Music keeps the default Echo instead, to which
// instruments send nothing unless they set "echo".
std::optional<Echo> ReadEcho(Reader& parent) {
  if (!parent.Has("echo")) return std::nullopt;
  Reader r = parent.Object("echo");
  Echo e;
  e.Delay = r.Number("delay", 0.001, 4.0);
  // Must stay below 1: repeats would not die away, and RenderMusic divides by the logarithm of the
  // feedback, which is 0 at 1.
  e.Feedback = r.Number("feedback", 0.0, 0.95, e.Feedback);
  e.Mix = r.Number("mix", 0.0, 1.0, e.Mix);
  r.Done();
  return e;
}

std::optional<Reverb> ReadReverb(Reader& parent) {
  if (!parent.Has("reverb")) return std::nullopt;
  Reader r = parent.Object("reverb");
  Reverb v;
  v.Room = r.Number("room", 0.0, 1.0, v.Room);
  v.Damp = r.Number("damp", 0.0, 1.0, v.Damp);
  v.Mix = r.Number("mix", 0.0, 1.0, v.Mix);
  r.Done();
  return v;
}

uint32_t ReadSeed(Reader& r) {
  if (!r.Has("seed")) return 1;
  const Json& v = r.Get("seed");
  // Compared as 64-bit before narrowing, so 4294967296 is refused rather than wrapped to 0. A
  // value written as 1.0 is a float in JSON and is refused too.
  if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > int64_t(UINT32_MAX))
    r.Fail(r.Field("seed"), "expected a whole number 0..4294967295");
  return uint32_t(v.get<int64_t>());
}

EffectRecipe ReadEffect(Reader& r) {
  EffectRecipe e;
  e.Duration = r.Number("duration", 0.001, 10.0);
  e.Seed = ReadSeed(r);
  e.Peak = r.Number("peak", 0.05, 0.99, e.Peak);
  const Json& layers = r.Get("layers");
  if (!layers.is_array() || layers.empty()) r.Fail(r.Field("layers"), "expected a non-empty array of layers");
  for (std::size_t i = 0; i < layers.size(); ++i) {
    Reader l(layers[i], "layers[" + std::to_string(i) + "]", r.File());
    EffectLayer layer;
    // A layer may run past the clip's end; AddVoice drops those frames.
    layer.Start = l.Number("start", 0.0, e.Duration, 0.0);
    layer.Duration = l.Number("duration", 0.0005, 10.0);
    // Passing the layer's length makes a sweep without "time" last the whole layer.
    layer.Sound = ReadVoice(l, false, layer.Duration);
    // RenderEffect closes the gate at duration minus release, so the attack has to fit before
    // that. The margin absorbs rounding: 0.1 + 0.2 comes out slightly above 0.3. The default
    // envelope needs 0.025 s, so a shorter layer has to set its own.
    if (layer.Sound.Env.Attack + layer.Sound.Env.Release > layer.Duration + 1e-9)
      l.Fail(l.Field("envelope"), "attack and release are longer than the layer's duration");
    l.Done();
    e.Layers.push_back(std::move(layer));
  }
  e.EchoFx = ReadEcho(r);
  e.ReverbFx = ReadReverb(r);
  return e;
}

// One pattern's notes from its text: tokens separated by spaces, each a note (C4, F#3, Bb2), a chord
// (C4+E4+G4), "x" (the instrument's own note) or a rest ("." or "r"), then ":BEATS" for a length
// other than the pattern's step and "@VELOCITY" (0..1) for a softer note.
struct PatternNote {
  // Beat counts from the pattern's start; ReadMusic adds the pattern's place in the track.
  double Beat, Beats, Velocity;
  std::optional<double> Frequency;  // none: the instrument's own note
};
struct Pattern {
  std::vector<PatternNote> Notes;
  // Length so far, rests included; while reading it is also the position of the next token.
  double Beats = 0;
};

// With step 0.5, "C4 . E4:2" puts C4 at beat 0 and E4 at beat 1, and the pattern lasts 3 beats.
Pattern ReadPattern(Reader& r) {
  const double step = r.Number("step", 1.0 / 64, 64.0, 1.0);
  const std::string text = r.Text("notes");
  const std::string field = r.Field("notes");
  Pattern p;
  std::istringstream words(text);
  std::string token;
  while (words >> token) {
    std::string body = token;
    double beats = step, velocity = 1.0;
    auto number = [&](std::string s, double min, double max) {
      std::size_t used = 0;
      double x = 0;
      try {
        x = std::stod(s, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // std::stod stops at the first character it cannot use, so the whole string must have been
      // consumed: "0.5x" is refused. An empty string throws and arrives here with `used` at 0.
      if (used == 0 || used != s.size() || !std::isfinite(x) || x < min || x > max) {
        std::ostringstream problem;
        problem << "\"" << token << "\": \"" << s << "\" is not a number in " << min << ".." << max;
        r.Fail(field, problem.str());
      }
      return x;
    };
    if (auto at = body.find('@'); at != std::string::npos) {
      velocity = number(body.substr(at + 1), 0.0, 1.0);
      body.resize(at);
    }
    if (auto colon = body.find(':'); colon != std::string::npos) {
      beats = number(body.substr(colon + 1), 1.0 / 64, 256.0);
      body.resize(colon);
    }
    if (body != "." && body != "r") {
      std::size_t from = 0;
      while (true) {
        const std::size_t plus = body.find('+', from);
        // Each part of a chord gets the same Beat, since p.Beats moves on only after the loop. A
        // trailing plus, as in "C4+", yields an empty name, which is refused.
        const std::string name = body.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        if (name == "x") {
          p.Notes.push_back({p.Beats, beats, velocity, std::nullopt});
        } else {
          const auto f = NoteFrequency(name);
          if (!f) r.Fail(field, "\"" + token + "\": \"" + name + "\" is not a note, \"x\" or a rest");
          p.Notes.push_back({p.Beats, beats, velocity, *f});
        }
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
    }
    p.Beats += beats;
  }
  // Every token adds at least 1/64 beat, so zero means the text was empty or blank.
  if (p.Beats <= 0) r.Fail(field, "holds no notes or rests");
  r.Done();
  return p;
}

MusicRecipe ReadMusic(Reader& r) {
  MusicRecipe m;
  m.Tempo = r.Number("tempo", 40.0, 300.0);
  m.BeatsPerBar = int(r.Number("beats_per_bar", 1.0, 16.0, 4.0));
  m.Bars = int(r.Number("bars", 1.0, 256.0));
  // Compares the truncated count with the number itself, so 8.5 bars is refused.
  if (double(m.Bars) != r.Number("bars", 1.0, 256.0)) r.Fail(r.Field("bars"), "expected a whole number");
  m.Seed = ReadSeed(r);
  m.Peak = r.Number("peak", 0.05, 0.99, m.Peak);
  if (auto echo = ReadEcho(r)) m.EchoFx = *echo;
  if (auto reverb = ReadReverb(r)) m.ReverbFx = *reverb;

  // Makes sure the value is an object before its members are walked, and supplies their paths.
  Reader instruments = r.Object("instruments");
  std::map<std::string, std::size_t> instrument_index;
  // nlohmann::json sorts an object's keys by default, so instruments are numbered by name and not
  // by their order in the recipe.
  for (const auto& [name, value] : r.Get("instruments").items()) {
    instruments.Has(name);
    Reader in(value, instruments.Field(name), r.File());
    Instrument inst;
    inst.Name = name;
    inst.Gain = in.Number("gain", 0.0, 10.0, inst.Gain);
    inst.Pan = in.Number("pan", -1.0, 1.0, inst.Pan);
    inst.Gate = in.Number("gate", 0.01, 1.0, inst.Gate);
    inst.ReverbSend = in.Number("reverb", 0.0, 1.0, inst.ReverbSend);
    inst.EchoSend = in.Number("echo", 0.0, 1.0, inst.EchoSend);
    if (in.Has("note")) {
      const Json& note = in.Get("note");
      inst.DefaultNote = CurveValue(in, note, in.Field("note"), 1.0, kMaxFrequency, true);
    }
    const Json& voices = in.Get("voices");
    if (!voices.is_array() || voices.empty()) in.Fail(in.Field("voices"), "expected a non-empty array of voices");
    for (std::size_t i = 0; i < voices.size(); ++i) {
      Reader vr(voices[i], in.Field("voices") + "[" + std::to_string(i) + "]", r.File());
      // One voice serves notes of different lengths, so there is no default sweep time to pass.
      inst.Voices.push_back(ReadVoice(vr, true, std::nullopt));
      vr.Done();
    }
    in.Done();
    // Taken before the push_back, when the size is still the new instrument's index.
    instrument_index[name] = m.Instruments.size();
    m.Instruments.push_back(std::move(inst));
  }
  if (m.Instruments.empty()) r.Fail(r.Field("instruments"), "no instruments");

  Reader patterns = r.Object("patterns");
  std::map<std::string, Pattern> pattern_by_name;
  for (const auto& [name, value] : r.Get("patterns").items()) {
    patterns.Has(name);
    Reader pr(value, patterns.Field(name), r.File());
    // ReadPattern calls Done() itself, unlike ReadVoice.
    pattern_by_name[name] = ReadPattern(pr);
  }

  const double song_beats = double(m.Bars) * m.BeatsPerBar;
  const Json& tracks = r.Get("tracks");
  if (!tracks.is_array() || tracks.empty()) r.Fail(r.Field("tracks"), "expected a non-empty array of tracks");
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Reader tr(tracks[i], "tracks[" + std::to_string(i) + "]", r.File());
    const std::string instrument = tr.Text("instrument");
    const auto found = instrument_index.find(instrument);
    if (found == instrument_index.end()) tr.Fail(tr.Field("instrument"), "no instrument \"" + instrument + "\"");
    Track track;
    track.InstrumentIndex = found->second;
    const Json& play = tr.Get("play");
    if (!play.is_array() || play.empty()) tr.Fail(tr.Field("play"), "expected a non-empty array of pattern names");
    double beat = 0;
    for (std::size_t k = 0; k < play.size(); ++k) {
      const std::string at = tr.Field("play") + "[" + std::to_string(k) + "]";
      if (!play[k].is_string()) tr.Fail(at, "expected a pattern name");
      const auto p = pattern_by_name.find(play[k].get<std::string>());
      if (p == pattern_by_name.end()) tr.Fail(at, "no pattern \"" + play[k].get<std::string>() + "\"");
      // Makes the beat absolute: a note at 0.5 in the second play of a 4-beat pattern lands on
      // 4.5. "x" is resolved here, so one pattern can sound at a different pitch on each
      // instrument.
      for (const PatternNote& n : p->second.Notes)
        track.Notes.push_back({beat + n.Beat, n.Beats, n.Frequency.value_or(m.Instruments[track.InstrumentIndex].DefaultNote), n.Velocity});
      beat += p->second.Beats;
    }
    // Each track must fill the song exactly, as RenderMusic folds whatever lies past the loop back
    // onto its start. The margin allows for steps such as 0.1 that do not add up exactly in
    // binary.
    if (std::abs(beat - song_beats) > 1e-6) {
      std::ostringstream s;
      s << "the patterns last " << beat << " beats; the song is " << song_beats << " (" << m.Bars << " bars of " << m.BeatsPerBar << ")";
      tr.Fail(tr.Field("play"), s.str());
    }
    tr.Done();
    m.Tracks.push_back(std::move(track));
  }
  return m;
}

}  // namespace

Recipe ParseRecipe(std::string_view text, const std::string& file) {
  Json root;
  try {
    root = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {  // a syntax error, or a number too large for a double
    throw RecipeError(file + ": not JSON: " + e.what());
  }
  Reader r(root, "", file);
  const std::string kind = r.Text("kind");
  Recipe recipe;
  // Exactly one of Effect and Music is set on return; Render relies on this when it dereferences
  // Music for want of an Effect.
  if (kind == "effect") recipe.Effect = ReadEffect(r);
  else if (kind == "music") recipe.Music = ReadMusic(r);
  else r.Fail("kind", "unknown kind \"" + kind + "\" (effect, music)");
  // Only the type is checked and the text is dropped; asking for it keeps Done() from calling it
  // unknown.
  if (r.Has("about")) {
    if (!r.Get("about").is_string()) r.Fail("about", "expected a string");
  }
  // Comes last because it covers the root fields read by ReadEffect and ReadMusic as well.
  r.Done();
  return recipe;
}

}  // namespace Brannoc::Tools
