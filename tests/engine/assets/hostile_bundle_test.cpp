// Bundles our packer never makes: more entries or more unpacked bytes than a bundle may hold,
// names that would leave the bundle's folder, symbolic links, entries whose size is a lie. Each is
// refused with a line that names the bundle, the asset and what is wrong; and the version hash
// changes with any change of the contents.
#include <gtest/gtest.h>

#include <set>

#include "tests/support/bundle_fixture.h"
#include "tests/engine/assets/crafted_zip.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/log.h"

namespace {

using namespace engine;
using namespace engine::testing;

// The error LoadFromBytes gives for the archive, or "" when it opens.
std::string OpenError(const CraftedZip& zip) {
  LogCapture log;
  std::string error;
  auto bundle = AssetBundle::LoadFromBytes(zip.Bytes(), "crafted", &error);
  if (bundle) return {};
  EXPECT_EQ(log.Lines(LogLevel::ERROR), std::vector<std::string>{error});
  return error;
}

TEST(HostileBundles, EntryCountAndUnpackedSizesAreCapped) {
  const std::string refused = "Bundle \"crafted\" could not be loaded: ";
  {
    CraftedZip zip;
    for (size_t i = 0; i <= AssetBundle::kMaxAssets; ++i) zip.Add({.name = "a" + std::to_string(i)});
    EXPECT_EQ(OpenError(zip), refused + "it holds 16385 entries, more than the limit of 16384");
  }
  {
    CraftedZip zip;
    for (size_t i = 0; i < AssetBundle::kMaxAssets; ++i) zip.Add({.name = "a" + std::to_string(i)});
    EXPECT_EQ(OpenError(zip), "") << "exactly the limit opens";
  }
  {
    CraftedZip zip;  // each at the limit of one asset, five of them past the limit of a bundle
    for (int i = 0; i < 5; ++i) zip.Add({.name = "z" + std::to_string(i), .data = "0", .declared_size = 256u << 20});
    EXPECT_EQ(OpenError(zip), refused + "its assets unpack to 1342177280 bytes, more than the limit of 1073741824");
  }
  {
    CraftedZip zip;
    zip.Add({.name = "ok.txt", .data = "fine"});
    zip.Add({.name = "big.bin", .data = "0", .declared_size = (256u << 20) + 1});
    EXPECT_EQ(OpenError(zip), refused + "asset \"big.bin\" unpacks to 268435457 bytes, more than the limit of 268435456 for one asset");
  }
}

TEST(HostileBundles, NamesThatLeaveTheBundleAreRefused) {
  struct Case {
    std::string name;
    std::string why;  // empty: the name is fine
  };
  const Case cases[] = {
      {"a/b.json", ""},
      {"a..b", ""},
      {"..a/b..", ""},
      {"Folder/", ""},  // a folder entry, skipped
      {"a/.b", ""},
      {"../x", "it holds a \"..\" part"},
      {"a/../../b", "it holds a \"..\" part"},
      {"a/..", "it holds a \"..\" part"},
      {"../", "it holds a \"..\" part"},
      {"./x", "it holds a \".\" part"},
      {"a//b", "it holds an empty part"},
      {"/x", "it begins with \"/\""},
      {"/", "it begins with \"/\""},
      {"C:\\x", "it begins with a drive letter"},
      {"c:x", "it begins with a drive letter"},
      {"a\\b", "it holds \"\\\""},
  };
  for (const Case& c : cases) {
    CraftedZip zip;
    zip.Add({.name = "fine.txt", .data = "fine"});
    zip.Add({.name = c.name, .data = c.name.back() == '/' ? "" : "data"});
    std::string expected;
    if (!c.why.empty()) expected = "Bundle \"crafted\" could not be loaded: asset \"" + c.name + "\" has an unsafe name: " + c.why;
    EXPECT_EQ(OpenError(zip), expected) << c.name;
  }
}

TEST(HostileBundles, OnlyRegularFilesAreAssets) {
  struct Case {
    uint32_t mode;
    std::string why;
  };
  const Case cases[] = {
      {0100644, ""},
      {0000644, ""},  // no file type given: as our packer's archives and most tools write
      {0120777, "asset \"entry\" is a symbolic link, not a file"},
      {0010644, "asset \"entry\" is not a regular file"},  // a pipe
      {0060644, "asset \"entry\" is not a regular file"},  // a block device
  };
  for (const Case& c : cases) {
    CraftedZip zip;
    zip.Add({.name = "entry", .data = "/etc/passwd", .unix_mode = c.mode});
    EXPECT_EQ(OpenError(zip), c.why.empty() ? "" : "Bundle \"crafted\" could not be loaded: " + c.why) << std::oct << c.mode;
  }
}

TEST(HostileBundles, AnEntryOfAnotherSizeThanItDeclaresSaysSo) {
  CraftedZip zip;
  zip.Add({.name = "long.txt", .data = "0123456789", .declared_size = 5});
  zip.Add({.name = "short.txt", .data = "012", .declared_size = 5});
  zip.Add({.name = "true.txt", .data = "01234"});
  LogCapture log;
  auto bundle = AssetBundle::LoadFromBytes(zip.Bytes(), "crafted");
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->LoadBytes("long.txt"));
  EXPECT_FALSE(bundle->LoadBytes("short.txt"));
  EXPECT_EQ(bundle->LoadBytes("true.txt"), "01234");
  EXPECT_EQ(log.Lines(LogLevel::ERROR),
            (std::vector<std::string>{
                "Asset \"long.txt\" of bundle \"crafted\" could not be read: it holds 10 bytes, more than the 5 it declares",
                "Asset \"short.txt\" of bundle \"crafted\" could not be read: it holds 3 bytes, fewer than the 5 it declares"}));
}

// Same contents, same version; any change of a name, a byte, a size or the set of assets, a new one.
TEST(HostileBundles, TheVersionHashFollowsEveryChange) {
  TempFolder dir;
  using Assets = std::vector<std::pair<std::string, std::string>>;
  auto hash_of = [&](const Assets& assets) {
    std::string file = dir.Path() + "/b";
    EXPECT_EQ(WriteBundleFile(file, assets), "");
    auto bundle = AssetBundle::LoadFromFile(file);
    return bundle ? bundle->ContentHash() : std::string();
  };
  const Assets base = {{"a.txt", "hello"}, {"b.png", "not really a png"}, {"c/d.json", "{}"}};
  const std::string first = hash_of(base);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(hash_of(base), first);
  const Assets changed[] = {
      {{"a.txt", "hellp"}, {"b.png", "not really a png"}, {"c/d.json", "{}"}},       // a byte, deflated
      {{"a.txt", "hello"}, {"b.png", "not really a pnh"}, {"c/d.json", "{}"}},       // a byte, stored
      {{"a.txt", "hello!"}, {"b.png", "not really a png"}, {"c/d.json", "{}"}},      // a size
      {{"a.txt", "hello"}, {"b.png", "not really a png"}, {"c/e.json", "{}"}},       // a name
      {{"a.txt", "hello"}, {"b.png", "not really a png"}},                           // one fewer
      {{"a.txt", "hello"}, {"b.png", "not really a png"}, {"c/d.json", "{}"}, {"e", ""}},  // one more, empty
      {{"a.txt", "hell"}, {"b.png", "onot really a png"}, {"c/d.json", "{}"}},       // a byte moved across
      {{"a.tx", "thello"}, {"b.png", "not really a png"}, {"c/d.json", "{}"}},       // name and bytes meet
  };
  std::set<std::string> seen{first};
  for (const Assets& assets : changed) EXPECT_TRUE(seen.insert(hash_of(assets)).second) << assets[0].first;
}

}  // namespace
