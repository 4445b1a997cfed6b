// bundle: packs a folder of assets into an asset bundle and writes its text manifest.
#include "engine/assets/bundle_writer.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

// Each command's source can have its own Run, since the unnamed namespace keeps the equal names
// apart at link time; only the Command returned below leads to it.
int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {}, {});
  ExpectPositional(args, 2, 2, "SRC_DIR OUT_FILE");
  engine::Result<engine::TextManifest> m = engine::PackFolder(args.Positional[0], args.Positional[1]);
  // Packing reports failure in its result. Rethrowing it as a ToolError lets RunContentTool print
  // it after the command's name and return the bad input status.
  if (!m.Ok()) throw ToolError(m.Error());
  const size_t count = m.Value().Assets.size();
  io.Out << args.Positional[1] << ": " << count << (count == 1 ? " asset, " : " assets, ") << m.Value().Size << " bytes, version "
         << m.Value().Hash << "\n";
  return kExitOk;
}

}  // namespace

Command BundleCommand() {
  // The values go by position: name, usage, summary, help, function. The command list shows the
  // name and summary, while the command's own help shows name, usage and help text.
  return {"bundle", "SRC_DIR OUT_FILE", "packs a folder of assets into an asset bundle",
          "Packs every file under SRC_DIR into the asset bundle OUT_FILE (a zip archive; the bundle is named\n"
          "after OUT_FILE's file name) and writes its text manifest beside it as OUT_FILE.manifest. Assets\n"
          "are named by their paths inside SRC_DIR; the ending tells the kind: .json templates, .mesh.json\n"
          "meshes, .anim clips, .controller animator controllers, .png textures and sprites, .wav and .ogg\n"
          "sounds, .txt texts; other files are kept as bytes. Hidden files are left out; SRC_DIR/.dependencies\n"
          "lists the bundles this one depends on, one name a line. The version (the sixth line of the text\n"
          "manifest) is a hash of the assets' names and contents, so packing the same files again gives the\n"
          "same version and the same bytes.\n",
          &Run};
}

}  // namespace Brannoc::Tools
