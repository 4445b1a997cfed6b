/*
 * Runs the content commands inside the test process on files in temporary folders, and checks the
 * exit status, both output texts and the files left behind. Tool passes string streams to
 * RunContentTool and returns what it wrote as a ToolRun. Inputs are JSON text, records built in
 * memory and serialized, or streams put together by hand where the encoder would not write such
 * bytes. Status 0 means done, 1 that check found a difference, 2 bad input or usage. Later steps
 * often read what an earlier encode or package wrote, so those are asserted first. The last test
 * starts the built program through a shell.
 */
#include "tools/content/content_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game/content/data/binary_serializer.h"
#include "game/content/data/md5_utils.h"
#include "game/content/data/record_json.h"
#include "game/content/data/save_load_file_utils.h"
#include "tests/support/stream_builder.h"
#include "tests/support/temp_folder.h"

namespace {

using Brannoc::RecordJson;
using Brannoc::SaveLoadFileUtils;
using Brannoc::Tools::RunContentTool;
using Brannoc::Testing::TempFolder;
using CommonTypes::Utils::Md5Utils;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun Tool(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = RunContentTool(args, out, err);
  return {status, out.str(), err.str()};
}

// Makes the parent folders first, so tests can name files in folders that do not exist yet. Binary
// mode keeps the bytes as given.
void WriteText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be read comes back as an empty vector, so a test that needs the file to exist
// has to check for that, as the encode test does.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) { return SaveLoadFileUtils::ReadFile(file).value_or(std::vector<uint8_t>{}); }

// The environment variable wins over the folder compiled in, so the tests can also run against
// sources at another place.
std::string SourceDir() {
  const char* dir = std::getenv("BRANNOC_SOURCE_DIR");
  return dir ? dir : BRANNOC_SOURCE_DIR;
}

// A pack with null members, one level and one obstacle. 1.5 and 0.25 are exact in binary floating
// point, so the text survives the way through a float and back and can be compared for equality.
// Several tests count on its Num being 3.
const char* kPackJson = R"({"Num":3,"Bundles":["obstacles"],"Levels":[{"ObstaclesColor":null,"RoadTintColor":"112233",)"
                        R"("ObstacleList":[{"Bundle":"obstacles","Name":"Hammer","SpeedCoef":1.5,"Delay":0.25}]}],"WorldColorScheme":null})";

TEST(ContentToolTest, HelpDocumentsEveryCommand) {
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"encode", "decode", "md5", "check", "index", "package"}) EXPECT_NE(help.out.find(name), std::string::npos) << name;
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  for (const char* name : {"encode", "decode", "md5", "check", "index", "package"}) {
    const ToolRun command = Tool({"help", name});
    EXPECT_EQ(command.status, 0);
    // rfind with position 0 looks only at the start, so this tests that the text begins with the
    // usage line of the command.
    EXPECT_EQ(command.out.rfind(std::string("Usage: brannoc-content ") + name, 0), 0u) << command.out;
    // Both ways of asking for help must give the same text.
    EXPECT_EQ(Tool({name, "--help"}).out, command.out);
  }
  // Without a command the usage goes to the error stream with status 2; help that was asked for
  // goes to the output with status 0.
  const ToolRun none = Tool({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("Usage:"), std::string::npos);
  const ToolRun unknown = Tool({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos);
}

TEST(ContentToolTest, EncodeDecodeMd5AndCheckAgree) {
  TempFolder temp;
  const auto json = temp.Path() / "LevelPack_3.json";
  const auto bytes = temp.Path() / "out" / "LevelPack_3.bytes";
  WriteText(json, kPackJson);

  const ToolRun encode = Tool({"encode", json.string(), bytes.string()});
  ASSERT_EQ(encode.status, 0) << encode.err;
  const std::vector<uint8_t> written = ReadBytes(bytes);
  // ReadBytes gives an empty vector for a missing file, so this also shows that encode made the
  // file, and its folder "out" with it.
  ASSERT_FALSE(written.empty());
  EXPECT_NE(encode.out.find("LevelPack, " + std::to_string(written.size()) + " bytes, md5 " + Md5Utils::GetMD5String(written)), std::string::npos)
      << encode.out;

  const ToolRun decode = Tool({"decode", bytes.string()});
  ASSERT_EQ(decode.status, 0) << decode.err;
  const auto decoded = RecordJson::ParseText(decode.out);
  EXPECT_EQ(decoded["type"], "LevelPack");
  // Compares parsed values, so spacing does not matter here; the exact text is the subject of the
  // next test.
  EXPECT_EQ(decoded["record"], RecordJson::ParseText(kPackJson));
  // Sorted by name, "record" would come first. This holds only if decode writes the type first and
  // the parsed object keeps the order of the text.
  EXPECT_EQ(decoded.begin().key(), "type");

  const ToolRun md5 = Tool({"md5", bytes.string()});
  EXPECT_EQ(md5.status, 0);
  EXPECT_EQ(md5.out, Md5Utils::GetMD5String(written) + "\n");

  const ToolRun check = Tool({"check", bytes.string()});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, bytes.string() + ": identical (" + std::to_string(written.size()) + " bytes)\n");
}

// decode prints exactly the text of RecordJson's form of the record, for every kind of settings file.
TEST(ContentToolTest, DecodePrintsTheRecordsJsonText) {
  TempFolder temp;
  const auto out = temp.Path() / "resources";
  // Packages the real settings so that the loop below has files of each kind to decode.
  ASSERT_EQ(Tool({"package", SourceDir() + "/content/settings", out.string()}).status, 0);
  // Beside the real files: shared records written out at each reference, empty lists, absent values.
  using namespace BrannocTypeDefs::Settings;
  // The quote, the non-ASCII letter and the backslash test the escaping of text; 0.1f has no exact
  // binary form and tests how numbers are printed.
  auto obstacle = std::make_shared<ObstacleInfo>(CommonTypes::Text("Bar \"\u00e9\\"), 0.1f);
  auto level = std::make_shared<LevelInfo>();
  level->ObstacleList = std::make_shared<CommonTypes::RecordList<ObstacleInfo>>();
  level->ObstacleList->Add(obstacle);
  // The same object twice: the stream can hold it once and refer to it, while JSON has to write it
  // out both times.
  level->ObstacleList->Add(obstacle);
  auto pack = std::make_shared<LevelPack>();
  pack->Num = -1;
  pack->Bundles = std::make_shared<CommonTypes::TextList>();
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  pack->Levels->Add(level);
  // A level with nothing set, between two uses of the shared one, so absent members and repeated
  // records occur in one list.
  pack->Levels->Add(std::make_shared<LevelInfo>());
  pack->Levels->Add(level);
  SaveLoadFileUtils::WriteFileAtomically(out / "Shared.bytes", CommonTypes::Utils::BinarySerializer::ToByteArray(pack));
  for (const char* name : {"GeneralSettings.bytes", "LevelPack_0.bytes", "Locale_en.bytes", "Locale_ru.bytes", "Shared.bytes"}) {
    const ToolRun decode = Tool({"decode", (out / name).string()});
    ASSERT_EQ(decode.status, 0) << decode.err;
    const auto bytes = ReadBytes(out / name);
    // Decodes the same bytes through the library, to get the expected text without going through
    // the command.
    const auto file = Brannoc::SettingsFile::Decode(bytes);
    ASSERT_TRUE(file);
    RecordJson::Value expected = RecordJson::Value::object();
    // The keys are added in the order in which decode prints them; as whole texts are compared,
    // swapping these two lines would fail the test.
    expected["type"] = std::string(Brannoc::SettingsFile::TypeName(file->Type));
    expected["record"] = file->ToJson();
    EXPECT_EQ(decode.out, RecordJson::Dump(expected)) << name;
  }
}

// A small pack whose levels are all one level, whose obstacles are all one obstacle: its JSON
// would be about 120 MB. decode stops at its bound and prints nothing.
TEST(ContentToolTest, DecodeRefusesAFileWhoseSharedRecordsExpandPastTheBound) {
  TempFolder temp;
  using namespace BrannocTypeDefs::Settings;
  auto level = std::make_shared<LevelInfo>();
  level->ObstacleList = std::make_shared<CommonTypes::RecordList<ObstacleInfo>>();
  auto obstacle = std::make_shared<ObstacleInfo>(CommonTypes::Text("Hammer"), 1.5f);
  obstacle->Bundle = CommonTypes::Text("obstacles");
  // 400 obstacles in each of 2000 levels make 800000 obstacles in JSON, so about 21 bytes for each
  // would already pass the bound of 16777216.
  for (int i = 0; i < 400; ++i) level->ObstacleList->Add(obstacle);
  auto pack = std::make_shared<LevelPack>();
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  for (int i = 0; i < 2000; ++i) pack->Levels->Add(level);
  const auto file = temp.Path() / "LevelPack_9.bytes";
  const auto bytes = CommonTypes::Utils::BinarySerializer::ToByteArray(pack);
  // The stream stays small because a repeated record costs a reference of 5 bytes: 2400 references
  // take 12000 bytes, which leaves 4000 for the rest.
  ASSERT_LT(bytes.size(), 16000u);
  SaveLoadFileUtils::WriteFileAtomically(file, bytes);

  const ToolRun decode = Tool({"decode", file.string()});
  EXPECT_EQ(decode.status, 2);
  // The output must be empty, not cut off at the bound, so a caller never takes half a record for
  // a whole one.
  EXPECT_EQ(decode.out, "");
  EXPECT_EQ(decode.err, "brannoc-content decode: " + file.string() +
                            ": its JSON would be longer than 16777216 bytes, the most decode writes (it refers to shared records "
                            "from many places, and JSON writes a record out at every reference); nothing written\n");
  // The same pack with fewer references is written whole.
  pack->Levels = std::make_shared<CommonTypes::RecordList<LevelInfo>>();
  // One reference to the level is left, with its 400 references to the obstacle: sharing as such
  // is no reason to refuse, only the length of the JSON is.
  pack->Levels->Add(level);
  SaveLoadFileUtils::WriteFileAtomically(file, CommonTypes::Utils::BinarySerializer::ToByteArray(pack));
  const ToolRun small = Tool({"decode", file.string()});
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(RecordJson::ParseText(small.out)["record"]["Levels"][0]["ObstacleList"].size(), 400u);
}

TEST(ContentToolTest, EncodeTakesTheTypeFromTheNameOrTheOption) {
  TempFolder temp;
  const auto json = temp.Path() / "pack.json";
  WriteText(json, kPackJson);
  // "pack.json" fits none of the settings names, so without --type the command cannot know what to
  // encode and must leave no output file.
  const ToolRun unnamed = Tool({"encode", json.string(), (temp.Path() / "a.bytes").string()});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_NE(unnamed.err.find(json.string() + ": cannot tell the settings type from the file name"), std::string::npos) << unnamed.err;
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "a.bytes"));

  // The option's value may be the next argument or follow an equals sign; both must give the same
  // bytes.
  EXPECT_EQ(Tool({"encode", "--type", "LevelPack", json.string(), (temp.Path() / "a.bytes").string()}).status, 0);
  EXPECT_EQ(Tool({"encode", "--type=LevelPack", json.string(), (temp.Path() / "b.bytes").string()}).status, 0);
  EXPECT_EQ(ReadBytes(temp.Path() / "a.bytes"), ReadBytes(temp.Path() / "b.bytes"));

  const ToolRun wrong_type = Tool({"encode", "--type", "Level", json.string(), (temp.Path() / "c.bytes").string()});
  EXPECT_EQ(wrong_type.status, 2);
  EXPECT_NE(wrong_type.err.find("unknown type \"Level\""), std::string::npos);
  // Usage errors: an option without its value, an unknown option, and a missing output file.
  EXPECT_EQ(Tool({"encode", "--type"}).status, 2);
  EXPECT_EQ(Tool({"encode", "--fast", json.string(), "x"}).status, 2);
  EXPECT_EQ(Tool({"encode", json.string()}).status, 2);
}

TEST(ContentToolTest, BadInputIsExitTwoWithTheFileAndTheProblem) {
  TempFolder temp;
  const auto bad_json = temp.Path() / "LevelPack_1.json";
  // The name is a valid one, so the type is known and the failure comes from the member Num, which
  // the message names by its path.
  WriteText(bad_json, R"({"Num":"one"})");
  const auto garbage = temp.Path() / "garbage.bytes";
  WriteText(garbage, "not a settings file");
  const auto foreign = temp.Path() / "pair.bytes";
  // A record that serializes well but is no settings record: the stream can be read, and decode
  // has to refuse it for its type.
  auto pair = std::make_shared<CommonTypes::GeneralTypes::FloatPair>();
  SaveLoadFileUtils::WriteFileAtomically(foreign, CommonTypes::Utils::BinarySerializer::ToByteArray(pair));

  // Missing.json and GeneralSettings.json are both absent, yet they get different messages: the
  // type is worked out from the name before the file is opened, so only the second gets as far as
  // "no such file".
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"encode", bad_json.string(), (temp.Path() / "o.bytes").string()}, bad_json.string() + ": LevelPack.Num: expected an integer, found string"},
      {{"encode", (temp.Path() / "Missing.json").string(), "o"}, "cannot tell the settings type"},
      {{"encode", (temp.Path() / "GeneralSettings.json").string(), "o"}, "GeneralSettings.json: no such file"},
      {{"decode", (temp.Path() / "none.bytes").string()}, "none.bytes: no such file"},
      {{"decode", garbage.string()}, garbage.string() + ": offset 0: the stream does not start with a header"},
      {{"decode", foreign.string()}, foreign.string() + ": holds no settings record"},
      {{"md5", garbage.string()}, garbage.string() + ": offset 0"},
      {{"check"}, "expected IN.bytes..."},
      {{"index", (temp.Path() / "nowhere").string()}, "nowhere: not a folder"},
      {{"decode", garbage.string(), garbage.string()}, "expected IN.bytes (got 2 arguments)"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The message has to start with the program and the command, so that its source is clear in
    // the output of a longer script.
    EXPECT_EQ(run.err.rfind("brannoc-content " + c.args[0] + ": ", 0), 0u) << run.err;
  }
}

TEST(ContentToolTest, CheckReportsWhereAReencodingDiffers) {
  using namespace Brannoc::Testing;
  TempFolder temp;
  // A level pack with only two of its members, in another order: valid, but not canonical.
  StreamBuilder s;
  s.Header().Library(2, kBrannocTypeDefs);
  // The values follow the order of the members given here: Null() is WorldColorScheme and 5 is
  // Num.
  s.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Str("WorldColorScheme"), M::Prim("Num", kInt32)}, 2).Null().Int32(5).End();
  const auto reordered = temp.Path() / "reordered.bytes";
  SaveLoadFileUtils::WriteFileAtomically(reordered, s.bytes);
  const auto canonical = temp.Path() / "LevelPack_0.json";
  WriteText(canonical, kPackJson);
  ASSERT_EQ(Tool({"encode", canonical.string(), (temp.Path() / "good.bytes").string()}).status, 0);

  // One file that differs is enough for status 1, and the good file is still reported as
  // identical.
  const ToolRun check = Tool({"check", (temp.Path() / "good.bytes").string(), reordered.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("good.bytes: identical"), std::string::npos);
  // They part at the class record's member count: header, library record, record type, number, name.
  const std::size_t member_count = 17 + (1 + 4 + 1 + kBrannocTypeDefs.size()) + 1 + 4 + 1 + std::string_view("BrannocTypeDefs.Settings.LevelPack").size();
  // With names of 70 and 34 bytes, each needing a single length byte, the offset is 17 + 76 + 40 =
  // 133. There the file holds 2, while the re-encoding holds the count of all the members of a
  // level pack.
  EXPECT_NE(check.out.find(reordered.string() + ": differs at offset " + std::to_string(member_count) + " (file " + std::to_string(s.bytes.size()) +
                           " bytes, re-encoding "),
            std::string::npos)
      << check.out;

  // A file that cannot be read outweighs one that differs: the status is 2, not 1.
  const ToolRun with_bad = Tool({"check", reordered.string(), (temp.Path() / "missing.bytes").string()});
  EXPECT_EQ(with_bad.status, 2);
  EXPECT_NE(with_bad.err.find("missing.bytes: no such file"), std::string::npos);
}

TEST(ContentToolTest, IndexPrintsAndSavesTheSettingsIndex) {
  TempFolder temp;
  WriteText(temp.Path() / "src" / "LevelPack_3.json", kPackJson);
  ASSERT_EQ(Tool({"encode", (temp.Path() / "src" / "LevelPack_3.json").string(), (temp.Path() / "LevelPack_3.bytes").string()}).status, 0);

  const ToolRun index = Tool({"index", temp.Path().string(), "--version", "9.9"});
  // A folder without general settings still gives an index with status 0; their absence is only a
  // note on the error stream, which keeps the output valid JSON.
  ASSERT_EQ(index.status, 0) << index.err;
  const auto json = RecordJson::ParseText(index.out);
  EXPECT_EQ(json["LevelSettings"][0]["name"], "LevelPack_3");
  EXPECT_EQ(json["LevelSettings"][0]["md5"], Md5Utils::GetMD5String(ReadBytes(temp.Path() / "LevelPack_3.bytes")));
  EXPECT_EQ(json["BundlesList"][0], "obstacles");
  EXPECT_EQ(json["Version"], "9.9");
  EXPECT_NE(index.err.find("No GeneralSettings locally"), std::string::npos);
  // The index went to the output only; the file is written when --save is given, as the next call
  // does.
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "ResourcesSettingsInfo.json"));

  EXPECT_EQ(Tool({"index", temp.Path().string(), "--save"}).status, 0);
  const auto saved = ReadBytes(temp.Path() / "ResourcesSettingsInfo.json");
  // Without --version the index carries the version of the build.
  EXPECT_EQ(RecordJson::ParseText(std::string(saved.begin(), saved.end()))["Version"], std::string(Brannoc::Tools::BuildVersion()));

  // One file that cannot be decoded fails the whole index, although the good LevelPack_3.bytes is
  // still there.
  WriteText(temp.Path() / "LevelPack_4.bytes", "junk");
  const ToolRun broken = Tool({"index", temp.Path().string()});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.err.find("Failed to deserialize LevelPack_4.bytes. Reason: offset 0"), std::string::npos) << broken.err;
}

TEST(ContentToolTest, PackageMakesTheResourcesFolderFromTheSources) {
  TempFolder temp;
  const auto out = temp.Path() / "resources";
  // A leftover settings file has to go, or the index would list a pack that has no source any
  // more. A file with a name that is no settings name has to stay.
  WriteText(out / "LevelPack_7.bytes", "left from a pack that is gone");
  WriteText(out / "notes.txt", "not ours");
  const ToolRun run = Tool({"package", SourceDir() + "/content/settings", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(out / "LevelPack_7.bytes"));
  EXPECT_TRUE(std::filesystem::exists(out / "notes.txt"));
  for (const char* name : {"GeneralSettings.bytes", "LevelPack_0.bytes", "Locale_en.bytes", "Locale_ru.bytes", "ResourcesSettingsInfo.json"})
    EXPECT_TRUE(std::filesystem::exists(out / name)) << name;

  const auto saved = ReadBytes(out / "ResourcesSettingsInfo.json");
  const auto index = RecordJson::Parse<Brannoc::ResourcesSettingsMd5Info>(std::string(saved.begin(), saved.end()));
  ASSERT_TRUE(index->GeneralSettings);
  // The sum is taken from the file on disk, so the index must describe the bytes that were really
  // written.
  EXPECT_EQ(index->GeneralSettings->md5, Md5Utils::GetMD5String(ReadBytes(out / "GeneralSettings.bytes")));
  EXPECT_EQ(index->LocaleSettings->Count(), 2);
  EXPECT_EQ(index->LevelSettings->Count(), 5);  // LevelPack_0 to _4
  // Packaged files must be canonical: decoding and encoding them again gives the same bytes.
  const ToolRun check = Tool({"check", (out / "GeneralSettings.bytes").string(), (out / "LevelPack_0.bytes").string(),
                          (out / "Locale_en.bytes").string(), (out / "Locale_ru.bytes").string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

TEST(ContentToolTest, PackageWritesNothingWhenASourceIsWrong) {
  TempFolder temp;
  // Three sources are wrong, each in its own way: a number that disagrees with the name, a
  // language code that disagrees with the name, and a name that fits no settings type. The
  // messages below must all come from one run, so package may not stop at the first problem.
  WriteText(temp.Path() / "src" / "LevelPack_2.json", kPackJson);  // its Num is 3
  WriteText(temp.Path() / "src" / "Locale_de.json", R"({"LanguageCode":"en","Data":[]})");
  WriteText(temp.Path() / "src" / "Levels.json", "{}");
  WriteText(temp.Path() / "src" / "GeneralSettings.json", "{}");
  const ToolRun run = Tool({"package", (temp.Path() / "src").string(), (temp.Path() / "out").string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("LevelPack_2.json: its Num is 3, its name says 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Locale_de.json: its LanguageCode is \"en\", its name says \"de\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Levels.json: not a settings source name"), std::string::npos) << run.err;
  // Not even the folder is made, so the sources have to be checked before anything is written.
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "out"));
}

// The built program itself, for the exit statuses a shell sees.
TEST(ContentToolTest, BuiltProgramExitStatuses) {
  // The build folder: from the environment, or the one this test program was built in.
  const char* build = std::getenv("BRANNOC_BUILD_DIR");
  // Taken by the read_symlink overload that does not throw. If the link cannot be read the path is
  // empty, `program` becomes relative, and the check for its existence decides whether the test is
  // skipped.
  std::error_code error;
  // The first parent_path drops the name of the test program and the second its folder, so a test
  // program in BUILD/tests gives BUILD.
  const std::filesystem::path build_dir =
      build ? std::filesystem::path(build) : std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path();
  const std::filesystem::path program = build_dir / "tools" / "brannoc-content";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << program.string() << " is not built";
  TempFolder temp;
  auto status = [&](const std::string& args) {
    // Both outputs are thrown away, as only the status counts here.
    const std::string command = program.string() + " " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    // system() returns a wait status, not the exit status. A program ended by a signal gives -1,
    // which equals none of the expected values.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(status("--help"), 0);
  EXPECT_EQ(status("decode " + (temp.Path() / "missing.bytes").string()), 2);
  using namespace Brannoc::Testing;
  StreamBuilder s;
  s.Header().Library(2, kBrannocTypeDefs);
  // A level pack with just one of its members can be read, but its re-encoding writes the others
  // too, so check must end with status 1.
  s.Class(1, "BrannocTypeDefs.Settings.LevelPack", {M::Prim("Num", kInt32)}, 2).Int32(5).End();
  SaveLoadFileUtils::WriteFileAtomically(temp.Path() / "short.bytes", s.bytes);
  EXPECT_EQ(status("check " + (temp.Path() / "short.bytes").string()), 1);
}

}  // namespace
