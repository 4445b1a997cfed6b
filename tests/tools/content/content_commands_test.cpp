// `brannoc-content bundle` and `brannoc-content manifest`: what they write loads in the engine.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/core/log.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "tests/support/bundle_fixture.h"
#include "tools/content/content_tool.h"

namespace {

using namespace engine;
using namespace engine::testing;

struct ToolRun {
  int status;
  std::string out, err;
};

// Calls the tool's entry point within the test process, with string streams in place of the
// standard ones, so the status and both texts can be compared without starting a program.
ToolRun Tool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = Brannoc::Tools::RunContentTool(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(ContentCommands, BundlesMadeByTheToolLoadInTheEngine) {
  TempFolder dir;
  std::string platform = dir.Path() + "/AssetBundles/Android";
  WriteSources(dir.Path() + "/src/general");
  // The extra text names the bundle that pack1 depends on; it has to come back from
  // AllDependencies("pack1") further down.
  WriteSources(dir.Path() + "/src/pack1", "general\n");

  ToolRun general = Tool({"bundle", dir.Path() + "/src/general", platform + "/general"});
  ASSERT_EQ(general.status, 0) << general.err;
  ToolRun pack1 = Tool({"bundle", dir.Path() + "/src/pack1", platform + "/pack1"});
  ASSERT_EQ(pack1.status, 0) << pack1.err;
  auto bundle = AssetBundle::LoadFromFile(platform + "/general");
  ASSERT_TRUE(bundle);
  // The version hash is read from the text manifest written beside the bundle and must agree in
  // three places: the loaded bundle, the tool's output and, later, the folder's manifest bundle.
  std::string hash = HashFromTextManifest(*ReadFile(platform + "/general.manifest"));
  EXPECT_EQ(bundle->ContentHash(), hash);
  EXPECT_EQ(general.out, platform + "/general: " + std::to_string(SourceAssets().size()) + " assets, " +
                             std::to_string(fs::file_size(platform + "/general")) + " bytes, version " + hash + "\n");
  auto panel = bundle->Load<Template>("Panels/Panel.json");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Root().Name(), "Panel");

  // Given only the folder, the command has to find the bundles itself, so both must have been
  // built before. Its output takes the folder's name, here Android.
  ToolRun manifest = Tool({"manifest", platform});
  ASSERT_EQ(manifest.status, 0) << manifest.err;
  auto m = AssetBundle::LoadFromFile(platform + "/Android");
  ASSERT_TRUE(m);
  auto listed = m->Load<BundleManifest>(BundleManifest::kAssetName);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->AllBundles(), (std::vector<std::string>{"general", "pack1"}));
  EXPECT_EQ(listed->Hash("general"), hash);
  EXPECT_EQ(listed->AllDependencies("pack1"), std::vector<std::string>{"general"});

  // --name replaces the folder's name for the output files. By now the folder also holds the
  // Android manifest bundle of the first run.
  ToolRun named = Tool({"manifest", platform, "--name", "Manifest"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_TRUE(fs::exists(platform + "/Manifest.manifest"));
}

TEST(ContentCommands, BadInputIsAMessageAndStatusTwo) {
  TempFolder dir;
  WriteSources(dir.Path() + "/src");
  LogCapture quiet;
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  // One mistake per case: a source folder that is absent, a space in the bundle name, a missing
  // argument, an absent manifest folder, and an unknown option. The last case passes a folder that
  // exists, so that the option is what gets reported and not the folder.
  for (auto& c : std::vector<Case>{
           {{"bundle", dir.Path() + "/missing", dir.Path() + "/out/b"}, "not a folder"},
           {{"bundle", dir.Path() + "/src", dir.Path() + "/out/bad name"}, "is no bundle name"},
           {{"bundle", dir.Path() + "/src"}, "SRC_DIR OUT_FILE"},
           {{"manifest", dir.Path() + "/nothing"}, "not a folder"},
           {{"manifest", dir.Path(), "--bogus"}, "unknown option"},
       }) {
    ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << r.err;
  }
}

TEST(ContentCommands, HelpNamesBothCommands) {
  ToolRun help = Tool({"--help"});
  EXPECT_NE(help.out.find("bundle"), std::string::npos);
  EXPECT_NE(help.out.find("manifest"), std::string::npos);
  // "help bundle" prints the usage of that one command, where --help above lists the commands.
  ToolRun one = Tool({"help", "bundle"});
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("Usage: brannoc-content bundle SRC_DIR OUT_FILE"), std::string::npos);
}

}  // namespace
