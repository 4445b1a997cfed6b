// Asset bundles: packing a folder, listing it, loading every kind at once and asynchronously,
// failures, damaged archives, text manifests and the manifest bundle.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/app/headless_runner.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_requests.h"
#include "engine/assets/bundle_manifest.h"
#include "engine/assets/bundle_writer.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"
#include "tests/support/bundle_fixture.h"

namespace {

using namespace engine;
using namespace engine::testing;

// A component whose fields name assets: templates in the bundle name clips of the same bundle.
class ClipHolder : public Component {
  BRANNOC_COMPONENT(ClipHolder)
 public:
  std::shared_ptr<AnimationClip> Clip;
  // Holder.json names this clip by file name where Clip uses its path, yet both must end up
  // pointing at one and the same object.
  std::shared_ptr<AnimationClip> ByStem;
};
// The two names given here tie a template's document to the members. Loading Holder.json has to
// fill both of them, which the tests check by pointer.
BRANNOC_REGISTER_COMPONENT(ClipHolder) {
  r.Field("Clip", &ClipHolder::Clip);
  r.Field("ByStem", &ClipHolder::ByStem);
}

// GoogleTest builds a new fixture for each test, so a test may rewrite the sources or pack over
// out_ without another one seeing it.
class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.Path() + "/src/general";
    out_ = dir_.Path() + "/out/general";
    // The second argument lists the bundles this one depends on, one per line. Its blank line must
    // be dropped: the manifest is expected to hold just "base" and "shared".
    WriteSources(src_, "base\n\nshared\n");
    auto m = PackFolder(src_, out_);
    // A fatal failure in SetUp keeps the test body from running, so no test reads manifest_ after
    // a failed pack.
    ASSERT_TRUE(m.Ok()) << m.Error();
    manifest_ = m.Value();
  }
  // The names come in sorted order, and the comparisons with AssetNames() are comparisons of
  // vectors, so they check the order of the listing as well as its contents.
  std::vector<std::string> ExpectedNames() const {
    std::vector<std::string> names;
    for (auto& [name, bytes] : SourceAssets()) names.push_back(name);
    return names;  // a map: already sorted
  }
  TempFolder dir_;
  std::string src_, out_;
  // What the packing in SetUp returned. Tests that pack again or load from bytes compare their
  // hash with the one in here.
  TextManifest manifest_;
};

TEST_F(AssetBundleTest, APackedFolderListsItsAssetsAndWritesItsTextManifest) {
  auto bundle = AssetBundle::LoadFromFile(out_);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->Name(), "general");
  EXPECT_EQ(bundle->AssetNames(), ExpectedNames());  // hidden files left out
  EXPECT_EQ(manifest_.Assets, ExpectedNames());
  EXPECT_EQ(manifest_.Dependencies, (std::vector<std::string>{"base", "shared"}));

  auto text = ReadFile(out_ + ".manifest");
  ASSERT_TRUE(text);
  // The sixth line holds the version after its colon.
  std::vector<std::string> lines;
  // Splits at each newline; text after the last one would be left out. For "a\nb\n" the search
  // finds 1, then 3, giving "a" and "b", and the third search from 4 finds nothing and ends the
  // loop.
  for (size_t at = 0, nl; (nl = text->find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text->substr(at, nl - at));
  // Fatal, because the checks below index up to lines[6] and a shorter vector would be read past
  // its end.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "BrannocBundleManifest: 1");
  EXPECT_EQ(lines[1], "Name: general");
  // The size is that of the finished archive on disk, not the sum of its assets.
  EXPECT_EQ(lines[3], "Size: " + std::to_string(fs::file_size(out_)));
  EXPECT_EQ(lines[4], "Dependencies: base, shared");
  EXPECT_EQ(lines[5], "Hash: " + bundle->ContentHash());
  EXPECT_EQ(lines[6], "Assets: " + std::to_string(ExpectedNames().size()));
  EXPECT_EQ(HashFromTextManifest(*text), bundle->ContentHash());
  EXPECT_EQ(bundle->ContentHash().size(), 32u);
  auto parsed = TextManifest::Parse(*text, out_ + ".manifest");
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  // Parsing and writing again must give the same text, so the parser may not drop or reorder
  // anything that the writer puts in.
  EXPECT_EQ(parsed.Value().ToText(), *text);
}

TEST_F(AssetBundleTest, StandardToolsListTheArchive) {
  // With -Z1 unzip prints bare entry names, one per line, which is the form that expected is built
  // in below. Its messages go to /dev/null so that they can't mix with the listing.
  FILE* p = popen(("unzip -Z1 '" + out_ + "' 2>/dev/null").c_str(), "r");
  ASSERT_TRUE(p);
  std::string listing;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) listing += buf;
  // The exit status is only known once the pipe is closed, and the output has to be read to its
  // end first.
  int status = pclose(p);
  // When the shell can't find unzip it returns a non-zero status and the listing stays empty, so
  // the test is skipped. A non-zero status with some output still goes on to the comparison.
  if (status != 0 && listing.empty()) GTEST_SKIP() << "unzip is not installed";
  std::string expected;
  for (auto& n : ExpectedNames()) expected += n + "\n";
  EXPECT_EQ(listing, expected);
}

TEST_F(AssetBundleTest, PackingTheSameFilesAgainGivesTheSameVersion) {
  // The target lies in another folder but keeps the file name "general", so the bundle's name is
  // the same in both packings.
  auto again = PackFolder(src_, dir_.Path() + "/out2/general");
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(again.Value().Hash, manifest_.Hash);
  // Equal bytes mean that nothing which varies between two runs, such as the time of packing, may
  // get into the archive.
  EXPECT_EQ(ReadFile(dir_.Path() + "/out2/general"), ReadFile(out_));  // byte for byte
  // The file keeps its name and only its text changes, so a new hash shows that contents count and
  // not just the list of names.
  WriteFile(fs::path(src_) / "Texts/Credits.txt", "changed");
  auto changed = PackFolder(src_, dir_.Path() + "/out3/general");
  ASSERT_TRUE(changed.Ok());
  EXPECT_NE(changed.Value().Hash, manifest_.Hash);
}

TEST_F(AssetBundleTest, EveryKindLoadsAtOnce) {
  auto bundle = AssetBundle::LoadFromFile(out_);
  ASSERT_TRUE(bundle);
  LogCapture log;

  auto panel = bundle->Load<Template>("Panels/Panel.json");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Root().Name(), "Panel");

  auto clip = bundle->Load<AnimationClip>("Anim/Wave.anim");
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->Length(), 1.0f);
  // This compares shared pointers, not clips: the second Load must hand out the object made by the
  // first. The checks on the holder and the controller below rest on the same identity.
  EXPECT_EQ(bundle->Load<AnimationClip>("Anim/Wave.anim"), clip);  // made once

  // A template naming assets of its own bundle, by path and by file name.
  auto holder = bundle->Load<Template>("Holder.json");
  // On failure the last captured log line is printed as the likely reason. The test for an empty
  // log comes first because back() on an empty vector is undefined.
  ASSERT_TRUE(holder) << (log.Lines().empty() ? "" : log.Lines().back());
  auto* held = holder->Root().GetComponent<ClipHolder>();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Clip, clip);
  EXPECT_EQ(held->ByStem, clip);

  auto controller = bundle->Load<AnimatorController>("Anim/Hero.controller");
  ASSERT_TRUE(controller);
  ASSERT_EQ(controller->States().size(), 2u);
  // The state must share the clip loaded above rather than hold an equal copy. The size check
  // before it is fatal so that the index is valid.
  EXPECT_EQ(controller->States()[0].Clip, clip);

  auto sound = bundle->Load<AudioClip>("Sounds/click.wav");
  ASSERT_TRUE(sound);
  // The name drops both folder and ending: "Sounds/click.wav" becomes "click".
  EXPECT_EQ(sound->Name(), "click");
  EXPECT_FLOAT_EQ(sound->Length(), 0.1f);

  auto text = bundle->Load<std::string>("Texts/Credits.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Made with care.\nСпасибо!\n");
  EXPECT_EQ(bundle->LoadText("Texts/Credits.txt"), *text);
  // The length is given because the data starts with a zero byte; built from the literal alone,
  // the string would end there and be empty.
  EXPECT_EQ(bundle->LoadBytes("Data/blob.bin"), std::string("\0\1\2\3\xff", 5));
  EXPECT_EQ(bundle->LoadBytes("Textures/red.png"), TinyPng());
  // GoogleTest evaluates the streamed part only when the check fails. There is then at least one
  // line, so indexing the first is valid.
  EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty()) << log.Lines(LogLevel::ERROR)[0];
}

TEST_F(AssetBundleTest, LoadsFromDownloadedBytes) {
  // Raw bytes have no file name, so the bundle's name is passed along with them.
  auto bundle = AssetBundle::LoadFromBytes(*ReadFile(out_), "general");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->AssetNames(), ExpectedNames());
  EXPECT_EQ(bundle->ContentHash(), manifest_.Hash);
}

TEST_F(AssetBundleTest, MissingAssetsAndBundlesGiveNothingAndAnErrorLine) {
  auto bundle = AssetBundle::LoadFromFile(out_);
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    // Run inside the loop rather than while the table is built, so that its log lines land in the
    // capture of its own case.
    std::function<bool()> empty_result;
    // Null where the wording isn't compared; such a case still has to log exactly one error.
    const char* error;
  };
  std::vector<Case> cases = {
      {"missing template", [&] { return !bundle->Load<Template>("Nope.json"); }, "Bundle \"general\" has no asset \"Nope.json\""},
      {"missing bytes", [&] { return !bundle->LoadBytes("Nope.bin"); }, "Bundle \"general\" has no asset \"Nope.bin\""},
      {"wrong kind", [&] { return !bundle->Load<Template>("Textures/red.png"); },
       "Asset \"Textures/red.png\" of bundle \"general\" is a texture, which cannot be loaded as the type asked for"},
      {"missing bundle file", [&] { return !AssetBundle::LoadFromFile(dir_.Path() + "/nothing/pack9"); }, nullptr},
      {"not an archive", [&] { return !AssetBundle::LoadFromBytes("just some text, not a zip file", "x"); }, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case starts the count at zero. Exactly one line is wanted, so a
    // failure reported by two layers would fail the test too.
    LogCapture log;
    EXPECT_TRUE(c.empty_result());
    ASSERT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
    if (c.error) {
      EXPECT_EQ(log.Lines(LogLevel::ERROR)[0], c.error);
    }
  }
}

TEST_F(AssetBundleTest, AFaultyAssetIsAnErrorNamingIt) {
  WriteFile(fs::path(src_) / "Broken.json", R"({"name": "B", "components": [{"type": "NoSuchComponent"}]})");
  WriteFile(fs::path(src_) / "Anim/Bad.anim", "{ not json");
  // Packing succeeds with both faulty files in the folder: their contents are judged when they are
  // loaded, not when they are packed.
  ASSERT_TRUE(PackFolder(src_, out_).Ok());
  auto bundle = AssetBundle::LoadFromFile(out_);
  LogCapture log;
  EXPECT_FALSE(bundle->Load<Template>("Broken.json"));
  EXPECT_FALSE(bundle->Load<AnimationClip>("Anim/Bad.anim"));
  ASSERT_EQ(log.Lines(LogLevel::ERROR).size(), 2u);
  // The lines stand in the order of the two loads. For a template the message gives the bundle, a
  // colon and the asset.
  EXPECT_NE(log.Lines(LogLevel::ERROR)[0].find("general:Broken.json"), std::string::npos) << log.Lines(LogLevel::ERROR)[0];
  EXPECT_NE(log.Lines(LogLevel::ERROR)[1].find("Anim/Bad.anim"), std::string::npos) << log.Lines(LogLevel::ERROR)[1];
}

// Preload makes an asset ahead of its use without a line: Load then hands out that one. A missing,
// faulty or wrongly typed asset gives nothing, quietly; Load still says why, once.
TEST_F(AssetBundleTest, PreloadMakesAnAssetAheadQuietlyAndLoadStillSaysWhyOneFails) {
  WriteFile(fs::path(src_) / "Broken.json", R"({"name": "B", "components": [{"type": "NoSuchComponent"}]})");
  ASSERT_TRUE(PackFolder(src_, out_).Ok());
  auto bundle = AssetBundle::LoadFromFile(out_);
  ASSERT_TRUE(bundle);
  LogCapture log;
  // The type is passed at run time, so the result is an untyped pointer. It stays in scope until
  // the address is compared below, so no other object can take that address meanwhile.
  std::shared_ptr<void> made = bundle->Preload("Panels/Panel.json", typeid(Template));
  EXPECT_TRUE(made);
  // One name for each way to fail: an asset that isn't there, a template with an unknown
  // component, and a texture asked for as a template.
  for (const char* name : {"Nope.json", "Broken.json", "Textures/red.png"}) EXPECT_FALSE(bundle->Preload(name, typeid(Template))) << name;
  EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty()) << log.Lines(LogLevel::ERROR)[0];
  EXPECT_EQ(static_cast<void*>(bundle->Load<Template>("Panels/Panel.json").get()), made.get());
  EXPECT_FALSE(bundle->Load<Template>("Broken.json"));
  // The quiet failure of Preload must not count as already reported, or this Load would return
  // nothing without a line.
  ASSERT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
  EXPECT_NE(log.Lines(LogLevel::ERROR)[0].find("general:Broken.json"), std::string::npos) << log.Lines(LogLevel::ERROR)[0];
}

TEST_F(AssetBundleTest, UnloadingKeepsTakenAssetsUsable) {
  auto bundle = AssetBundle::LoadFromFile(out_);
  auto clip = bundle->Load<AnimationClip>("Anim/Wave.anim");
  auto panel = bundle->Load<Template>("Panels/Panel.json");
  // From here on clip and panel are kept alive by the pointers held in this test.
  bundle->Unload();
  EXPECT_FALSE(bundle->IsLoaded());
  EXPECT_TRUE(bundle->AssetNames().empty());
  ASSERT_TRUE(clip);
  EXPECT_FLOAT_EQ(clip->Length(), 1.0f);
  HeadlessRunner run;
  // The template wasn't instantiated before the unload, so this must work from what panel itself
  // holds, without going back to the archive.
  Object* o = Instantiate(*panel);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Tag(), "UI");
  LogCapture log;
  // Refused although the clip is still alive through the pointer above: an unloaded bundle hands
  // out nothing, not even what it made earlier.
  EXPECT_FALSE(bundle->Load<AnimationClip>("Anim/Wave.anim"));
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
}

TEST_F(AssetBundleTest, AssetsAreNamedWhileTheyLiveAndForgottenAfter) {
  auto bundle = AssetBundle::LoadFromFile(out_);
  auto clip = bundle->Load<AnimationClip>("Anim/Wave.anim");
  // Kept only as a key for the lookups. After the reset below it points to a destroyed object and
  // must not be dereferenced.
  const void* raw = clip.get();
  EXPECT_EQ(AssetTable::NameOf(raw), "Anim/Wave.anim");  // how a saved template refers to it
  bundle->Unload();
  EXPECT_EQ(AssetTable::NameOf(raw), "Anim/Wave.anim");  // still in use
  // Drops the last reference. This only works because Unload has already let go of the bundle's
  // own; otherwise the clip would live on and keep its name.
  clip.reset();
  EXPECT_EQ(AssetTable::NameOf(raw), "");
}

// Every prefix of a bundle is an error with a message, never a crash or a partial bundle.
TEST_F(AssetBundleTest, ATruncatedArchiveIsAnErrorAtEveryLength) {
  std::string bytes = *ReadFile(out_);
  LogCapture log;
  // Runs from the empty string up to one byte short of the whole file, so the complete archive,
  // which would open, isn't tried.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::string error;
    auto bundle = AssetBundle::LoadFromBytes(bytes.substr(0, n), "general", &error);
    EXPECT_FALSE(bundle) << "a prefix of " << n << " of " << bytes.size() << " bytes opened";
    EXPECT_FALSE(error.empty());
  }
  // One line per prefix: the error is logged even though the caller also receives it through the
  // out parameter.
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), bytes.size());
}

// A flipped byte anywhere either makes the archive refuse to open or is caught when the asset is
// read: a bundle never hands out bytes that differ from what was packed.
TEST_F(AssetBundleTest, ACorruptedByteNeverYieldsWrongBytes) {
  std::string bytes = *ReadFile(out_);
  auto sources = SourceAssets();
  LogCapture log;
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    // XOR with a non-zero value changes the byte whatever it was; a zero byte becomes 0x5a, for
    // example. The cast is needed because the operation yields an int.
    damaged[at] = char(damaged[at] ^ 0x5a);
    auto bundle = AssetBundle::LoadFromBytes(damaged, "general");
    if (!bundle) continue;
    for (const std::string& name : bundle->AssetNames()) {
      auto got = bundle->LoadBytes(name);
      if (!got) continue;
      // The bytes are compared with all sources, not just the one of that name, because the flip
      // may have hit an entry's name. Correct bytes under an altered name are accepted.
      bool matches_some_source = false;
      for (auto& [n, b] : sources) matches_some_source = matches_some_source || b == *got;
      EXPECT_TRUE(matches_some_source) << "flip at " << at << " gave other bytes for " << name;
    }
    bundle->Load<Template>("Holder.json");  // parsing damaged or missing documents must not crash
  }
}

TEST_F(AssetBundleTest, EveryKindLoadsAsynchronously) {
  HeadlessRunner run;
  auto request = AssetBundle::LoadFromFileAsync(out_);
  // No frame has run since the call, so the request must still be open, however quickly the file
  // could be read.
  EXPECT_FALSE(request->IsDone());
  ASSERT_TRUE(run.WaitUntil([&] { return request->IsDone(); }));
  auto bundle = request->Bundle();
  ASSERT_TRUE(bundle) << request->Error();
  EXPECT_EQ(bundle->AssetNames(), ExpectedNames());

  LogCapture log;
  // All six are started before any is waited for. The holder and the controller need Wave.anim
  // while it is itself being requested, and the pointer checks below make sure that all of them
  // end up with one clip.
  auto panel = bundle->LoadAsync<Template>("Panels/Panel.json");
  auto holder = bundle->LoadAsync<Template>("Holder.json");
  auto clip = bundle->LoadAsync<AnimationClip>("Anim/Wave.anim");
  auto controller = bundle->LoadAsync<AnimatorController>("Anim/Hero.controller");
  auto sound = bundle->LoadAsync<AudioClip>("Sounds/click.wav");
  auto text = bundle->LoadAsync<std::string>("Texts/Credits.txt");
  std::vector<std::shared_ptr<AssetRequest>> all = {panel, holder, clip, controller, sound, text};
  ASSERT_TRUE(run.WaitUntil([&] {
    for (auto& r : all)
      if (!r->IsDone()) return false;
    return true;
  }));
  for (auto& r : all) EXPECT_TRUE(r->Asset()) << r->Error();
  EXPECT_EQ(panel->Get<Template>()->Root().Name(), "Panel");
  EXPECT_EQ(holder->Get<Template>()->Root().GetComponent<ClipHolder>()->Clip, clip->Get<AnimationClip>());
  EXPECT_EQ(controller->Get<AnimatorController>()->States()[0].Clip, clip->Get<AnimationClip>());
  EXPECT_EQ(sound->Get<AudioClip>()->Name(), "click");
  EXPECT_EQ(*text->Get<std::string>(), "Made with care.\nСпасибо!\n");
  EXPECT_FALSE(text->Get<Template>());  // asked as one type, read as another: nothing
  EXPECT_TRUE(log.Lines(LogLevel::ERROR).empty());
  // The same asset again: the one made before.
  auto again = bundle->LoadAsync<AnimationClip>("Anim/Wave.anim");
  // No wait stands between the call and this check: a request for an asset already made is done at
  // once.
  EXPECT_TRUE(again->IsDone());
  EXPECT_EQ(again->Get<AnimationClip>(), clip->Get<AnimationClip>());
}

TEST_F(AssetBundleTest, AsynchronousFailuresGiveNothingAndAnErrorLine) {
  HeadlessRunner run;
  LogCapture log;
  auto missing_bundle = AssetBundle::LoadFromFileAsync(dir_.Path() + "/nothing/pack9");
  // The text begins with the signature of a zip entry but no archive follows, so looking at the
  // first four bytes isn't enough to turn it down.
  auto damaged = AssetBundle::LoadFromBytesAsync("PK\x03\x04 this is no archive at all", "pack8");
  ASSERT_TRUE(run.WaitUntil([&] { return missing_bundle->IsDone() && damaged->IsDone(); }));
  EXPECT_FALSE(missing_bundle->Bundle());
  EXPECT_FALSE(damaged->Bundle());
  // One line for each of the two failed requests.
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 2u);

  log.Clear();
  auto bundle = AssetBundle::LoadFromFile(out_);
  auto missing_asset = bundle->LoadAsync<Template>("Nope.json");
  ASSERT_TRUE(run.WaitUntil([&] { return missing_asset->IsDone(); }));
  EXPECT_FALSE(missing_asset->Asset());
  EXPECT_TRUE(log.Contains("Bundle \"general\" has no asset \"Nope.json\""));

  // Unloaded while the read was on its way: nothing, and a line.
  log.Clear();
  auto late = bundle->LoadAsync<AnimationClip>("Anim/Wave.anim");
  bundle->Unload();
  // The request must still finish after the unload. If it stayed open, a routine awaiting it would
  // never go on.
  ASSERT_TRUE(run.WaitUntil([&] { return late->IsDone(); }));
  EXPECT_FALSE(late->Asset());
  EXPECT_EQ(log.Lines(LogLevel::ERROR).size(), 1u);
}

// A routine waits for a bundle and an asset, polled once per frame.
class Loader : public Component {
  BRANNOC_COMPONENT(Loader)
 public:
  // Has to be set before the routine is started, since Load reads it when it first runs.
  std::string path;
  std::shared_ptr<Template> result;
  bool finished = false;
  // The requests are locals of the coroutine, so its frame keeps them alive across each co_await.
  Routine Load() {
    auto request = AssetBundle::LoadFromFileAsync(path);
    co_await request->Wait();
    if (auto bundle = request->Bundle()) {
      auto asset = bundle->LoadAsync<Template>("Panels/Panel.json");
      co_await asset->Wait();
      result = asset->Get<Template>();
    }
    // Reached whether or not the bundle opened, so a waiting test always gets past its wait;
    // result, left null on failure, tells the two outcomes apart.
    finished = true;
  }
};
// The body is empty because no field is read from a document; the test sets the members directly.
BRANNOC_REGISTER_COMPONENT(Loader) {}

TEST_F(AssetBundleTest, ARoutineAwaitsBundleAndAssetLoads) {
  HeadlessRunner run;
  auto* loader = Object::Create("Loader")->AddComponent<Loader>();
  loader->path = out_;
  // Calling Load() only creates the routine; StartRoutine hands it to the component, and the
  // frames run by WaitUntil carry it forward.
  loader->StartRoutine(loader->Load());
  ASSERT_TRUE(run.WaitUntil([&] { return loader->finished; }));
  ASSERT_TRUE(loader->result);
  EXPECT_EQ(loader->result->Root().Name(), "Panel");
}

TEST(AssetKinds, TheEndingOfTheNameTellsTheKind) {
  struct Case {
    const char* name;
    AssetKind kind;
  };
  // The longer endings win over plain ".json", so "Bar.MESH.JSON" is a mesh and not a template,
  // and case doesn't matter. A name without a dot, such as "json", has no ending and falls to
  // BYTES, as does an unknown ending.
  for (auto c : std::vector<Case>{{"a/b.json", AssetKind::TEMPLATE},
                                  {"Bar.MESH.JSON", AssetKind::MESH},
                                  {"bundles.manifest.json", AssetKind::MANIFEST},
                                  {"Run.anim", AssetKind::CLIP},
                                  {"Hero.controller", AssetKind::CONTROLLER},
                                  {"skin.png", AssetKind::TEXTURE},
                                  {"a.wav", AssetKind::AUDIO},
                                  {"b.Ogg", AssetKind::AUDIO},
                                  {"c.txt", AssetKind::TEXT},
                                  {"d.bin", AssetKind::BYTES},
                                  {"json", AssetKind::BYTES}})
    EXPECT_EQ(KindOfAssetName(c.name), c.kind) << c.name;
}

// ---- the manifest bundle ----------------------------------------------------------------------

TEST(ManifestBundle, ListsEveryBundleWithItsVersionAndDependencies) {
  TempFolder dir;
  std::string platform = dir.Path() + "/AssetBundles/Linux";
  WriteSources(dir.Path() + "/src/general");
  WriteSources(dir.Path() + "/src/pack1", "general\n");
  // Gives pack1 an asset that general lacks, so that the two bundles differ in content when their
  // versions are compared below.
  WriteFile(fs::path(dir.Path()) / "src/pack1/Extra.txt", "pack one");
  auto general = PackFolder(dir.Path() + "/src/general", platform + "/general");
  auto pack1 = PackFolder(dir.Path() + "/src/pack1", platform + "/pack1");
  ASSERT_TRUE(general.Ok() && pack1.Ok());
  // Has to come after both packings, because it gathers the bundles found in the platform folder.
  auto m = WriteManifestBundle(platform);
  ASSERT_TRUE(m.Ok()) << m.Error();
  // The manifest bundle takes the name of its folder, which is why it is opened as Linux/Linux
  // below.
  EXPECT_EQ(m.Value().Name, "Linux");

  auto bundle = AssetBundle::LoadFromFile(platform + "/Linux");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->AssetNames(), std::vector<std::string>{BundleManifest::kAssetName});
  auto manifest = bundle->Load<BundleManifest>(BundleManifest::kAssetName);
  ASSERT_TRUE(manifest);
  // The manifest bundle lies in the same folder but doesn't list itself.
  EXPECT_EQ(manifest->AllBundles(), (std::vector<std::string>{"general", "pack1"}));
  EXPECT_EQ(manifest->Hash("general"), general.Value().Hash);
  EXPECT_EQ(manifest->Hash("pack1"), pack1.Value().Hash);
  EXPECT_NE(manifest->Hash("pack1"), manifest->Hash("general"));
  EXPECT_EQ(manifest->Dependencies("pack1"), std::vector<std::string>{"general"});
  // An unknown bundle gives an empty hash rather than an error.
  EXPECT_EQ(manifest->Hash("nothing"), "");
  EXPECT_EQ(HashFromTextManifest(*ReadFile(platform + "/Linux.manifest")), bundle->ContentHash());

  // A bundle packed again after its text manifest was copied no longer matches it.
  WriteFile(fs::path(platform) / "pack1.manifest", *ReadFile(platform + "/general.manifest"));
  EXPECT_FALSE(WriteManifestBundle(platform).Ok());
}

TEST(ManifestBundle, DependenciesAreFollowedOnceEvenInACycle) {
  BundleManifest m;
  // Each entry is a name, a hash and its direct dependencies. Here a needs b, b needs c and d, and
  // c needs a again, which closes the cycle.
  m.Add({"c", "cc", {"a"}});
  m.Add({"a", "aa", {"b"}});
  m.Add({"b", "bb", {"c", "d"}});
  m.Add({"d", "dd", {}});
  // A bundle comes after those it needs. From a the walk goes to b and then c, whose own need, a,
  // has been seen already, so c is listed first; d follows, then b. The starting bundle isn't part
  // of the result.
  EXPECT_EQ(m.AllDependencies("a"), (std::vector<std::string>{"c", "d", "b"}));
  auto parsed = BundleManifest::Parse(m.ToJson(), "test");
  ASSERT_TRUE(parsed.Ok()) << parsed.Error();
  // Sorted by name, although they were added as c, a, b, d.
  EXPECT_EQ(parsed.Value().AllBundles(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Refused in turn: a document that isn't an object, a name that would lead out of the bundle
  // folder, a hash that isn't hexadecimal, and an unknown format number.
  for (const char* bad : {"[]", R"({"format": 1, "bundles": [{"name": "../x", "hash": "aa"}]})",
                          R"({"format": 1, "bundles": [{"name": "x", "hash": "XYZ"}]})",
                          R"({"format": 2, "bundles": []})"})
    EXPECT_FALSE(BundleManifest::Parse(bad, "test").Ok()) << bad;
}

TEST(TextManifests, TheSixthLineHoldsTheHash) {
  // Spaces around the value are trimmed. The five lines before it may hold anything, as only their
  // number counts.
  EXPECT_EQ(HashFromTextManifest("1\n2\n3\n4\n5\nHash:   abc123  \n7\n"), "abc123");
  // Carriage returns are stripped as well, and the label before the colon isn't checked.
  EXPECT_EQ(HashFromTextManifest("1\r\n2\r\n3\r\n4\r\n5\r\nX: ff\r\n"), "ff");
  EXPECT_EQ(HashFromTextManifest("1\n2\n3\n4\n5\n"), "");
  EXPECT_EQ(HashFromTextManifest("1\n2\n3\n4\n5\nno colon\n"), "");
  // Parse is stricter than HashFromTextManifest: it refuses a text whose remaining lines are
  // missing.
  EXPECT_FALSE(TextManifest::Parse("BrannocBundleManifest: 1\nName: a\n", "t").Ok());
}

TEST(TextManifests, CountsAndSizesAreDigitsOnly) {
  const std::string head = "BrannocBundleManifest: 1\nName: a\nFormat: zip\n";
  // Only the size, the count and the asset lines vary, so a refusal can be put down to one of
  // them.
  auto parse = [&](const std::string& size, const std::string& count, const std::string& rest) {
    return TextManifest::Parse(head + "Size: " + size + "\nDependencies: \nHash: 14\nAssets: " + count + "\n" + rest, "t");
  };
  // The valid case comes first; without it, the refusals below could all stem from a fault in the
  // shared text.
  EXPECT_TRUE(parse("233", "1", "- x.txt\n").Ok());
  // There is one asset line, so a count of 2 is refused as a mismatch. The size of twenty nines
  // doesn't fit in 64 bits. The last count is the largest 64-bit value, which is all digits and
  // fits, but would wrap to 0 if one were added to it.
  for (auto [size, count] : std::vector<std::pair<std::string, std::string>>{
           {"233", "-3"}, {"233", "-3ng"}, {"233", "2"}, {"233", "1x"}, {"-1", "1"}, {"+5", "1"}, {"99999999999999999999", "1"},
           {"233", "18446744073709551615"}})
    EXPECT_FALSE(parse(size, count, "- x.txt\n").Ok()) << size << " " << count;
}

}  // namespace
