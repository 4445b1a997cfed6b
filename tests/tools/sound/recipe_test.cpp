/*
 * Runs the sound tool in-process on recipes written to a temporary folder and checks its exit
 * status, its exact or leading error text and whether an output file appears. Two small valid
 * recipes are the starting point: one test renders them unchanged, and the table of bad recipes
 * alters a fresh copy for each row, so a refusal can be traced to that one alteration. The last
 * two tests leave the tool aside and call the note-name parser and the curve evaluation directly.
 */
#include "tools/sound/recipe.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/temp_folder.h"
#include "tools/sound/sound_tool.h"

namespace {

using namespace Brannoc::Tools;
using Json = nlohmann::json;
using Brannoc::Testing::TempFolder;

struct ToolRun {
  int status;
  std::string out, err;
};

// The tool takes its output streams as arguments, so both texts are caught in memory without
// redirecting the process's own streams.
ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunSoundTool(args, out, err);
  return {status, out.str(), err.str()};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the tool opens it. Opening truncates, so a test can reuse one name for many recipes.
void WriteText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Attack and release add up to 0.06 s, inside the layer's 0.1 s. A row below that changes one
// field therefore breaks only the rule it is aimed at.
Json Effect() {
  return Json::parse(R"({"kind": "effect", "duration": 0.2, "seed": 3,
    "layers": [{"wave": "sine", "frequency": 440, "duration": 0.1, "envelope": {"attack": 0.01, "release": 0.05},
                "filter": {"type": "low", "cutoff": {"from": 3000, "to": 500}}}]})");
}

// Pattern "a" lasts 1 + 1 + 2 = 4 beats and fills the single bar. "short" lasts 3 and no track
// plays it here; it is there for the row that swaps it in.
Json Music() {
  return Json::parse(R"({"kind": "music", "tempo": 120, "bars": 1,
    "instruments": {"bell": {"voices": [{"wave": "sine"}]}},
    "patterns": {"a": {"notes": "C4 E4 G4:2"}, "short": {"notes": "C4 E4 G4"}},
    "tracks": [{"instrument": "bell", "play": ["a"]}]})");
}

TEST(RecipeTest, GoodRecipesRender) {
  TempFolder temp;
  for (const Json& recipe : {Effect(), Music()}) {
    WriteText(temp.Path() / "good.json", recipe.dump());
    // Nothing here creates the "out" folder, so the run passes only if the tool makes it.
    const ToolRun run = Tool({(temp.Path() / "good.json").string(), (temp.Path() / "out" / "good.wav").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "out" / "good.wav"));
  }
}

// Each bad recipe is refused with exit status 2, one line naming the file and the field, and no
// file written.
TEST(RecipeTest, BadRecipesAreRefusedNamingFileAndField) {
  struct Case {
    const char* what;
    std::function<std::string()> text;
    std::string message;  // after "brannoc-sound: FILE: "
  };
  // The returned closure outlives this call, so it captures the change by value. The recipe is
  // built anew whenever the text is asked for, and no row sees another's edits.
  auto effect = [](std::function<void(Json&)> change) {
    return [change] {
      Json j = Effect();
      change(j);
      return j.dump();
    };
  };
  auto music = [](std::function<void(Json&)> change) {
    return [change] {
      Json j = Music();
      change(j);
      return j.dump();
    };
  };
  // Messages give the field as a path from the recipe's root, with indexes counted from zero. Some
  // rows break a relation between fields and not a single range: a release of 0.2 with the attack
  // of 0.01 makes 0.21 s in a 0.1 s layer, and a sweep going from 0.05 back to 0.01 is reported at
  // the second point's time, points[1][0].
  const Case cases[] = {
      {"unknown oscillator", effect([](Json& j) { j["layers"][0]["wave"] = "sawtooth"; }),
       "layers[0].wave: unknown oscillator \"sawtooth\" (sine, square, saw, triangle, noise)"},
      {"negative duration", effect([](Json& j) { j["duration"] = -0.5; }), "duration: -0.5 is outside 0.001..10"},
      {"negative layer duration", effect([](Json& j) { j["layers"][0]["duration"] = -1; }), "layers[0].duration: -1 is outside 0.0005..10"},
      {"missing layers", effect([](Json& j) { j.erase("layers"); }), "layers: missing"},
      {"missing wave", effect([](Json& j) { j["layers"][0].erase("wave"); }), "layers[0].wave: missing"},
      {"missing frequency", effect([](Json& j) { j["layers"][0].erase("frequency"); }), "layers[0].frequency: missing"},
      {"missing kind", effect([](Json& j) { j.erase("kind"); }), "kind: missing"},
      {"unknown kind", effect([](Json& j) { j["kind"] = "song"; }), "kind: unknown kind \"song\" (effect, music)"},
      {"misspelt field", effect([](Json& j) { j["layers"][0]["gian"] = 0.5; }), "layers[0].gian: unknown field"},
      {"unknown filter", effect([](Json& j) { j["layers"][0]["filter"]["type"] = "notch"; }),
       "layers[0].filter.type: unknown filter \"notch\" (low, high, band)"},
      {"number as text", effect([](Json& j) { j["layers"][0]["gain"] = "loud"; }), "layers[0].gain: expected a number, found string"},
      {"out of range", effect([](Json& j) { j["layers"][0]["filter"]["cutoff"]["to"] = 30000; }),
       "layers[0].filter.cutoff.to: 30000 is outside 10..20000"},
      {"not a note", effect([](Json& j) { j["layers"][0]["frequency"] = "H4"; }),
       "layers[0].frequency: \"H4\" is not a note name (such as A4, C#5, Bb2)"},
      {"negative seed", effect([](Json& j) { j["seed"] = -1; }), "seed: expected a whole number 0..4294967295"},
      {"envelope longer than layer", effect([](Json& j) { j["layers"][0]["envelope"]["release"] = 0.2; }),
       "layers[0].envelope: attack and release are longer than the layer's duration"},
      {"sweep times go back", effect([](Json& j) { j["layers"][0]["frequency"] = Json::parse("{\"points\": [[0.05, 200], [0.01, 300]]}"); }),
       "layers[0].frequency.points[1][0]: times must not go back"},
      {"patterns too short", music([](Json& j) { j["tracks"][0]["play"] = {"short"}; }),
       "tracks[0].play: the patterns last 3 beats; the song is 4 (1 bars of 4)"},
      {"unknown pattern", music([](Json& j) { j["tracks"][0]["play"] = {"a", "b"}; }), "tracks[0].play[1]: no pattern \"b\""},
      {"unknown instrument", music([](Json& j) { j["tracks"][0]["instrument"] = "tuba"; }), "tracks[0].instrument: no instrument \"tuba\""},
      {"bad token", music([](Json& j) { j["patterns"]["a"]["notes"] = "C4 E4:x G4:2"; }),
       "patterns.a.notes: \"E4:x\": \"x\" is not a number in 0.015625..256"},
      {"unknown oscillator in an instrument", music([](Json& j) { j["instruments"]["bell"]["voices"][0]["wave"] = "pulse"; }),
       "instruments.bell.voices[0].wave: unknown oscillator \"pulse\" (sine, square, saw, triangle, noise)"},
      {"fractional bars", music([](Json& j) { j["bars"] = 1.5; }), "bars: expected a whole number"},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    const auto recipe = temp.Path() / "Bad.json";
    const auto wav = temp.Path() / "Bad.wav";
    WriteText(recipe, c.text());
    const ToolRun run = Tool({recipe.string(), wav.string()});
    EXPECT_EQ(run.status, 2) << c.what;
    // The whole error text is compared, closing newline included, so an extra diagnostic fails the
    // row too.
    EXPECT_EQ(run.err, "brannoc-sound: " + recipe.string() + ": " + c.message + "\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(wav)) << c.what;
  }
}

// NaN and infinities are no JSON numbers; a number beyond a double's range is refused as well.
TEST(RecipeTest, TextThatIsNotJsonIsRefused) {
  TempFolder temp;
  // Besides the bad numbers, an object without its closing brace and an empty file must take the
  // same path.
  for (const char* text : {R"({"kind": "effect", "duration": NaN})", R"({"kind": "effect", "duration": Infinity})",
                           R"({"kind": "effect", "duration": 1e999})", R"({"kind": "effect", "duration": 0.2)", ""}) {
    const auto recipe = temp.Path() / "NaN.json";
    WriteText(recipe, text);
    const ToolRun run = Tool({recipe.string(), (temp.Path() / "NaN.wav").string()});
    EXPECT_EQ(run.status, 2) << text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix is left unchecked.
    EXPECT_EQ(run.err.rfind("brannoc-sound: " + recipe.string() + ": not JSON: ", 0), 0u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "NaN.wav")) << text;
  }
}

TEST(RecipeTest, ArgumentsAndFilesAreChecked) {
  TempFolder temp;
  const ToolRun none = Tool({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err.rfind("brannoc-sound: expected RECIPE.json OUT.wav|OUT.ogg (got 0 arguments)\n", 0), 0u) << none.err;
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: brannoc-sound RECIPE.json OUT.wav|OUT.ogg\n", 0), 0u);
  // This file is never written, so the message must differ from the one for text that is not JSON.
  const auto missing = temp.Path() / "Missing.json";
  const ToolRun run = Tool({missing.string(), (temp.Path() / "x.wav").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "brannoc-sound: " + missing.string() + ": cannot be read\n");
}

TEST(RecipeTest, NoteNames) {
  struct Case {
    const char* name;
    double hz;  // 440 * 2^((midi - 69) / 12)
  };
  // C4 is midi 60, so 440 * 2^(-9/12) = 261.6256. C-1 and G9 are midi 0 and 127, and C#4 and Db4
  // are two spellings of midi 61.
  const Case cases[] = {{"A4", 440.0},     {"A5", 880.0},      {"A0", 27.5},      {"C4", 261.6255653}, {"C#4", 277.1826310},
                        {"Db4", 277.1826310}, {"Bb2", 116.5409404}, {"G9", 12543.85395}, {"C-1", 8.1757989}};
  for (const Case& c : cases) {
    const auto hz = NoteFrequency(c.name);
    ASSERT_TRUE(hz) << c.name;
    // The tolerance scales with the pitch, about 4.4e-6 Hz at A4, because the table's values are
    // rounded.
    EXPECT_NEAR(*hz, c.hz, c.hz * 1e-8) << c.name;
  }
  // A name needs an upper-case letter A to G and an octave, and the whole text must be used up:
  // "C4x" fails although it begins with a good note.
  for (const char* bad : {"", "A", "H4", "a4", "A10", "A#", "Ab-", "C4x", "#4"}) EXPECT_FALSE(NoteFrequency(bad)) << bad;
}

TEST(RecipeTest, CurvesHoldTheirEndsAndSweepExponentially) {
  // The flag selects the exponential sweep: half-way gives 100 * (400 / 100)^0.5 = 200, where a
  // straight line would give 250.
  const Curve sweep{{{0.0, 100.0}, {1.0, 400.0}}, true};
  EXPECT_DOUBLE_EQ(sweep.At(-1.0), 100.0);
  EXPECT_NEAR(sweep.At(0.5), 200.0, 1e-9);  // half-way in time is half-way in octaves
  EXPECT_DOUBLE_EQ(sweep.At(2.0), 400.0);
  // The segments differ in length, so time must be scaled within each: 2.0 is half-way from 1.0 to
  // 3.0, giving (400 + 0) / 2 = 200.
  const Curve line{{{0.0, 100.0}, {1.0, 400.0}, {3.0, 0.0}}, false};
  EXPECT_NEAR(line.At(0.5), 250.0, 1e-9);
  EXPECT_NEAR(line.At(2.0), 200.0, 1e-9);
}

}  // namespace
