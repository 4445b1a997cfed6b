// The engine's layers: every include of an engine header or source points down, to a module of a
// lower layer (or to its own module), and nothing in the engine includes the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The layer of each engine module; a module may include its own headers and those of modules in
// lower layers only. Modules of one layer do not include each other.
const std::map<std::string, int> kLayers = {
    // Nothing but the language and the standard library: log, math, results, files, the screen,
    // the System interface, the run's options and the Host through which modules reach the app.
    {"core", 0},
    // Callback lists and the clock: small facilities every module above may use.
    {"event", 1},
    {"time", 1},
    // Routines wait on the clock (Seconds, Realtime, frames).
    {"routine", 2},
    // Objects, components and scenes: they run routines and raise events.
    {"scene", 3},
    // Services on scenes, each on its own: input, platform services, tweens, physics, audio,
    // animation and the renderer.
    {"input", 4},
    {"platform", 4},
    {"tween", 4},
    {"physics", 4},
    {"audio", 4},
    {"anim", 4},
    {"render", 4},
    // Built from several services: the window (input into the renderer's context), the interface
    // toolkit (renderer, tweens, input) and asset bundles (loaders of meshes, textures, sounds and
    // clips, downloads through the platform).
    {"window", 5},
    {"ui", 5},
    {"assets", 5},
    // The ad service draws house ads with the interface toolkit and names the app's facts.
    {"ads", 6},
    // The app drives everything through the frame; nothing includes it.
    {"app", 7},
};

struct SourceFile {
  std::string path;  // from the project root: engine/<module>/...
  std::string text;
};

// The path an #include line names ("engine/app/runtime.h"), or empty when the line is not one.
std::string IncludedPath(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
  const size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
  return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The first folder of a path ("engine/app/runtime.h" -> "engine"), and the one after it ("app").
std::string Folder(const std::string& path, int depth) {
  size_t start = 0;
  for (int d = 0; d < depth; ++d) {
    start = path.find('/', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = path.find('/', start);
  return end == std::string::npos ? std::string() : path.substr(start, end - start);
}

// Every include that breaks the layers, as "path:line: what is wrong".
std::vector<std::string> Violations(const std::vector<SourceFile>& files) {
  std::vector<std::string> out;
  for (const SourceFile& f : files) {
    const std::string own = Folder(f.path, 1);
    auto own_layer = kLayers.find(own);
    if (own_layer == kLayers.end()) {
      out.push_back(f.path + ":1: module '" + own + "' has no layer in the table of layers_test.cpp");
      continue;
    }
    std::istringstream in(f.text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string included = IncludedPath(line);
      const std::string top = Folder(included, 0);
      if (top != "engine" && top != "game") continue;
      const std::string where = f.path + ":" + std::to_string(number) + ": includes " + included;
      if (top == "game") {
        out.push_back(where + ": the engine never includes the game");
        continue;
      }
      const std::string target = Folder(included, 1);
      if (target == own) continue;
      auto target_layer = kLayers.find(target);
      if (target_layer == kLayers.end()) {
        out.push_back(where + ": module '" + target + "' has no layer");
      } else if (target_layer->second >= own_layer->second) {
        out.push_back(where + ": " + own + " (layer " + std::to_string(own_layer->second) + ") may include only lower layers, and " +
                      target + " is layer " + std::to_string(target_layer->second));
      }
    }
  }
  return out;
}

std::vector<SourceFile> EngineSources(const std::filesystem::path& root) {
  std::vector<SourceFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "engine")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    files.push_back({std::filesystem::relative(entry.path(), root).generic_string(), text.str()});
  }
  return files;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Layers, EveryEngineIncludePointsDown) {
  const std::filesystem::path root = BRANNOC_SOURCE_DIR;
  // Every module of the table is a folder of the engine, and every folder has a layer (a source
  // in an unknown folder is reported below).
  for (const auto& [module, layer] : kLayers) EXPECT_TRUE(std::filesystem::is_directory(root / "engine" / module)) << module;
  const std::vector<std::string> found = Violations(EngineSources(root));
  EXPECT_TRUE(found.empty()) << Joined(found);
}

// The check itself, on made-up files: what it must report, word for word, and what it must let be.
struct CheckCase {
  const char* name;
  SourceFile file;
  std::vector<std::string> expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class LayerCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(LayerCheck, ReportsFileLineAndReason) { EXPECT_EQ(Violations({GetParam().file}), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, LayerCheck,
    ::testing::Values(
        CheckCase{"SceneIncludingTheApp",
                  {"engine/scene/object.cpp", "#include \"engine/scene/object.h\"\n\n#include \"engine/app/runtime.h\"\n"},
                  {"engine/scene/object.cpp:3: includes engine/app/runtime.h: scene (layer 3) may include only lower layers, "
                   "and app is layer 7"}},
        CheckCase{"CoreIncludingAnything",
                  {"engine/core/log.cpp", "#include <cstdio>\n#include <engine/event/event.h>\n"},
                  {"engine/core/log.cpp:2: includes engine/event/event.h: core (layer 0) may include only lower layers, "
                   "and event is layer 1"}},
        CheckCase{"ModulesOfOneLayer",
                  {"engine/render/camera.h", "  #  include \"engine/input/input.h\"\n"},
                  {"engine/render/camera.h:1: includes engine/input/input.h: render (layer 4) may include only lower layers, "
                   "and input is layer 4"}},
        CheckCase{"TheGame",
                  {"engine/ui/text.cpp", "#include \"game/core/level.h\"\n"},
                  {"engine/ui/text.cpp:1: includes game/core/level.h: the engine never includes the game"}},
        CheckCase{"AnUnknownModule",
                  {"engine/net/socket.cpp", "#include \"engine/core/log.h\"\n"},
                  {"engine/net/socket.cpp:1: module 'net' has no layer in the table of layers_test.cpp"}},
        CheckCase{"DownwardsAndItsOwn",
                  {"engine/app/runtime.cpp",
                   "#include \"engine/app/runtime.h\"\n#include \"engine/scene/scene.h\"\n#include \"engine/core/log.h\"\n"
                   "// engine/app/app.h named in a comment is no include\n"},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
