// The resources of quorvel.exe as the program carries them: both dialog
// templates field by field, the About item's string, the icon's images and
// the manifest; and the version resource of quorvel.exe and quorvel-pack.exe
// as Explorer's Properties read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quorvel_version.h"
#include "res/resource.h"
#include "tests/e2e/dialog_template.h"
#include "tests/e2e/expected_resources.h"

namespace {

using e2e::DialogTemplate;

// Prints a value as 0x and eight hex digits, so that a failed comparison shows flag bits rather
// than decimal: 1 becomes 0x00000001. The ten characters and the null fit the 16-byte buffer.
std::string Hex(DWORD value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// One control as a line, so that a difference shows whole.
std::string Describe(const e2e::TemplateItem& item) {
  return std::to_string(item.id) + " " + item.className + " \"" + item.text + "\" at " +
         std::to_string(item.x) + "," + std::to_string(item.y) + " " + std::to_string(item.width) + "x" +
         std::to_string(item.height) + " style " + Hex(item.style) + " ex " + Hex(item.exStyle);
}

// Copies the expected control into a TemplateItem and formats it with the other overload, so both
// sides of a comparison get identical wording. exStyle is not copied, so the expected line shows
// whatever value a fresh TemplateItem holds.
std::string Describe(const e2e::ExpectedControl& expected) {
  e2e::TemplateItem item;
  item.id = expected.id;
  item.className = expected.className;
  item.text = expected.text;
  item.x = expected.x;
  item.y = expected.y;
  item.width = expected.width;
  item.height = expected.height;
  item.style = expected.style;
  return Describe(item);
}

// Keeps the order of the template, so a control that has moved in the tab order is a difference
// too.
std::vector<std::string> Items(const DialogTemplate& dialog) {
  std::vector<std::string> lines;
  for (const e2e::TemplateItem& item : dialog.items) lines.push_back(Describe(item));
  return lines;
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("QUORVEL_EXE");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use module_
    // without checking it.
    ASSERT_NE(exe, nullptr) << "QUORVEL_EXE is not set";
    // As a data file the program is mapped for its resources only: none of its code runs and its
    // imports are not resolved.
    module_ = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << "cannot load " << exe;
  }
  void TearDown() override {
    // TearDown runs even when SetUp failed, and then there may be no module to free.
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // The bytes of one resource; empty when there is none.
  std::string Resource(LPCSTR type, int id) const {
    HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) return {};
    // The pointer leads into the mapped module and is valid only until FreeLibrary, so the bytes
    // are copied out. LockResource needs no matching unlock.
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module_, found)));
    // The length comes from the resource, since binary templates and icon groups hold null bytes
    // that would cut a C string short.
    return std::string(bytes, SizeofResource(module_, found));
  }

  // Reads the template with Resource and hands the bytes to the parser. The checks are EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value; after a
  // failure the caller still gets the dialog, as far as it was filled in.
  DialogTemplate Dialog(int id) const {
    const std::string bytes = Resource(RT_DIALOG, id);
    DialogTemplate dialog;
    std::string error;
    EXPECT_FALSE(bytes.empty()) << "no dialog template " << id;
    EXPECT_TRUE(e2e::ParseDialogTemplate(bytes.data(), bytes.size(), &dialog, &error)) << error;
    return dialog;
  }

  HMODULE module_ = nullptr;
};

// The template's frame, font and controls as expected_resources.cc states
// them; the extended template's own fields are checked by the caller.
void ExpectTemplate(const DialogTemplate& dialog, const e2e::ExpectedDialog& expected) {
  EXPECT_EQ(dialog.caption, expected.caption);
  EXPECT_EQ(Hex(dialog.style), Hex(expected.style));
  EXPECT_EQ(Hex(dialog.exStyle), Hex(expected.exStyle));
  // Position and size are compared as one list, so a failure shows all four numbers. The position
  // has to be 0,0 for every dialog.
  EXPECT_EQ(std::vector<int>({dialog.x, dialog.y, dialog.width, dialog.height}),
            std::vector<int>({0, 0, expected.width, expected.height}));
  // The template names neither a menu nor a window class of its own.
  EXPECT_EQ(dialog.menu, "");
  EXPECT_EQ(dialog.windowClass, "");
  EXPECT_EQ(dialog.typeface, expected.typeface);
  EXPECT_EQ(dialog.pointSize, expected.pointSize);
  std::vector<std::string> items;
  for (const e2e::ExpectedControl& control : expected.controls) items.push_back(Describe(control));
  // One comparison of whole lists catches a missing, extra, changed or reordered control and
  // prints both lists.
  EXPECT_EQ(Items(dialog), items);
}

TEST_F(ProgramResources, PackagerTemplate) {
  const DialogTemplate dialog = Dialog(IDD_PACKAGER);
  ExpectTemplate(dialog, e2e::kPackagerDialog);
  EXPECT_TRUE(dialog.extended);
  // Either weight passes: FW_DONTCARE is 0 and FW_NORMAL is 400.
  EXPECT_TRUE(dialog.weight == FW_DONTCARE || dialog.weight == FW_NORMAL) << dialog.weight;
  EXPECT_EQ(dialog.italic, 0);
  EXPECT_EQ(dialog.charSet, DEFAULT_CHARSET);
}

TEST_F(ProgramResources, AboutTemplate) {
  const DialogTemplate dialog = Dialog(IDD_ABOUT);
  ExpectTemplate(dialog, e2e::kAboutDialog);
  // The plain template format has no fields for weight, italic or character set, so there is
  // nothing more to check here.
  EXPECT_FALSE(dialog.extended);
}

TEST_F(ProgramResources, LeftOutTemplate) {
  const DialogTemplate dialog = Dialog(IDD_LEFT_OUT);
  ExpectTemplate(dialog, e2e::kLeftOutDialog);
  EXPECT_FALSE(dialog.extended);
}

TEST_F(ProgramResources, PackageTemplate) {
  const DialogTemplate dialog = Dialog(IDD_PACKAGE);
  ExpectTemplate(dialog, e2e::kPackageDialog);
  EXPECT_TRUE(dialog.extended);
}

TEST_F(ProgramResources, PreviewTemplate) {
  const DialogTemplate dialog = Dialog(IDD_PREVIEW);
  ExpectTemplate(dialog, e2e::kPreviewDialog);
  EXPECT_TRUE(dialog.extended);
}

TEST_F(ProgramResources, BuildSummaryTemplate) {
  const DialogTemplate dialog = Dialog(IDD_BUILD_SUMMARY);
  ExpectTemplate(dialog, e2e::kBuildSummaryDialog);
  EXPECT_FALSE(dialog.extended);
}

TEST_F(ProgramResources, AboutMenuString) {
  // Zeroed, so that a missing string leaves an empty text and the comparison fails cleanly.
  char text[64] = {};
  LoadStringA(module_, IDS_ABOUT_MENU, text, sizeof text);
  EXPECT_STREQ(text, e2e::kAboutMenuText);
}

// The icon group: one 32 x 32 and one 16 x 16 image of 16 colours.
TEST_F(ProgramResources, IconHasTwoSixteenColourImages) {
  const std::string group = Resource(RT_GROUP_ICON, IDI_MAIN);
  // The header is six bytes long, and the count is read from bytes 4 and 5, so a shorter resource
  // must stop the test here.
  ASSERT_GE(group.size(), 6u) << "no icon " << IDI_MAIN;
  // The cast to unsigned char keeps bytes from 0x80 up from turning negative when they are
  // combined or printed.
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(group[at]); };
  // The count is a little-endian word: bytes 02 00 give 2.
  const int count = byte(4) | byte(5) << 8;
  // Each entry takes 14 bytes, so two images make 6 + 28 = 34. This also keeps the reads in the
  // loop below inside the group.
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::vector<std::string> images;
  for (int i = 0; i < count; ++i) {
    const size_t entry = 6 + 14 * i;
    // Within an entry, byte 0 is the width, 1 the height, 2 the number of colours and 6 the low
    // byte of the bits per pixel. For the second image the entry starts at 20, so its bits are
    // read at 26.
    images.push_back(std::to_string(byte(entry)) + "x" + std::to_string(byte(entry + 1)) + " colours " +
                     std::to_string(byte(entry + 2)) + " bits " + std::to_string(byte(entry + 6)));
  }
  EXPECT_EQ(images, (std::vector<std::string>{"32x32 colours 16 bits 4", "16x16 colours 16 bits 4"}));
}

TEST_F(ProgramResources, ManifestAsksToRunAsInvokerWithTheClassicControls) {
  const std::string manifest = Resource(RT_MANIFEST, 1);
  ASSERT_FALSE(manifest.empty()) << "no manifest";
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos) << manifest;
  // This name must be absent: a manifest dependency on Common-Controls would bring in the themed
  // version 6 controls instead of the classic ones.
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos) << manifest;
  // Where Windows honours it, paths past MAX_PATH work in the program's
  // every call, not only in the file code that adds the long-path prefix.
  EXPECT_NE(
      manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
      std::string::npos)
      << manifest;
}

// One program's version resource, read through the version API.
struct VersionCase {
  const char* variable;  // the environment variable that names the program
  // Expected as both OriginalFilename and InternalName.
  const char* fileName;
  const char* description;
};

// Keeps ASCII and turns any other unit into a question mark, so an unexpected character shows in
// the failed comparison. The text must end with a null.
std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; *text != L'\0'; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

// Runs each test once per VersionCase. SetUp reads the whole version block into info_, and Query
// and Text then look values up in it.
class ProgramVersion : public ::testing::TestWithParam<VersionCase> {
 protected:
  void SetUp() override {
    const char* exe = std::getenv(GetParam().variable);
    ASSERT_NE(exe, nullptr) << GetParam().variable << " is not set";
    const std::wstring path(exe, exe + std::strlen(exe));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A size of 0 is how the call reports failure, so the error code is added to the message.
    ASSERT_NE(size, 0u) << exe << " has no version resource (error " << GetLastError() << ")";
    info_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info_.data())) << exe;
  }

  // The value at `block`, or nullptr with a size of 0 when there is none.
  const void* Query(const wchar_t* block, UINT* size) {
    void* value = nullptr;
    *size = 0;
    // On success the value is a pointer into info_, not a copy, so it is good only while info_ is
    // left unchanged.
    if (!VerQueryValueW(info_.data(), block, &value, size)) return nullptr;
    return value;
  }

  // A string of the US English, Unicode table; "(none)" when it is missing.
  std::string Text(const char* name) {
    // The table's name is the language and code page in hex: 0409 is US English and 04B0 is 1200,
    // the pair the Translation check expects.
    const std::string block = std::string("\\StringFileInfo\\040904B0\\") + name;
    UINT size = 0;
    const void* value = Query(std::wstring(block.begin(), block.end()).c_str(), &size);
    if (value == nullptr) return "(none)";
    return Narrow(static_cast<const wchar_t*>(value));
  }

  std::vector<char> info_;
};

TEST_P(ProgramVersion, FixedPartHoldsTheProjectVersion) {
  UINT size = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", &size));
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(Hex(fixed->dwSignature), Hex(VS_FFI_SIGNATURE));
  // MAKELONG takes the low word first, so the minor number comes before the major: version 1.2
  // gives 0x00010002.
  const DWORD high = MAKELONG(QUORVEL_VERSION_MINOR, QUORVEL_VERSION_MAJOR);
  const DWORD low = MAKELONG(QUORVEL_VERSION_TWEAK, QUORVEL_VERSION_PATCH);
  EXPECT_EQ(Hex(fixed->dwFileVersionMS), Hex(high));
  EXPECT_EQ(Hex(fixed->dwFileVersionLS), Hex(low));
  EXPECT_EQ(Hex(fixed->dwProductVersionMS), Hex(high));
  EXPECT_EQ(Hex(fixed->dwProductVersionLS), Hex(low));
  // Only the bits set in the mask are meaningful, so the others are dropped before checking that
  // no flag is set.
  EXPECT_EQ(Hex(fixed->dwFileFlags & fixed->dwFileFlagsMask), Hex(0));
  EXPECT_EQ(Hex(fixed->dwFileOS), Hex(VOS_NT_WINDOWS32));
  EXPECT_EQ(Hex(fixed->dwFileType), Hex(VFT_APP));
}

TEST_P(ProgramVersion, StringsNameTheProductAndTheFile) {
  UINT size = 0;
  const auto* translation = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &size));
  ASSERT_NE(translation, nullptr);
  // Exactly one language and code page pair; a second translation would double the size.
  ASSERT_EQ(size, 2 * sizeof(WORD));
  EXPECT_EQ(translation[0], 0x0409);  // US English
  EXPECT_EQ(translation[1], 1200);    // Unicode
  // The version strings are the project's version as CMake has it, the same
  // that quorvel-pack --version prints.
  const std::string version =
      std::to_string(QUORVEL_VERSION_MAJOR) + "." + std::to_string(QUORVEL_VERSION_MINOR);
  // Searching backwards from position 0 can match only at the start, so this asks whether the full
  // version begins with major.minor.
  EXPECT_EQ(std::string(QUORVEL_VERSION).rfind(version, 0), 0u) << QUORVEL_VERSION;
  EXPECT_EQ(Text("ProductName"), "Marvolk Content Packager");
  EXPECT_EQ(Text("ProductVersion"), QUORVEL_VERSION);
  EXPECT_EQ(Text("FileVersion"), QUORVEL_VERSION);
  EXPECT_EQ(Text("FileDescription"), GetParam().description);
  EXPECT_EQ(Text("OriginalFilename"), GetParam().fileName);
  EXPECT_EQ(Text("InternalName"), GetParam().fileName);
  // No maker is named.
  EXPECT_EQ(Text("CompanyName"), "(none)");
  // A string that is present but empty gives an empty text, not "(none)", so it fails as well.
  EXPECT_EQ(Text("LegalCopyright"), "(none)");
  EXPECT_EQ(Text("LegalTrademarks"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramVersion,
                         ::testing::Values(VersionCase{"QUORVEL_EXE", "quorvel.exe",
                                                       "Marvolk Content Packager"},
                                           VersionCase{"QUORVEL_PACK_EXE", "quorvel-pack.exe",
                                                       "Marvolk Content Packager command line"}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                           // Depends on the order of the values above. Names must be unique within
                           // the suite, so a third case would need a name of its own.
                           return info.index == 0 ? std::string("Dialog") : std::string("CommandLine");
                         });

}  // namespace
