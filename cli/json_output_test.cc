// --json of list, verify, diff and build, parsed back and checked field by
// field; the same expectations hold for the Linux and the Windows build.
#include "cli/json_output.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/commands.h"
#include "cli/verb_test_support.h"
#include "platform/code_page.h"
#include "platform/file_paths.h"
#include "tests/test_tree.h"

namespace cli {
namespace {

using testing_support::ScopedWorkingDirectory;
using testing_support::TestTree;

// With the third argument false, bad input comes back as a discarded value instead of an
// exception, so the test fails with the raw output shown.
Json Parsed(const VerbOutput& output) {
  Json document = Json::parse(output.out, nullptr, false);
  EXPECT_FALSE(document.is_discarded()) << output.out;
  return document;
}

// PutText has two outcomes: UTF-8 text goes under the key itself, while other bytes leave that key
// null and go as lowercase hex under the key with "Bytes" added.
TEST(JsonOutput, TextIsKeptAndOtherBytesGoAsHex) {
  struct Case {
    const char* bytes;
    bool text;
  };
  // The refused cases break UTF-8 in different ways: a lead byte with nothing after it, a byte
  // UTF-8 never uses, an overlong slash, the surrogate U+D800, U+110000 just past the last code
  // point, and a continuation byte without a lead. The last literal is split because "\x80cd"
  // would be read as one long hex escape.
  const Case cases[] = {
      {"plain.txt", true},
      {"\xC5\x81odz", true},
      {"tab\there", true},
      {"\xF0\x9F\x90\x9F", true},
      {"\xC5", false},
      {"\xFF", false},
      {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"ab\x80"
       "cd",
       false},
  };
  for (const Case& c : cases) {
    Json object;
    PutText(object, "name", c.bytes);
    if (c.text) {
      EXPECT_EQ(c.bytes, object["name"].get<std::string>());
      EXPECT_FALSE(object.contains("nameBytes"));
    } else {
      EXPECT_TRUE(object["name"].is_null()) << c.bytes;
      std::string hex;
      // Two digits a byte: the last case gives 6162806364. Without the cast, 0x80 would be
      // sign-extended to ffffff80 where char is signed and would not fit.
      for (const char* p = c.bytes; *p; ++p) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(*p));
        hex += two;
      }
      EXPECT_EQ(hex, object["nameBytes"].get<std::string>());
    }
    // dump throws on a string that is not UTF-8, so this shows that no raw bad byte got into the
    // object.
    EXPECT_NO_THROW(object.dump());
  }
}

// A text that is not UTF-8 and slipped past PutText still gives JSON, its
// bad byte as U+FFFD, rather than aborting the program with nothing printed.
TEST(JsonOutput, TextThatIsNotUtf8NeverEndsTheOutput) {
  // 0xE9 announces a three-byte character, but "[" cannot continue it. Only the 0xE9 is replaced,
  // and the bracket after it must survive.
  const Json object{{"status", "caf\xE9["}};
  EXPECT_EQ("{\"status\":\"caf\xEF\xBF\xBD[\"}", JsonText(object));

  testing_support::TestTree tree;
  const auto path = tree.root() / "out.json";
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(nullptr, file);
  JsonObjectWriter writer(file);
  writer.Field("caf\xE9", "x\xFFy");
  writer.End();
  // Closing flushes the stream; before that the file may still lack what the writer put into it.
  std::fclose(file);
  EXPECT_EQ("{\"caf\xEF\xBF\xBD\":\"x\xEF\xBF\xBDy\"}\n", testing_support::ReadFileBytes(path));
}

// Fixture with one small item, outings/Lake, and an empty output folder. Its files hold 3, 2 and 6
// bytes, hence the 3 files and 11 bytes expected below. Each test gets its own tree, so changes in
// one do not reach another.
class JsonVerbs : public testing::Test {
 protected:
  void SetUp() override {
    tree_.AddFile("c/outings/Lake/outing.def", "def");
    tree_.AddFile("c/outings/Lake/maps/deep/c.dat", "cd");
    tree_.AddFile("c/outings/Lake/readme.txt", "readme");
    tree_.AddFolder("out");
  }
  std::string Source() const { return tree_.Path("c/outings/Lake/outing.def"); }
  std::string Package() const { return tree_.Path("out/outing_Lake.dat"); }
  VerbOutput Build(std::vector<std::string> args) {
    args.insert(args.begin(), {"--json", "-o", tree_.Path("out")});
    return RunVerb(RunBuild, args);
  }

  TestTree tree_;
};

TEST_F(JsonVerbs, BuildGivesOneObjectPerPackageAndTheTotals) {
  // One byte over the limit of 20000000, so this file is left out while the item still gets its
  // package: incomplete, not failed.
  tree_.AddFileOfSize("c/food/Bread/huge.bin", 20000001);
  tree_.AddFile("c/food/Bread/x.txt", "xx");
  // A file directly in the root has no item folder above it, so no package name can be formed and
  // "package" is null.
  const std::string inRoot = std::string(1, platform::kPathSeparator) + "outing.def";
  VerbOutput output = Build({Source(), tree_.Path("c/food/Bread/x.txt"), inRoot});
  EXPECT_EQ(kExitFailed, output.exitCode);
  Json document = Parsed(output);
  ASSERT_EQ(3u, document["packages"].size()) << output.out;
  const Json& complete = document["packages"][0];
  EXPECT_EQ(Source(), complete["source"]);
  EXPECT_EQ("outing_Lake.dat", complete["package"]);
  EXPECT_EQ("complete", complete["outcome"]);
  EXPECT_EQ("Created package outing_Lake.dat", complete["status"]);
  EXPECT_EQ(3, complete["files"]);
  EXPECT_EQ(11, complete["bytes"]);
  EXPECT_EQ(Json::array(), complete["leftOut"]);
  EXPECT_EQ(0, complete["exitCode"]);
  const Json& incomplete = document["packages"][1];
  EXPECT_EQ("food_Bread.dat", incomplete["package"]);
  EXPECT_EQ("incomplete", incomplete["outcome"]);
  ASSERT_EQ(1u, incomplete["leftOut"].size());
  EXPECT_NE(std::string::npos,
            incomplete["leftOut"][0].get<std::string>().find("huge.bin: larger than 20000000 bytes"));
  EXPECT_EQ(1, incomplete["exitCode"]);
  const Json& failed = document["packages"][2];
  EXPECT_EQ("failed", failed["outcome"]);
  EXPECT_TRUE(failed["package"].is_null());
  EXPECT_EQ("Cannot build: select a file inside the item folder", failed["status"]) << output.out;
  EXPECT_EQ(1, document["complete"]);
  EXPECT_EQ(1, document["incomplete"]);
  EXPECT_EQ(1, document["failed"]);
  EXPECT_EQ(2, document["exitCode"]);
  EXPECT_TRUE(document["error"].is_null());
  // Standard error still names what was left out and what failed.
  EXPECT_NE(std::string::npos, output.err.find("quorvel-pack: left out ")) << output.err;
}

TEST_F(JsonVerbs, ListAndVerifyOfAGoodPackage) {
  ASSERT_EQ(kExitOk, Build({Source()}).exitCode);
  VerbOutput list = RunVerb(RunList, {"--json", Package()});
  EXPECT_EQ(kExitOk, list.exitCode) << list.err;
  Json document = Parsed(list);
  EXPECT_EQ(Package(), document["package"]);
  EXPECT_EQ(platform::CodePage::DefaultNumber(), document["codePage"].get<unsigned>());
  EXPECT_EQ("outing.def", document["fileName"]);
  EXPECT_EQ("outings/Lake", document["contentPath"]);
  ASSERT_EQ(3u, document["records"].size());
  // Records come in package order, with the file in the subfolder ahead of those in the item
  // folder itself, so readme.txt is the third.
  EXPECT_EQ("maps\\deep\\c.dat", document["records"][0]["path"]);
  EXPECT_EQ(2, document["records"][0]["size"]);
  // The offset is where the record's folder line starts, not its data. The header is msg (4 bytes
  // with its line break), outing.def (11), outings/Lake (13) and sd (3), 31 in all.
  EXPECT_EQ(31, document["records"][0]["offset"]);  // right after the 31-byte header
  EXPECT_EQ("readme.txt", document["records"][2]["path"]);
  EXPECT_EQ(3, document["files"]);
  EXPECT_EQ(11, document["bytes"]);
  EXPECT_TRUE(document["fault"].is_null());
  EXPECT_TRUE(document["error"].is_null());

  VerbOutput verify = RunVerb(RunVerify, {"--json", "--code-page", "1250", Package()});
  EXPECT_EQ(kExitOk, verify.exitCode) << verify.err;
  Json verified = Parsed(verify);
  EXPECT_EQ(1250, verified["codePage"]);
  EXPECT_EQ(true, verified["ok"]);
  EXPECT_EQ(3, verified["files"]);
  EXPECT_EQ(11, verified["bytes"]);
  EXPECT_TRUE(verified["fault"].is_null());
}

TEST_F(JsonVerbs, FaultsAndNamesThatAreNotText) {
  // In code page 932 0x81 begins a character that "." cannot end: the
  // header line is no text and goes as bytes.
  tree_.AddFile("odd.dat", "msg\n\x81.def\n.\nsd\n.\nok.txt\n2\nok.\nb\n9\nshort");
  // The second record promises 9 bytes but only the 5 of "short" follow. The first record's data,
  // "ok", has no line break after it, so the "." that follows is already the next folder line.
  VerbOutput list = RunVerb(RunList, {"--json", "--code-page", "932", tree_.Path("odd.dat")});
  EXPECT_EQ(kExitFailed, list.exitCode);
  Json document = Parsed(list);
  EXPECT_TRUE(document["fileName"].is_null());
  EXPECT_EQ("812e646566", document["fileNameBytes"]);
  EXPECT_EQ(".", document["contentPath"]);
  ASSERT_EQ(1u, document["records"].size());
  EXPECT_EQ("ok.txt", document["records"][0]["path"]);
  EXPECT_TRUE(document["files"].is_null());
  // The lines add up to 4+6+2+3 for the header, 2+7+2 and 2 data bytes for record 1, then 2+2+2
  // for record 2: 34.
  EXPECT_EQ(34, document["fault"]["offset"]);  // where record 2's data would begin
  EXPECT_NE(std::string::npos, document["fault"]["message"].get<std::string>().find("record 2 (b)"));
  EXPECT_EQ(list.err, "quorvel-pack: " + document["error"].get<std::string>() + "\n");

  // No such file exists, so no reader is made, and that is why the code page is null too.
  VerbOutput unread = RunVerb(RunList, {"--json", tree_.Path("none.dat")});
  EXPECT_EQ(kExitFailed, unread.exitCode);
  Json nothing = Parsed(unread);
  for (const char* key : {"codePage", "fileName", "contentPath", "files", "bytes", "fault"}) {
    EXPECT_TRUE(nothing[key].is_null()) << key;
  }
  EXPECT_EQ(Json::array(), nothing["records"]);
  EXPECT_EQ(unread.err, "quorvel-pack: " + nothing["error"].get<std::string>() + "\n");

  VerbOutput verify = RunVerb(RunVerify, {"--json", tree_.Path("none.dat")});
  EXPECT_EQ(kExitFailed, verify.exitCode);
  Json missing = Parsed(verify);
  EXPECT_EQ(false, missing["ok"]);
  EXPECT_TRUE(missing["fault"].is_null());
  EXPECT_NE(std::string::npos, missing["error"].get<std::string>().find(tree_.Path("none.dat")));
}

TEST_F(JsonVerbs, DiffNamesEveryDifference) {
  ASSERT_EQ(kExitOk, Build({Source()}).exitCode);
  VerbOutput same = RunVerb(RunDiff, {"--json", Package(), Source()});
  EXPECT_EQ(kExitOk, same.exitCode) << same.err;
  Json identical = Parsed(same);
  EXPECT_EQ(true, identical["identical"]);
  EXPECT_EQ(Json::array(), identical["differences"]);
  EXPECT_EQ("outing_Lake.dat", identical["builtPackage"]);

  // Same length with the third byte changed, so the sizes agree at 6 and the first difference is
  // at 2, counted from 0.
  tree_.AddFile("c/outings/Lake/readme.txt", "reAdme");
  tree_.AddFile("c/outings/Lake/new.txt", "new");
  VerbOutput changed = RunVerb(RunDiff, {"--json", Package(), Source()});
  EXPECT_EQ(kExitDiffers, changed.exitCode) << changed.err;
  Json document = Parsed(changed);
  EXPECT_EQ(Package(), document["package"]);
  EXPECT_EQ(Source(), document["source"]);
  EXPECT_EQ(false, document["identical"]);
  EXPECT_EQ(0, document["headerLines"]);
  EXPECT_EQ(2, document["recordsDiffering"]);
  ASSERT_EQ(2u, document["differences"].size()) << changed.out;
  // Differences follow the order of the names, so the added new.txt comes before the changed
  // readme.txt. An added file has no size in the package and no position to compare, hence the
  // nulls.
  const Json& added = document["differences"][0];
  EXPECT_EQ("added", added["change"]);
  EXPECT_EQ("new.txt", added["path"]);
  EXPECT_TRUE(added["packageSize"].is_null());
  EXPECT_EQ(3, added["builtSize"]);
  EXPECT_TRUE(added["firstDifference"].is_null());
  const Json& modified = document["differences"][1];
  EXPECT_EQ("changed", modified["change"]);
  EXPECT_EQ("readme.txt", modified["path"]);
  EXPECT_EQ(6, modified["packageSize"]);
  EXPECT_EQ(6, modified["builtSize"]);
  EXPECT_EQ(2, modified["firstDifference"]);
  EXPECT_TRUE(modified["packageOffset"].is_number());
  EXPECT_TRUE(document["fault"].is_null());
  EXPECT_TRUE(document["error"].is_null());
}

// register --check: a value's data and program are null where there are
// none, and data that is not text goes as hex.
TEST(JsonOutput, MenuCheckGivesEachValueItsStateDataAndProgram) {
  using State = shell::CheckedValue::State;
  shell::MenuCheck check;
  check.values = {
      {"*\\shell\\QuorvelBuild\\command", "", State::kProgramMissing, "\"C:\\T\\quorvel.exe\" --build \"%1\"",
       "C:\\T\\quorvel.exe"},
      {".dat\\OpenWithProgids", "Quorvel.Package", State::kAbsent, "", ""},
      {"Quorvel.Package", "", State::kDiffers, "\xFF", ""},
  };
  check.verdict = shell::MenuCheck::Verdict::kPartly;
  // The whole text is compared, so the order of the keys counts as well: they come out as they
  // were put in, not sorted. Backslashes in the raw strings are doubled because JSON escapes them.
  EXPECT_EQ(
      JsonText(MenuCheckJson(check)),
      R"j({"classes":"HKEY_CURRENT_USER\\Software\\Classes","values":[)j"
      R"j({"key":"*\\shell\\QuorvelBuild\\command","name":"","state":"program missing",)j"
      R"j("data":"\"C:\\T\\quorvel.exe\" --build \"%1\"","program":"C:\\T\\quorvel.exe"},)j"
      R"j({"key":".dat\\OpenWithProgids","name":"Quorvel.Package","state":"absent","data":null,"program":null},)j"
      R"j({"key":"Quorvel.Package","name":"","state":"differs","data":null,"dataBytes":"ff","program":null}],)j"
      R"j("verdict":"partly","error":null})j");
  check.values.clear();
  check.verdict = shell::MenuCheck::Verdict::kFailed;
  check.error = "cannot read HKEY_CURRENT_USER\\Software\\Classes\\.dat: Access is denied (error 5)";
  // The error text ends in 5)", which would close a raw string that had no delimiter j.
  EXPECT_EQ(
      JsonText(MenuCheckJson(check)),
      R"j({"classes":"HKEY_CURRENT_USER\\Software\\Classes","values":[],"verdict":"failed",)j"
      R"j("error":"cannot read HKEY_CURRENT_USER\\Software\\Classes\\.dat: Access is denied (error 5)"})j");
}

}  // namespace
}  // namespace cli
