/*
 * Runs the command line from arguments to exit status: reads the recipe, parses and renders it,
 * encodes the samples in memory and only then touches the output path. Failures are reported on
 * the stream passed as `err` and turned into kExitBadInput, including exceptions derived from
 * std::exception thrown along the way.
 */
#include "tools/sound/sound_tool.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/sound/ogg_writer.h"
#include "tools/sound/recipe.h"
#include "tools/sound/synth.h"
#include "tools/sound/wav_writer.h"

namespace Brannoc::Tools {

namespace {

constexpr const char* kUsage =
    "Usage: brannoc-sound RECIPE.json OUT.wav|OUT.ogg\n\n"
    "Renders a sound recipe (an effect or a music loop; content/sounds/README.md describes the\n"
    "format) at 44100 Hz, mono for effects, stereo for music: into a 16-bit PCM WAV file, or, when\n"
    "OUT ends in .ogg, an OGG Vorbis file (quality 0.4, about 128 kbit/s for stereo). The same\n"
    "recipe gives the same bytes on every run.\n\n"
    "Exit status: 0 written; 2 for a bad recipe or arguments, with a message on standard error\n"
    "naming the file and the field.\n";

}  // namespace

int RunSoundTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return kExitOk;
  }
  if (args.size() != 2) {
    err << "brannoc-sound: expected RECIPE.json OUT.wav|OUT.ogg (got " << args.size() << " arguments)\n\n" << kUsage;
    return kExitBadInput;
  }
  const std::string& recipe_file = args[0];
  const std::filesystem::path out_file = args[1];
  try {
    std::ifstream in(recipe_file, std::ios::binary);
    if (!in) {
      err << "brannoc-sound: " << recipe_file << ": cannot be read\n";
      return kExitBadInput;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Recipe recipe = ParseRecipe(text, recipe_file);
    const Audio audio = Render(recipe);
    // The stream's serial number comes from the recipe, so the file is the same on every run.
    const uint32_t seed = recipe.Music ? recipe.Music->Seed : recipe.Effect ? recipe.Effect->Seed : 1u;
    // The comparison is exact, so any other ending, ".OGG" included, gets WAV data.
    const std::vector<uint8_t> bytes = out_file.extension() == ".ogg" ? EncodeOgg(audio, seed) : EncodeWav(audio);
    // A bare file name has no parent, and create_directories would be handed an empty path.
    if (out_file.has_parent_path()) std::filesystem::create_directories(out_file.parent_path());
    // Written beside the target and renamed, so that a failed run leaves no half file behind.
    const std::filesystem::path partial = out_file.string() + ".partial";
    {
      // The inner scope closes the stream before the rename; Windows does not normally rename a
      // file that is still open.
      std::ofstream file(partial, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      // Also catches a failed open, since writing to an unopened stream sets its error state.
      if (!file) {
        err << "brannoc-sound: " << out_file.string() << ": cannot be written\n";
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, so the message above and the
        // status below stand.
        std::filesystem::remove(partial, ignored);
        return kExitBadInput;
      }
    }
    // Replaces an existing output file; a failure throws and ends in the general handler below.
    std::filesystem::rename(partial, out_file);
  } catch (const RecipeError& e) {
    // RecipeError derives from std::exception, so its handler has to come first. Its text already
    // starts with the file name, which the general handler has to add.
    err << "brannoc-sound: " << e.what() << "\n";
    return kExitBadInput;
  } catch (const std::exception& e) {
    err << "brannoc-sound: " << recipe_file << ": " << e.what() << "\n";
    return kExitBadInput;
  }
  return kExitOk;
}

}  // namespace Brannoc::Tools
