// manifest: the manifest bundle of a folder of bundles.
#include "engine/assets/bundle_writer.h"
#include "tools/content/content_tool.h"

namespace Brannoc::Tools {
namespace {

int Run(const std::vector<std::string>& raw, CommandIo& io) {
  const Arguments args = ParseArguments(raw, {"--name"}, {});
  ExpectPositional(args, 1, 1, "DIR");
  // WriteManifestBundle does both the checking and the writing. It hands its failure back as a
  // Result, so Ok() has to be tested before Value() is used; the error text becomes a ToolError to
  // end the command like other bad input.
  engine::Result<engine::TextManifest> m = engine::WriteManifestBundle(args.Positional[0], args.Option("--name").value_or(""));
  if (!m.Ok()) throw ToolError(m.Error());
  // The path uses the name in the returned manifest, not the --name option, so it is also right
  // when the option was not given.
  const std::filesystem::path out = std::filesystem::path(args.Positional[0]) / m.Value().Name;
  io.Out << out.string() << ": manifest bundle, version " << m.Value().Hash << "\n";
  return kExitOk;
}

}  // namespace

Command ManifestCommand() {
  return {"manifest", "DIR [--name NAME]", "the manifest bundle of a folder of bundles",
          "Reads every bundle's text manifest (NAME.manifest) in DIR, checks each bundle against it, and\n"
          "writes the manifest bundle DIR/NAME with its own DIR/NAME.manifest. NAME is DIR's folder name\n"
          "(the platform's folder on the bundle server) unless --name gives it. The manifest bundle holds\n"
          "one asset, bundles.manifest.json: every bundle's name, version hash and dependencies. A bundle\n"
          "that does not match its text manifest, or a dependency that is not in DIR, is an error.\n",
          &Run};
}

}  // namespace Brannoc::Tools
