// End-to-end tests of quorvel.exe: each test starts the real program in a
// working folder of its own and uses it from outside, as a user would.
#include <gtest/gtest.h>
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "platform/code_page.h"
#include "platform/wide_text.h"
#include "res/resource.h"
#include "shell/explorer_menus.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/expected_resources.h"
#include "tests/e2e/window_probe.h"
#include "tests/test_tree.h"

namespace {

namespace fs = std::filesystem;
using e2e::TextOf;
using testing_support::ListFolder;
using testing_support::ReadFileBytes;

using e2e::kAboutDialog;
using e2e::kPackagerDialog;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// quorvel.exe and the examples folder, as the test script passes them.
std::string QuorvelExe() { return Environment("QUORVEL_EXE"); }
fs::path Examples() { return Environment("QUORVEL_EXAMPLES"); }

// Maps a control's place in dialog units to pixels, for the packager's font,
// as the dialog manager does: position and size each on their own.
RECT DialogUnitsToPixels(int x, int y, int width, int height) {
  static HWND reference = CreateDialogParamA(
      GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), nullptr,
      [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  RECT mapped{x, y, width, height};
  MapDialogRect(reference, &mapped);
  return RECT{mapped.left, mapped.top, mapped.left + mapped.right, mapped.top + mapped.bottom};
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) +
         ", " + std::to_string(r.bottom) + ")";
}

// What a build says of a source path longer than it takes.
// What the 278-character path below builds: a combo of the folder that holds
// the file (its first 259 characters name a file of another item).
constexpr char kPackageOf278[] = "combo_a.txt.d.dat";

// A copy of the example content and an empty working folder for the
// program, removed after the test.
class PackagerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QuorvelExe().empty()) << "QUORVEL_EXE is not set";
    fs::copy(Examples() / "Content", tree_.root() / "Content", fs::copy_options::recursive);
    fs::create_directory(workingFolder());
    if (!startInSetUp_) return;
    std::string error;
    ASSERT_TRUE(
        program_.Start(QuorvelExe(), arguments_, workingFolder().string(), kPackagerDialog.caption, &error))
        << error;
    dialog_ = program_.window();
  }

  void TearDown() override {
    // Close the program as a user would, so that a test that left a dialog
    // open shows up as a program that did not end.
    if (!HasFailure() && program_.started()) {
      PostMessageA(dialog_, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_TRUE(program_.WaitForExit()) << "quorvel.exe did not end after Close";
    }
  }

  fs::path workingFolder() const { return tree_.root() / "out"; }
  // UTF-8, as the driver's texts are.
  std::string ContentPath(const std::string& relative) const {
    return (tree_.root() / "Content" / fs::u8path(relative)).make_preferred().u8string();
  }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }

  // Types the path into the edit box and presses Enter there.
  void TypeAndPressEnter(const std::string& text) {
    e2e::SetText(item(IDC_SOURCE_PATH), "");
    e2e::Type(item(IDC_SOURCE_PATH), text);
    e2e::PressKey(item(IDC_SOURCE_PATH), VK_RETURN);
  }

  // Waits until the status line shows `status`.
  ::testing::AssertionResult StatusBecomes(const std::string& status) {
    if (e2e::WaitUntil([&] { return TextOf(item(IDC_STATUS)) == status; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "status line is \"" << TextOf(item(IDC_STATUS)) << "\", not \"" << status << "\"";
  }

  // Waits until every key posted before has been handled: a character typed
  // after them shows in the edit box only then.
  void AwaitPostedKeys() {
    e2e::Type(item(IDC_SOURCE_PATH), "#");
    ASSERT_TRUE(e2e::WaitUntil([&] {
      std::string text = TextOf(item(IDC_SOURCE_PATH));
      return !text.empty() && text.back() == '#';
    })) << "the dialog handles no more keys";
  }

  // Two real files of one item: one whose path is exactly 259 characters
  // long, and one of 278 whose first 259 characters are the first one's
  // path, so that a build of a cut text would pack another package.
  void MakeFilesOf259And278Characters(std::string* path259, std::string* path278) {
    const std::string stem = ContentPath("long") + "\\";
    const std::string file = "\\a.txt";
    const std::string itemName(259 - stem.size() - file.size(), 'i');
    *path259 = stem + itemName + file;
    *path278 = *path259 + ".d\\" + std::string(12, 'z') + ".txt";
    fs::create_directories(fs::u8path(*path259 + ".d"));
    std::ofstream(fs::u8path(*path259), std::ios::binary) << "abc";
    std::ofstream(fs::u8path(*path278), std::ios::binary) << "def";
    EXPECT_EQ(path259->size(), 259u);
    EXPECT_EQ(path278->size(), 278u);
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(*path278))) << "no file " << *path278;
  }

  // Drops these files on the dialog as the shell does; "dropped <n>" once
  // the drop is posted.
  std::string Drop(const std::vector<std::string>& paths) {
    return e2e::DropFiles(program_.threadId(), dialog_, paths);
  }

  // The summary box over the dialog now, or null.
  HWND SummaryNow() {
    HWND box = e2e::FindOwnedWindow(dialog_, "#32770", kPackagerDialog.caption);
    return box != nullptr && GetDlgItem(box, IDC_SUMMARY_LIST) != nullptr ? box : nullptr;
  }

  // The summary box over the dialog, or null when none comes.
  HWND AwaitSummary() {
    HWND box = nullptr;
    e2e::WaitUntil([&] { return (box = SummaryNow()) != nullptr; });
    return box;
  }

  void ExpectExamplePackage(const fs::path& package) {
    ASSERT_TRUE(fs::exists(package)) << package.string() << " was not written";
    EXPECT_EQ(ReadFileBytes(package), ReadFileBytes(Examples() / "expected" / package.filename()))
        << package.string() << " differs from the expected package";
  }

  // The command line after the program's name.
  std::string arguments_;
  // False for tests that start the program themselves.
  bool startInSetUp_ = true;
  testing_support::TestTree tree_;
  e2e::RunningProgram program_;
  HWND dialog_ = nullptr;
};

using Opening = PackagerDialog;

TEST_F(Opening, IsCentredAndEmptyWithTheFocusInTheEditBox) {
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT window = e2e::ScreenRect(dialog_);
  EXPECT_NEAR(e2e::CentreX(window), e2e::CentreX(area), 1) << Describe(window);
  EXPECT_NEAR(e2e::CentreY(window), e2e::CentreY(area), 1) << Describe(window);

  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), "");
  EXPECT_EQ(TextOf(item(IDC_STATUS)), "");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_SOURCE_PATH); }))
      << "the focus is on window " << e2e::FocusOf(program_.threadId());
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

TEST_F(PackagerDialog, TabMovesThroughTheTabStopsInTheirRows) {
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_SOURCE_PATH); }));
  for (int next : {IDC_BROWSE, IDOK, IDC_OPEN_PACKAGE, IDC_PREVIEW, IDC_SOURCE_PATH}) {
    e2e::PressKey(e2e::FocusOf(program_.threadId()), VK_TAB);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(next); }))
        << "Tab did not move the focus to control " << next;
  }
}

TEST_F(PackagerDialog, HasTheTemplatesFrameStylesAndSize) {
  EXPECT_EQ(e2e::ClassOf(dialog_), "#32770");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog_, GWL_STYLE));
  for (DWORD bit : std::initializer_list<DWORD>{WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME,
                                                WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME})
    EXPECT_EQ(style & bit, kPackagerDialog.style & bit) << bit;
  EXPECT_EQ(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_APPWINDOW,
            kPackagerDialog.exStyle & WS_EX_APPWINDOW);

  RECT client;
  GetClientRect(dialog_, &client);
  RECT expected = DialogUnitsToPixels(0, 0, kPackagerDialog.width, kPackagerDialog.height);
  EXPECT_EQ(Describe(client), Describe(expected));
}

TEST_F(PackagerDialog, ControlsStandAtTheirTemplatePositions) {
  HWND control = GetWindow(dialog_, GW_CHILD);
  for (const e2e::ExpectedControl& expected : kPackagerDialog.controls) {
    SCOPED_TRACE(expected.text);
    ASSERT_NE(control, nullptr) << "fewer controls than the template holds";
    EXPECT_EQ(GetDlgCtrlID(control), expected.id);
    EXPECT_EQ(e2e::ClassOf(control), expected.className);
    EXPECT_EQ(TextOf(control), expected.text);
    // A bordered edit box: the platform may turn WS_BORDER into a client edge.
    const bool bordered = std::string(expected.className) == "Edit" && (expected.style & WS_BORDER);
    const DWORD kept = bordered ? expected.style & ~WS_BORDER : expected.style;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & kept, kept);
    EXPECT_EQ(GetWindowLongA(control, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY,
              bordered && !(style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0);
    EXPECT_EQ(Describe(e2e::RectInParent(control)),
              Describe(DialogUnitsToPixels(expected.x, expected.y, expected.width, expected.height)));
    control = GetWindow(control, GW_HWNDNEXT);
  }
  EXPECT_EQ(control, nullptr) << "more controls than the template holds: " << e2e::ClassOf(control) << " "
                              << GetDlgCtrlID(control) << " " << TextOf(control);
}

TEST_F(PackagerDialog, EnterBuildsThePackageIntoTheWorkingDirectory) {
  const std::string source = ContentPath("outings/Lake Trip/outing.def");
  TypeAndPressEnter(source);

  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  EXPECT_TRUE(IsWindow(dialog_));
}

// Typed characters reach the build as they are: a name outside the ANSI
// code page is refused, never bent to a near letter that names another
// item ("Łodz" to "Lodz").
TEST_F(PackagerDialog, PathOutsideTheCodePageIsRefusedNotBent) {
  for (const char* item : {"outings/\xC5\x81odz/outing.def", "outings/Lodz/outing.def"}) {
    fs::create_directories(fs::u8path(ContentPath(item)).parent_path());
    std::ofstream(fs::u8path(ContentPath(item))) << "def";
  }
  const std::string source = ContentPath("outings/\xC5\x81odz/outing.def");
  TypeAndPressEnter(source);

  ASSERT_TRUE(StatusBecomes("Cannot build: the source path " + source + " holds characters that code page " +
                            std::to_string(GetACP()) +
                            " cannot hold, in the item folder's name \xC5\x81odz"));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

// Only the item's own names reach the package: below folders that the code
// page cannot hold, typed whole into the box (250 characters), the item
// builds the example's very package.
TEST_F(PackagerDialog, ItemBelowFoldersOutsideTheCodePageBuildsTheSamePackage) {
  const char* const folders[] = {"\xC5\x81ukasz", "\xE7\x94\xA8\xE6\x88\xB7", "\xC3\x86r\xC3\xB8",
                                 "\xF0\x9F\x98\x80"};  // Łukasz, 用户, Ærø, an emoji
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const std::string top = (tree_.root() / fs::u8path(folder)).make_preferred().u8string();
    const std::string tail = "\\outings\\Lake Trip\\outing.def";
    std::wstring wideTop, wideTail;
    platform::Utf8ToWide(top, &wideTop);
    platform::Utf8ToWide(tail, &wideTail);
    ASSERT_LT(wideTop.size() + wideTail.size() + 2, 250u);
    const std::string filler(250 - wideTop.size() - wideTail.size() - 1, 'd');
    const std::string source = top + "\\" + filler + tail;
    fs::create_directories(fs::u8path(top + "\\" + filler + "\\outings"));
    fs::copy(Examples() / "Content" / "outings" / "Lake Trip",
             fs::u8path(top + "\\" + filler + "\\outings\\Lake Trip"), fs::copy_options::recursive);
    std::wstring wideSource;
    platform::Utf8ToWide(source, &wideSource);
    ASSERT_EQ(250u, wideSource.size());

    e2e::SetText(item(IDC_STATUS), "");
    TypeAndPressEnter(source);
    ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
    ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
    fs::remove(workingFolder() / "outing_Lake Trip.dat");
  }
}

TEST_F(PackagerDialog, PathInTheCodePageBuildsThePackageUnderItsOwnName) {
  if (GetACP() != 1252) GTEST_SKIP() << "the test's names are for code page 1252";
  const std::string source = ContentPath("outings/\xC3\x89t\xC3\xA9/outing.def");  // Été
  fs::create_directories(fs::u8path(source).parent_path());
  std::ofstream(fs::u8path(source)) << "def";
  TypeAndPressEnter(source);

  ASSERT_TRUE(StatusBecomes("Created package outing_\xC3\x89t\xC3\xA9.dat"));
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"outing_\xC3\x89t\xC3\xA9.dat"});
}

TEST_F(PackagerDialog, EmptyBoxBuildsNothingAndKeepsTheStatus) {
  TypeAndPressEnter(ContentPath("sound/splash.wav"));
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  TypeAndPressEnter("");
  AwaitPostedKeys();

  EXPECT_EQ(TextOf(item(IDC_STATUS)), "Created package sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(e2e::FindOwnedWindow(dialog_, "#32770"), nullptr) << "a window opened over the dialog";
}

// The whole text builds, never a piece of it: the first 259 characters of
// this path name another file, a build of which would pack another item.
TEST_F(PackagerDialog, BuildReadsTheWholeTextOfAPathPast259Characters) {
  std::string path259, path278;
  MakeFilesOf259And278Characters(&path259, &path278);

  TypeAndPressEnter(path278);
  ASSERT_TRUE(StatusBecomes("Created package " + std::string(kPackageOf278)));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), path278);
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{kPackageOf278});
}

TEST_F(PackagerDialog, TwoBuildsInARowShowTheSecondStatus) {
  TypeAndPressEnter(ContentPath("outings/Lake Trip/readme.txt"));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  const std::string second = ContentPath("sound/splash.wav");
  TypeAndPressEnter(second);
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), second);
  ExpectExamplePackage(workingFolder() / "sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()),
            (std::vector<std::string>{"outing_Lake Trip.dat", "sound_splash.dat"}));
  EXPECT_TRUE(IsWindowVisible(dialog_));
}

// Reads the main dialog's system menu and icons from inside the program.
std::string ProbeReport(DWORD threadId, HWND window) {
  return e2e::AskWindowProbe(threadId, window, e2e::kProbeMessage);
}

// The ways a user closes a dialog: `control` is the control with the focus.
enum class Closing { kOkButton, kEnter, kSpace, kEsc, kAltF4, kCloseBox };

void CloseWith(Closing closing, HWND dialog, HWND control) {
  switch (closing) {
    case Closing::kOkButton:
      e2e::Click(GetDlgItem(dialog, IDOK));
      break;
    case Closing::kEnter:
      e2e::PressKey(control, VK_RETURN);
      break;
    case Closing::kSpace:
      e2e::PressKey(control, VK_SPACE);
      break;
    case Closing::kEsc:
      e2e::PressKey(control, VK_ESCAPE);
      break;
    case Closing::kAltF4:
      PostMessageA(control, WM_SYSKEYDOWN, VK_F4, 1 | (KF_ALTDOWN << 16));
      break;
    case Closing::kCloseBox:
      PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
}

// Files dropped from the shell: a drop made inside the program's process
// (window_probe.dll) arrives as WM_DROPFILES, as a drag from Explorer does.
struct DropCase {
  const char* name;
  std::vector<std::string> dropped;  // below Content/
  std::string inBox;                 // the source path it gives
  std::string package;               // and the package Enter builds then
};

void PrintTo(const DropCase& drop, std::ostream* out) { *out << drop.name; }

class DroppingAFile : public PackagerDialog, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppingAFile, FillsTheBoxAndFocusesItWithoutBuilding) {
  EXPECT_TRUE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "the dialog accepts no files";
  // The focus starts elsewhere: on the browse button.
  e2e::SetText(item(IDC_SOURCE_PATH), "earlier text");
  e2e::SetText(item(IDC_STATUS), "earlier status");
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_SOURCE_PATH); }));
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_TAB);
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_BROWSE); }));

  std::vector<std::string> paths;
  for (const std::string& relative : GetParam().dropped) paths.push_back(ContentPath(relative));
  ASSERT_EQ(Drop(paths), "dropped " + std::to_string(paths.size()));

  const std::string expected = ContentPath(GetParam().inBox);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_SOURCE_PATH)) == expected; }))
      << "the edit box holds \"" << TextOf(item(IDC_SOURCE_PATH)) << "\"";
  // The focus moves last: by then a build, had the drop started one, is over.
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_SOURCE_PATH); }))
      << "the focus is not on the edit box";
  EXPECT_EQ(TextOf(item(IDC_STATUS)), "earlier status");
  EXPECT_TRUE(ListFolder(workingFolder()).empty()) << "the drop built a package";

  // Enter builds it, into the working directory the program started in.
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_RETURN);
  ASSERT_TRUE(StatusBecomes("Created package " + GetParam().package));
  ExpectExamplePackage(workingFolder() / GetParam().package);
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{GetParam().package});
}

INSTANTIATE_TEST_SUITE_P(
    FileOrFolder, DroppingAFile,
    ::testing::Values(DropCase{"one file",
                               {"outings/Lake Trip/outing.def"},
                               "outings/Lake Trip/outing.def",
                               "outing_Lake Trip.dat"},
                      // The item folder selects its defining file.
                      DropCase{
                          "one folder", {"outings/Lake Trip"}, "outings/Lake Trip", "outing_Lake Trip.dat"}),
    [](const ::testing::TestParamInfo<DropCase>& info) {
      return info.index == 0 ? std::string("OneFile") : std::string("OneFolder");
    });

using DroppingSomethingElse = PackagerDialog;

// Refused with the very status a build of the path shows; the box keeps
// its text.
TEST_F(DroppingSomethingElse, APathOutsideTheCodePageIsRefusedAsABuildRefusesIt) {
  const std::string source = ContentPath("outings/\xC5\x81odz/outing.def");  // Łodz
  fs::create_directories(fs::u8path(source).parent_path());
  std::ofstream(fs::u8path(source)) << "def";
  e2e::SetText(item(IDC_SOURCE_PATH), "earlier text");
  ASSERT_EQ(Drop({source}), "dropped 1");

  const std::string refusal = "Cannot build: the source path " + source +
                              " holds characters that code page " + std::to_string(GetACP()) +
                              " cannot hold, in the item folder's name \xC5\x81odz";
  ASSERT_TRUE(StatusBecomes(refusal));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), "earlier text");
  EXPECT_TRUE(ListFolder(workingFolder()).empty());

  e2e::SetText(item(IDC_STATUS), "");
  TypeAndPressEnter(source);
  EXPECT_TRUE(StatusBecomes(refusal));
}

// Taken whole, as a typed path is.
TEST_F(DroppingSomethingElse, APathPast259CharactersIsTakenWhole) {
  std::string path259, path278;
  MakeFilesOf259And278Characters(&path259, &path278);
  e2e::SetText(item(IDC_SOURCE_PATH), "");

  ASSERT_EQ(Drop({path278}), "dropped 1");
  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_SOURCE_PATH)) == path278; }))
      << TextOf(item(IDC_SOURCE_PATH));
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_RETURN);
  ASSERT_TRUE(StatusBecomes("Created package " + std::string(kPackageOf278)));
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{kPackageOf278});
}

// The icon a box over the dialog shows, or null.
HICON BoxIcon(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (e2e::ClassOf(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      return reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
  }
  return nullptr;
}

// Whether `inner` lies wholly inside `outer`.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A handle as the window probe writes it.
std::string HandleText(HICON icon) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon)));
  return text;
}

// A build that leaves items out: how many, how it starts and how the box
// is closed.
struct LeftOutCase {
  int count;
  bool fromButton;  // the Build button, else Enter in the edit box
  Closing closing;
};

void PrintTo(const LeftOutCase& c, std::ostream* out) {
  *out << c.count << " left out, " << (c.fromButton ? "button" : "Enter") << ", closing "
       << static_cast<int>(c.closing);
}

class LeftOutBox : public PackagerDialog, public ::testing::WithParamInterface<LeftOutCase> {};

TEST_P(LeftOutBox, ListsTheItemsAndClosesLeavingTheDialogAsItWas) {
  // Names that the code page cannot hold (a snowman) are left out, each
  // with its reason; long enough that a line is wider than the box.
  const std::wstring snowman = L"\u2603";
  BOOL usedDefault = FALSE;
  char bytes[8];
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, snowman.c_str(), 1, bytes, sizeof bytes, nullptr,
                      &usedDefault);
  ASSERT_TRUE(usedDefault) << "code page " << GetACP() << " holds the test's name";
  const std::string folder = ContentPath("misc/Many");
  fs::create_directories(fs::u8path(folder));
  std::ofstream(fs::u8path(folder + "\\keep.txt")) << "kept";
  std::vector<std::string> leftOut;
  for (int i = 1; i <= GetParam().count; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", i);
    const std::string name = "\xE2\x98\x83" + std::string(number) + std::string(120, 'n') + ".txt";
    std::ofstream(fs::u8path(folder + "\\" + name)) << "left out";
    leftOut.push_back(name + ": its name cannot be written in code page " + std::to_string(GetACP()));
  }
  const std::string status =
      "Left out " + std::to_string(GetParam().count) + " items from package combo_Many.dat";
  // Paths inside the item folder, at most 20, one a line.
  std::string expected;
  for (size_t i = 0; i < leftOut.size() && i < 20; ++i) expected += (i == 0 ? "" : "\r\n") + leftOut[i];
  if (leftOut.size() > 20) expected += "\r\n... and " + std::to_string(leftOut.size() - 20) + " more";

  const std::string source = folder + "\\keep.txt";
  HWND focus = item(IDC_SOURCE_PATH);
  if (GetParam().fromButton) {
    e2e::SetText(item(IDC_SOURCE_PATH), source);
    e2e::Click(item(IDOK));
    focus = item(IDOK);
  } else {
    TypeAndPressEnter(source);
  }
  ASSERT_TRUE(StatusBecomes(status));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (box = e2e::FindOwnedWindow(dialog_, "#32770", kPackagerDialog.caption));
  })) << "no box over the dialog";
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_LEFT_OUT_STATUS)), status + ":");
  HWND list = GetDlgItem(box, IDC_LEFT_OUT_LIST);
  EXPECT_EQ(TextOf(list), expected);
  // Long lines wrap inside the list, which scrolls; the box, its caption
  // and its OK button stay on the screen.
  const LRESULT lines = SendMessageA(list, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, static_cast<LRESULT>(leftOut.size() < 20 ? leftOut.size() : 21)) << "no line wraps";
  EXPECT_EQ(GetWindowLongA(list, GWL_STYLE) & (WS_HSCROLL | ES_AUTOHSCROLL), 0);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  EXPECT_TRUE(Inside(e2e::ScreenRect(box), screen)) << Describe(e2e::ScreenRect(box));
  EXPECT_TRUE(Inside(e2e::ScreenRect(GetDlgItem(box, IDOK)), e2e::ScreenRect(box)));
  // The warning icon, as the program's own process loads it.
  const std::string report = ProbeReport(program_.threadId(), dialog_);
  EXPECT_NE(report.find("warning " + HandleText(BoxIcon(box)) + " information "), std::string::npos)
      << "the box shows icon " << HandleText(BoxIcon(box)) << "; the probe reports\n"
      << report;
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << "more buttons than OK";
  EXPECT_FALSE(IsWindowEnabled(dialog_)) << "the dialog takes input under the box";
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"combo_Many.dat"});

  HWND boxFocus = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (boxFocus = e2e::FocusOf(program_.threadId())) != nullptr && GetParent(boxFocus) == box;
  })) << "the focus is not in the box";
  CloseWith(GetParam().closing, box, boxFocus);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stays open";
  EXPECT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == focus; }))
      << "the focus is on window " << e2e::FocusOf(program_.threadId()) << ", not where it was";
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  EXPECT_EQ(TextOf(item(IDC_STATUS)), status);
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"combo_Many.dat"});
}

INSTANTIATE_TEST_SUITE_P(CountsAndWaysToClose, LeftOutBox,
                         ::testing::Values(LeftOutCase{25, false, Closing::kEsc},
                                           LeftOutCase{3, true, Closing::kOkButton},
                                           LeftOutCase{20, false, Closing::kEnter}));

// A complete or a refused build shows its status and no box (an empty one:
// EmptyBoxBuildsNothingAndKeepsTheStatus).
class NoLeftOutBox : public PackagerDialog, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoLeftOutBox, AfterABuildThatLeftNothingOut) {
  const bool complete = std::string(GetParam()) == "complete";
  TypeAndPressEnter(complete ? ContentPath("outings/Lake Trip/outing.def") : "C:\\outing.def");
  ASSERT_TRUE(StatusBecomes(complete ? "Created package outing_Lake Trip.dat"
                                     : "Cannot build: select a file inside the item folder"));
  // A box would open before the dialog handles the next key.
  AwaitPostedKeys();
  EXPECT_EQ(e2e::FindOwnedWindow(dialog_, "#32770"), nullptr) << "a window opened over the dialog";
  EXPECT_TRUE(IsWindowEnabled(dialog_));
}

INSTANTIATE_TEST_SUITE_P(CompleteAndRefused, NoLeftOutBox, ::testing::Values("complete", "refused"));

// What the item's ignore file keeps out is the author's choice: no box,
// the status of a complete build (exit status 0 from the command line),
// and the package holds exactly what it held before the work files came.
TEST_F(PackagerDialog, IgnoredWorkFilesOpenNoBoxAndStayOutOfThePackage) {
  const std::string item = ContentPath("outings/Lake Trip") + "\\";
  std::ofstream(fs::u8path(item + "Thumbs.db"), std::ios::binary) << "thumbnails";
  // A name the code page cannot hold would be left out with a box, were it
  // not ignored.
  std::ofstream(fs::u8path(item + "\xE2\x98\x83 sketch.txt"), std::ios::binary) << "snowman";
  std::ofstream(fs::u8path(item + ".quorvelignore"), std::ios::binary) << "thumbs.db\n\xE2\x98\x83*\n";
  TypeAndPressEnter(item + "outing.def");

  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  AwaitPostedKeys();
  EXPECT_EQ(e2e::FindOwnedWindow(dialog_, "#32770"), nullptr) << "a window opened over the dialog";
  EXPECT_TRUE(IsWindowEnabled(dialog_));
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
}

// The file-open dialog that the browse button opens, owned by the main dialog.
HWND AwaitFileDialog(HWND owner) {
  HWND found = nullptr;
  e2e::WaitUntil([&] { return (found = e2e::FindOwnedWindow(owner, "#32770")) != nullptr; });
  return found;
}

// The file name box of the file-open dialog: a combo box, or an edit box in
// the older layout.
HWND FileNameBox(HWND fileDialog) {
  for (int id : {0x047C, 0x0480}) {
    if (HWND box = GetDlgItem(fileDialog, id)) return box;
  }
  return nullptr;
}

void PressDialogButton(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST_F(PackagerDialog, BrowseAndChooseGivesTheFullPathAndMovesTheWorkingDirectory) {
  e2e::SetText(item(IDC_SOURCE_PATH), "earlier text");
  e2e::Click(item(IDC_BROWSE));
  HWND fileDialog = AwaitFileDialog(dialog_);
  ASSERT_NE(fileDialog, nullptr) << "no file-open dialog";
  EXPECT_FALSE(IsWindowEnabled(dialog_)) << "the main dialog stays enabled under the file dialog";

  // Open the item folder in the file dialog, then choose a file in it.
  const std::string chosen = ContentPath("outings/Lake Trip/outing.def");
  HWND nameBox = FileNameBox(fileDialog);
  ASSERT_NE(nameBox, nullptr) << "the file dialog has no file name box";
  e2e::SetText(nameBox, ContentPath("outings/Lake Trip"));
  PressDialogButton(fileDialog, IDOK);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(nameBox).empty(); })) << "the file dialog opened no folder";
  e2e::SetText(nameBox, "outing.def");
  PressDialogButton(fileDialog, IDOK);

  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_SOURCE_PATH)) == chosen; }))
      << "the edit box holds \"" << TextOf(item(IDC_SOURCE_PATH)) << "\"";
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_BROWSE); }))
      << "the focus is not back on the browse button";

  // The file dialog left the chosen file's folder as the working directory:
  // the package lands in the item folder, and does not hold itself.
  e2e::Click(item(IDOK));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  ExpectExamplePackage(fs::path(ContentPath("outings/Lake Trip")) / "outing_Lake Trip.dat");
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

TEST_F(PackagerDialog, BrowseAndCancelEmptiesTheBox) {
  e2e::SetText(item(IDC_SOURCE_PATH), ContentPath("outings/Lake Trip/outing.def"));
  e2e::Click(item(IDC_BROWSE));
  HWND fileDialog = AwaitFileDialog(dialog_);
  ASSERT_NE(fileDialog, nullptr) << "no file-open dialog";
  PressDialogButton(fileDialog, IDCANCEL);

  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_SOURCE_PATH)).empty(); }))
      << "the edit box holds \"" << TextOf(item(IDC_SOURCE_PATH)) << "\"";
  EXPECT_TRUE(IsWindowEnabled(dialog_));

  // Right after a browse the focus is on the browse button, where Space
  // opens the file dialog again. (So does Enter on Windows; wine's dialog
  // manager sends Enter to the default button instead.)
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_BROWSE); }));
  e2e::PressKey(item(IDC_BROWSE), VK_SPACE);
  fileDialog = AwaitFileDialog(dialog_);
  ASSERT_NE(fileDialog, nullptr) << "Space on the browse button opened no file dialog";
  PressDialogButton(fileDialog, IDCANCEL);
  ASSERT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));

  // Right after a browse the focus is on the browse button: a build from the
  // Build button finds the box empty and does nothing.
  e2e::Click(item(IDOK));
  AwaitPostedKeys();
  EXPECT_EQ(TextOf(item(IDC_STATUS)), "");
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

TEST_F(PackagerDialog, SystemMenuEndsWithASeparatorTheAboutItemAndTheExplorerMenusItem) {
  const std::string report = ProbeReport(program_.threadId(), dialog_);
  const std::string menu = report.substr(0, report.find("icons "));
  const std::string ending = "separator\n" + std::to_string(IDM_ABOUT) + " " + e2e::kAboutMenuText + "\n" +
                             std::to_string(IDM_EXPLORER_MENUS) + " " + e2e::kExplorerMenusMenuText + "\n";
  ASSERT_GE(menu.size(), ending.size()) << report;
  EXPECT_EQ(menu.substr(menu.size() - ending.size()), ending) << report;
  EXPECT_NE(menu.find(std::to_string(SC_CLOSE) + " "), std::string::npos) << report;
}

TEST_F(PackagerDialog, OneIconServesAsLargeSmallAndDragIcon) {
  const std::string report = ProbeReport(program_.threadId(), dialog_);
  const size_t at = report.find("icons ");
  ASSERT_NE(at, std::string::npos) << report;
  char big[32] = {}, small[32] = {}, drag[32] = {};
  ASSERT_EQ(std::sscanf(report.c_str() + at, "icons %31s %31s %31s", big, small, drag), 3) << report;
  EXPECT_STRNE(big, "none");
  EXPECT_STREQ(small, big);
  EXPECT_STREQ(drag, big);
}

// Opening the About box with a system command and closing it again.
struct AboutCase {
  UINT command;
  Closing closing;
};

void PrintTo(const AboutCase& about, std::ostream* out) {
  *out << "command 0x" << std::hex << about.command << std::dec << ", closing "
       << static_cast<int>(about.closing);
}

class AboutBox : public PackagerDialog, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutBox, OpensOverTheDisabledDialogAndClosesLeavingItUnchanged) {
  const std::string source = ContentPath("sound/splash.wav");
  TypeAndPressEnter(source);
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  PostMessageA(dialog_, WM_SYSCOMMAND, GetParam().command, 0);
  HWND about = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (about = e2e::FindOwnedWindow(dialog_, "#32770", kAboutDialog.caption));
  })) << "no About box";
  EXPECT_FALSE(IsWindowEnabled(dialog_)) << "the main dialog takes input under the About box";
  EXPECT_NEAR(e2e::CentreX(e2e::ScreenRect(about)), e2e::CentreX(e2e::ScreenRect(dialog_)), 1);
  EXPECT_NEAR(e2e::CentreY(e2e::ScreenRect(about)), e2e::CentreY(e2e::ScreenRect(dialog_)), 1);
  RECT client;
  GetClientRect(about, &client);
  EXPECT_EQ(Describe(client), Describe(DialogUnitsToPixels(0, 0, kAboutDialog.width, kAboutDialog.height)));
  HWND control = GetWindow(about, GW_CHILD);
  for (const e2e::ExpectedControl& expected : kAboutDialog.controls) {
    SCOPED_TRACE(expected.text);
    ASSERT_NE(control, nullptr) << "fewer controls than the template holds";
    EXPECT_EQ(e2e::ClassOf(control), expected.className);
    if ((expected.style & SS_TYPEMASK) == SS_ICON && std::string(expected.className) == "Static") {
      EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
      EXPECT_NE(SendMessageA(control, STM_GETICON, 0, 0), 0) << "the icon control shows no icon";
    } else {
      EXPECT_EQ(TextOf(control), expected.text);
    }
    control = GetWindow(control, GW_HWNDNEXT);
  }
  HWND ok = GetDlgItem(about, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == ok; }))
      << "the focus is not on the About box's OK button";

  CloseWith(GetParam().closing, about, ok);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(about); })) << "the About box stays open";
  EXPECT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  EXPECT_EQ(TextOf(item(IDC_STATUS)), "Created package sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
}

// Every command from 0x0010 to 0x001F is the About command.
INSTANTIATE_TEST_SUITE_P(
    CommandsAndWaysToClose, AboutBox,
    ::testing::Values(AboutCase{IDM_ABOUT, Closing::kOkButton}, AboutCase{IDM_ABOUT + 1, Closing::kEsc},
                      AboutCase{IDM_ABOUT, Closing::kEnter}, AboutCase{IDM_ABOUT + 0xF, Closing::kSpace},
                      AboutCase{IDM_ABOUT, Closing::kAltF4}, AboutCase{IDM_ABOUT + 1, Closing::kCloseBox}));

// The last items of the system menu, reached with Up from its first item,
// open their boxes.
struct MenuItemCase {
  int upPresses;
  const e2e::ExpectedDialog* box;
};

void PrintTo(const MenuItemCase& item, std::ostream* out) { *out << item.box->caption; }

class SystemMenuItem : public PackagerDialog, public ::testing::WithParamInterface<MenuItemCase> {};

TEST_P(SystemMenuItem, OpensItsBox) {
  // Alt+Space opens the system menu; Up from its first item reaches the last.
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(IDC_SOURCE_PATH); }));
  PostMessageA(item(IDC_SOURCE_PATH), WM_SYSKEYDOWN, VK_SPACE, 1 | (KF_ALTDOWN << 16));
  HWND menu = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu);
  })) << "Alt+Space opened no menu";
  for (int i = 0; i < GetParam().upPresses; ++i) e2e::PressKey(dialog_, VK_UP);
  e2e::PressKey(dialog_, VK_RETURN);

  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (box = e2e::FindOwnedWindow(dialog_, "#32770", GetParam().box->caption));
  })) << "no "
      << GetParam().box->caption << " box";
  PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stays open";
}

INSTANTIATE_TEST_SUITE_P(AboutAndExplorerMenus, SystemMenuItem,
                         ::testing::Values(MenuItemCase{1, &e2e::kExplorerMenusDialog},
                                           MenuItemCase{2, &kAboutDialog}));

// The value of `name` in the user's classes, or "(none)".
std::string UserClassesValue(const wchar_t* key) {
  wchar_t data[1024] = {};
  DWORD bytes = sizeof data;
  const std::wstring path = std::wstring(L"Software\\Classes\\") + key;
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, data, &bytes) !=
      ERROR_SUCCESS)
    return "(none)";
  std::string text;
  platform::WideToUtf8(data, &text);
  return text;
}

// quorvel.exe as the program itself names its file: full, in long names.
std::string QuorvelExeLongPath() {
  wchar_t full[MAX_PATH] = {};
  std::wstring exe;
  platform::Utf8ToWide(QuorvelExe(), &exe);
  GetFullPathNameW(exe.c_str(), MAX_PATH, full, nullptr);
  GetLongPathNameW(full, full, MAX_PATH);
  return platform::WideToUtf8Keeping(full);
}

const wchar_t kBuildCommand[] = L"*\\shell\\QuorvelBuild\\command";

// The last line of a box's text, without its line break.
std::string LastLine(const std::string& text) {
  std::string trimmed = text.substr(0, text.find_last_not_of("\r\n") + 1);
  return trimmed.substr(trimmed.rfind('\n') + 1);
}

// Presses Add in the Explorer Menus box `box`: the menus are then in place
// for `program`, and Add is off.
void PressAddAndExpectTheMenusFor(HWND box, const std::string& program) {
  const HWND check = GetDlgItem(box, IDC_MENUS_CHECK), add = GetDlgItem(box, IDC_MENUS_ADD);
  e2e::Click(add);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(check).rfind("Added Explorer's menus.\r\n", 0) == 0; }))
      << TextOf(check);
  EXPECT_EQ(LastLine(TextOf(check)), "Explorer's menus are in place, for " + program + ".");
  EXPECT_EQ(UserClassesValue(kBuildCommand), "\"" + program + "\" --build \"%1\"");
  EXPECT_FALSE(IsWindowEnabled(add));
}

// Add and Remove in the Explorer Menus box, in this test prefix's registry:
// the text shows the check after each, and the buttons that can change
// something are the ones on.
TEST_F(PackagerDialog, ExplorerMenusBoxAddsAndRemovesTheMenus) {
  const std::string program = QuorvelExeLongPath();
  ASSERT_EQ(UserClassesValue(kBuildCommand), "(none)") << "an earlier run left the menus in this prefix";

  PostMessageA(dialog_, WM_SYSCOMMAND, IDM_EXPLORER_MENUS, 0);
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (box = e2e::FindOwnedWindow(dialog_, "#32770", e2e::kExplorerMenusDialog.caption));
  })) << "no Explorer Menus box";
  EXPECT_FALSE(IsWindowEnabled(dialog_)) << "the main dialog takes input under the box";
  const HWND check = GetDlgItem(box, IDC_MENUS_CHECK), add = GetDlgItem(box, IDC_MENUS_ADD),
             remove = GetDlgItem(box, IDC_MENUS_REMOVE);
  EXPECT_EQ(LastLine(TextOf(check)), "Explorer's menus are not added: press Add to add them.");
  EXPECT_TRUE(IsWindowEnabled(add));
  EXPECT_FALSE(IsWindowEnabled(remove));

  PressAddAndExpectTheMenusFor(box, program);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(IsWindowEnabled(remove));

  e2e::Click(remove);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(check).rfind("Removed Explorer's menus.\r\n", 0) == 0; }))
      << TextOf(check);
  EXPECT_EQ(LastLine(TextOf(check)), "Explorer's menus are not added: press Add to add them.");
  EXPECT_EQ(UserClassesValue(kBuildCommand), "(none)");
  EXPECT_TRUE(IsWindowEnabled(add));
  EXPECT_FALSE(IsWindowEnabled(remove));

  e2e::Click(GetDlgItem(box, IDCANCEL));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stays open";
  EXPECT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));
}

// Menus in place for another copy of the program: the box says so and Add
// points them at this one.
TEST_F(PackagerDialog, ExplorerMenusBoxPointsTheMenusOfAnotherCopyAtThisOne) {
  const std::string program = QuorvelExeLongPath();
  const fs::path otherFolder = workingFolder() / "Other Copy";
  fs::create_directories(otherFolder);
  fs::copy_file(fs::u8path(program), otherFolder / "quorvel.exe");
  std::string error;
  const std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  ASSERT_NE(registry, nullptr) << error;
  ASSERT_EQ(UserClassesValue(kBuildCommand), "(none)") << "an earlier run left the menus in this prefix";
  const shell::MenuChange added = shell::AddMenus(*registry, otherFolder.u8string());
  ASSERT_TRUE(added.ok) << added.error;
  // This prefix is bare again for the tests after this one, whatever happens.
  const std::unique_ptr<shell::RegistryEditor, void (*)(shell::RegistryEditor*)> removal(
      registry.get(), [](shell::RegistryEditor* r) { shell::RemoveMenus(*r); });

  PostMessageA(dialog_, WM_SYSCOMMAND, IDM_EXPLORER_MENUS, 0);
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (box = e2e::FindOwnedWindow(dialog_, "#32770", e2e::kExplorerMenusDialog.caption));
  })) << "no Explorer Menus box";
  const HWND check = GetDlgItem(box, IDC_MENUS_CHECK), add = GetDlgItem(box, IDC_MENUS_ADD);
  EXPECT_EQ(LastLine(TextOf(check)),
            "They start another copy of quorvel.exe: press Add to have them start this one.");
  EXPECT_NE(TextOf(check).find("Explorer's menus are in place, for " +
                               (otherFolder / "quorvel.exe").u8string() + "."),
            std::string::npos)
      << TextOf(check);
  EXPECT_TRUE(IsWindowEnabled(add));

  PressAddAndExpectTheMenusFor(box, program);
  if (HasFatalFailure()) return;
  e2e::Click(GetDlgItem(box, IDCANCEL));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stays open";
}

class EndingTheProgram : public PackagerDialog, public ::testing::WithParamInterface<Closing> {};

TEST_P(EndingTheProgram, RightAfterABuild) {
  TypeAndPressEnter(ContentPath("sound/splash.wav"));
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  CloseWith(GetParam(), dialog_, item(IDC_SOURCE_PATH));
  EXPECT_TRUE(program_.WaitForExit()) << "quorvel.exe is still running";
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
}

INSTANTIATE_TEST_SUITE_P(EscAltF4AndCloseBox, EndingTheProgram,
                         ::testing::Values(Closing::kEsc, Closing::kAltF4, Closing::kCloseBox));

// A refusal that names a 5,000-character path: the status line shows the
// reason, with the path's middle given up, and a click shows it whole.
TEST_F(PackagerDialog, TheStatusLineShowsTheReasonOfALongRefusal) {
  const std::string source = ContentPath("outings/" + std::string(5000, 'd') + "/\xC5\x81odz/outing.def");
  const std::string reason = " holds characters that code page " + std::to_string(GetACP()) +
                             " cannot hold, in the item folder's name \xC5\x81odz";
  TypeAndPressEnter(source);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !TextOf(item(IDC_STATUS)).empty(); }));
  const std::string shown = TextOf(item(IDC_STATUS));
  EXPECT_EQ(shown.rfind("Cannot build: the source path ", 0), 0u) << shown;
  ASSERT_GE(shown.size(), reason.size()) << shown;
  EXPECT_EQ(shown.substr(shown.size() - reason.size()), reason) << shown;
  EXPECT_LT(shown.size(), 400u) << "the status line shows the whole path";

  // The whole message, in a box of its own.
  PostMessageA(item(IDC_STATUS), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(item(IDC_STATUS), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (box = e2e::FindOwnedWindow(dialog_, "#32770")) != nullptr; }))
      << "a click on the status line opened no box";
  EXPECT_EQ(TextOf(GetDlgItem(box, 0xFFFF)), "Cannot build: the source path " + source + reason);
  PressDialogButton(box, IDOK);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }));
}

// As the shell's "copy as path" gives it.
TEST_F(PackagerDialog, APathInDoubleQuotesBuildsWithoutThem) {
  const std::string source = ContentPath("outings/Lake Trip/outing.def");
  TypeAndPressEnter("\"" + source + "\"");
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
}

// Pasted, as an author enters a long path: past the edit box's default
// limit of 30,000 characters and past the longest path a build takes, so
// that the build refuses it for its length rather than building a piece.
TEST_F(PackagerDialog, ThePathBoxTakesMoreThan30000Characters) {
  const std::string source = ContentPath("outings/Lake Trip/" + std::string(33000, 'p') + "/outing.def");
  std::wstring wide;
  platform::Utf8ToWide(source, &wide);
  SendMessageW(item(IDC_SOURCE_PATH), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), source);
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_RETURN);
  ASSERT_TRUE(StatusBecomes("Cannot build: the source path is longer than 32758 characters"));
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

// The rows of the package window's list, as the probe reads them in the
// program: "path<TAB>size<TAB>offset".
std::vector<std::string> ListedRows(DWORD threadId, HWND list, size_t* count = nullptr) {
  std::vector<std::string> rows;
  size_t total = 0;
  do {
    const std::string report =
        e2e::AskWindowProbe(threadId, list, e2e::kProbeListMessage, std::to_string(rows.size()));
    if (report.rfind("count ", 0) != 0) return {report};
    total = std::stoul(report.substr(6));
    size_t at = report.find('\n') + 1;
    const size_t before = rows.size();
    for (size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1)
      rows.push_back(report.substr(at, end - at));
    if (rows.size() == before) break;
  } while (rows.size() < total && count == nullptr);
  if (count != nullptr) *count = total;
  return rows;
}

// The records and the verdict of a package as verify reads it.
struct VerifiedPackage {
  std::vector<std::string> rows;
  bool failed = false;
  package::ReadFault fault;
  uint64_t files = 0, bytes = 0;
};

VerifiedPackage Verified(const fs::path& path) {
  VerifiedPackage verified;
  platform::CodePage codePage;
  package::FileSource source;
  std::string error;
  EXPECT_TRUE(codePage.OpenOrDefault(0, &error) && source.Open(path.u8string(), &error)) << error;
  package::PackageReader reader(&source, &codePage);
  package::PackageHeader header;
  package::PackageRecord record;
  if (reader.ReadHeader(&header)) {
    while (reader.Next(&record))
      verified.rows.push_back(record.ShownPath() + "\t" + std::to_string(record.size) + "\t" +
                              std::to_string(record.offset));
  }
  verified.failed = reader.failed();
  verified.fault = reader.fault();
  verified.files = reader.fileCount();
  verified.bytes = reader.byteTotal();
  return verified;
}

class PackageWindow : public PackagerDialog {
 protected:
  // Opens `package` through Open Package... and the file dialog; the
  // window that shows it, or null.
  HWND Open(const fs::path& package) {
    e2e::Click(item(IDC_OPEN_PACKAGE));
    HWND fileDialog = AwaitFileDialog(dialog_);
    if (fileDialog == nullptr || FileNameBox(fileDialog) == nullptr) return nullptr;
    e2e::SetText(FileNameBox(fileDialog), package.u8string());
    PressDialogButton(fileDialog, IDOK);
    const std::string caption = package.filename().u8string() + " - Package";
    HWND window = nullptr;
    e2e::WaitUntil([&] { return (window = e2e::FindOwnedWindow(dialog_, "#32770", caption)) != nullptr; });
    return window;
  }

  // Waits for the verdict line to say how reading ended; returns it.
  static std::string Verdict(HWND window) {
    HWND line = GetDlgItem(window, IDC_PACKAGE_VERDICT);
    e2e::WaitUntil([&] { return TextOf(line).rfind("Reading", 0) != 0 && !TextOf(line).empty(); });
    return TextOf(line);
  }

  // Chooses `folder` in the folder picker over `owner`: the folder is
  // opened first, then taken as it stands.
  ::testing::AssertionResult PickFolder(HWND owner, const fs::path& folder) {
    HWND picker = AwaitFileDialog(owner);
    if (picker == nullptr || FileNameBox(picker) == nullptr)
      return ::testing::AssertionFailure() << "no picker";
    e2e::SetText(FileNameBox(picker), folder.u8string());
    PressDialogButton(picker, IDOK);
    if (!e2e::WaitUntil([&] { return !IsWindow(picker) || TextOf(FileNameBox(picker)).empty(); }))
      return ::testing::AssertionFailure() << "the picker opened no folder";
    if (IsWindow(picker)) PressDialogButton(picker, IDOK);
    if (!e2e::WaitUntil([&] { return !IsWindow(picker); }))
      return ::testing::AssertionFailure() << "the picker stays open";
    return ::testing::AssertionSuccess();
  }

  void CloseWithEsc(HWND window) {
    e2e::PressKey(GetDlgItem(window, IDC_PACKAGE_FILTER), VK_ESCAPE);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window) && IsWindowEnabled(dialog_); }))
        << "Esc did not close the package window";
  }

  fs::path CopyOfExample(const std::string& name) {
    fs::create_directories(tree_.root() / "packages");
    const fs::path copy = tree_.root() / "packages" / name;
    fs::copy_file(Examples() / "expected" / name, copy);
    return copy;
  }
};

TEST_F(PackageWindow, ShowsEveryRecordTheHeaderAndTheVerdictAndFilters) {
  const fs::path package = CopyOfExample("outing_Lake Trip.dat");
  HWND window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  const VerifiedPackage verified = Verified(package);
  ASSERT_FALSE(verified.failed);
  EXPECT_EQ(Verdict(window),
            "OK: " + std::to_string(verified.files) + " files, " + std::to_string(verified.bytes) + " bytes");
  HWND list = GetDlgItem(window, IDC_PACKAGE_LIST);
  EXPECT_EQ(ListedRows(program_.threadId(), list), verified.rows);
  const std::string info = TextOf(GetDlgItem(window, IDC_PACKAGE_INFO));
  EXPECT_NE(info.find("Kind: outing"), std::string::npos) << info;
  EXPECT_NE(info.find("Header line 2: outing.def"), std::string::npos) << info;
  EXPECT_NE(info.find("Content path: outings/Lake Trip"), std::string::npos) << info;
  EXPECT_NE(info.find("Code page: " + std::to_string(GetACP())), std::string::npos) << info;

  // A click on Size sorts by size, a second the other way round; rows of
  // one size keep package order.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int sizeColumnX = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)) + 10;
  auto bySize = [](const std::string& row) { return std::stoull(row.substr(row.find('\t') + 1)); };
  std::vector<std::string> sorted = verified.rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const std::string& a, const std::string& b) { return bySize(a) < bySize(b); });
  for (bool up : {true, false}) {
    PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sizeColumnX, 5));
    PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(sizeColumnX, 5));
    std::vector<std::string> expected = sorted;
    if (!up) std::reverse(expected.begin(), expected.end());
    EXPECT_TRUE(e2e::WaitUntil([&] { return ListedRows(program_.threadId(), list) == expected; }))
        << (up ? "not sorted by size" : "not sorted by size the other way round");
  }
  // Offset is package order again.
  const int offsetColumnX = sizeColumnX + static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
  PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(offsetColumnX, 5));
  PostMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(offsetColumnX, 5));
  EXPECT_TRUE(e2e::WaitUntil([&] { return ListedRows(program_.threadId(), list) == verified.rows; }));

  // Letters are compared case-blind; every row that holds the text stays.
  HWND filter = GetDlgItem(window, IDC_PACKAGE_FILTER);
  e2e::Type(filter, "MAPS\\");
  std::vector<std::string> expected;
  for (const std::string& row : verified.rows)
    if (row.rfind("maps\\", 0) == 0) expected.push_back(row);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_TRUE(e2e::WaitUntil([&] { return ListedRows(program_.threadId(), list) == expected; }))
      << "the filter left " << ListedRows(program_.threadId(), list).size() << " rows";

  CloseWithEsc(window);
}

// Cut in the middle of a record's data: the rows before it, and the fault
// as verify names it.
TEST_F(PackageWindow, ADamagedPackageListsWhatCanBeReadAndNamesTheFault) {
  const fs::path package = CopyOfExample("outing_Lake Trip.dat");
  const VerifiedPackage whole = Verified(package);
  ASSERT_GE(whole.rows.size(), 3u);
  const uint64_t thirdOffset = std::stoull(whole.rows[2].substr(whole.rows[2].rfind('\t') + 1));
  fs::resize_file(package, thirdOffset + 16);
  const VerifiedPackage damaged = Verified(package);
  ASSERT_TRUE(damaged.failed);

  HWND window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  const std::string verdict = Verdict(window);
  const std::string fault =
      ": fault at byte " + std::to_string(damaged.fault.offset) + ": " + damaged.fault.message;
  ASSERT_GE(verdict.size(), fault.size()) << verdict;
  EXPECT_EQ(verdict.substr(verdict.size() - fault.size()), fault);
  // The record whose data runs out is the last one read.
  ASSERT_EQ(damaged.rows.size(), 3u);
  EXPECT_EQ(ListedRows(program_.threadId(), GetDlgItem(window, IDC_PACKAGE_LIST)), damaged.rows);
  CloseWithEsc(window);
}

// The item back out, then built again from where it went: the same bytes.
TEST_F(PackageWindow, ExtractItemThenBuildItAgainGivesTheSamePackage) {
  const fs::path package = CopyOfExample("outing_Lake Trip.dat");
  const fs::path target = tree_.root() / "item";
  fs::create_directory(target);
  HWND window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  e2e::Click(GetDlgItem(window, IDC_EXTRACT_ITEM));
  ASSERT_TRUE(PickFolder(window, target));
  HWND itemLine = GetDlgItem(window, IDC_PACKAGE_ITEM);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return !TextOf(itemLine).empty() && TextOf(itemLine).rfind("Extracting", 0) != 0; }));
  const std::string itemFolder = (target / "outings" / "Lake Trip").u8string();
  EXPECT_EQ(TextOf(itemLine), "The item is in " + itemFolder);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_BUILD_AGAIN)));

  e2e::Click(GetDlgItem(window, IDC_BUILD_AGAIN));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window); }));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)).rfind(itemFolder + "\\", 0), 0u) << TextOf(item(IDC_SOURCE_PATH));
  e2e::Click(item(IDOK));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  EXPECT_EQ(ReadFileBytes(workingFolder() / "outing_Lake Trip.dat"), ReadFileBytes(package));
}

// Extract Item of a package of 300 MB runs beside the window: the item line
// says it is extracting, the window answers within a second meanwhile, and
// the line names the item's folder at the end.
TEST_F(PackageWindow, ExtractItemOfALargePackageKeepsTheWindowAnswering) {
  const fs::path package = tree_.root() / "combo_Large.dat";
  {
    std::ofstream out(package, std::ios::binary);
    out << "msg\npart000.bin\n.\nsd\n";
    const std::string data(1 << 20, 'x');
    for (int i = 0; i < 300; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "part%03d.bin", i);
      out << ".\n" << name << "\n" << data.size() << "\n" << data;
    }
  }
  const fs::path target = tree_.root() / "large";
  fs::create_directory(target);
  HWND window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  ASSERT_EQ(Verdict(window).rfind("OK:", 0), 0u);
  e2e::Click(GetDlgItem(window, IDC_EXTRACT_ITEM));
  ASSERT_TRUE(PickFolder(window, target));
  HWND itemLine = GetDlgItem(window, IDC_PACKAGE_ITEM);
  int answered = 0;
  while (TextOf(itemLine).rfind("Extracting the item...", 0) == 0) {
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer))
        << "no answer in a second while extracting";
    ++answered;
    Sleep(20);
  }
  EXPECT_GT(answered, 0) << "no \"Extracting the item...\" line; the line says: " << TextOf(itemLine);
  EXPECT_EQ(TextOf(itemLine), "The item is in " + (target / "combo" / "Large").u8string());
  EXPECT_EQ(fs::file_size(target / "combo" / "Large" / "part299.bin"), 1u << 20);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_BUILD_AGAIN)));
  CloseWithEsc(window);
}

// Two records into a folder that holds one of them already: the box names
// that file, and No leaves it as it was.
TEST_F(PackageWindow, ExtractSelectedWritesTheTwoRecordsAndAsksBeforeReplacing) {
  const fs::path package = CopyOfExample("outing_Lake Trip.dat");
  const fs::path target = tree_.root() / "chosen";
  fs::create_directory(target);
  std::ofstream(target / "readme.txt") << "mine";
  HWND window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  ASSERT_EQ(Verdict(window).rfind("OK:", 0), 0u);
  HWND list = GetDlgItem(window, IDC_PACKAGE_LIST);
  const std::vector<std::string> rows = ListedRows(program_.threadId(), list);
  ASSERT_EQ(rows.size(), 4u);
  // maps\lake.bin and readme.txt
  ASSERT_EQ(rows[1].rfind("maps\\lake.bin\t", 0), 0u) << rows[1];
  ASSERT_EQ(rows[3].rfind("readme.txt\t", 0), 0u) << rows[3];
  e2e::AskWindowProbe(program_.threadId(), list, e2e::kProbeListMessage, "select 1 3");

  e2e::Click(GetDlgItem(window, IDC_EXTRACT_SELECTED));
  ASSERT_TRUE(PickFolder(window, target));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (box = e2e::FindOwnedWindow(window, "#32770")) != nullptr; }))
      << "no question before replacing readme.txt";
  EXPECT_NE(TextOf(GetDlgItem(box, 0xFFFF)).find((target / "readme.txt").u8string()), std::string::npos)
      << TextOf(GetDlgItem(box, 0xFFFF));
  PressDialogButton(box, IDNO);
  HWND itemLine = GetDlgItem(window, IDC_PACKAGE_ITEM);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !TextOf(itemLine).empty(); }));
  EXPECT_EQ(TextOf(itemLine), "1 file extracted into " + target.u8string() + ", 1 left as they were");
  EXPECT_EQ(ReadFileBytes(target / "maps" / "lake.bin"),
            ReadFileBytes(Examples() / "Content" / "outings" / "Lake Trip" / "maps" / "lake.bin"));
  EXPECT_EQ(ReadFileBytes(target / "readme.txt"), "mine");
  EXPECT_EQ(ListFolder(target), (std::vector<std::string>{"maps", "readme.txt"}));
  CloseWithEsc(window);
}

// 100,000 one-byte records: the window answers within a second while the
// list fills, closes while it fills, and at the end lists every record.
// A combo package of `count` one-byte records named f000000.txt, f000001.txt...
void WriteManyRecords(const fs::path& package, int count) {
  std::string bytes = "msg\nf000000.txt\n.\nsd\n";
  bytes.reserve(bytes.size() + static_cast<size_t>(count) * 20);
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%06d.txt", i);
    bytes += std::string(".\n") + name + "\n1\nx";
  }
  std::ofstream(package, std::ios::binary) << bytes;
}

// The number in "Reading the package... N records"; -1 once reading ended.
long RecordsSoFar(HWND window) {
  const std::string text = TextOf(GetDlgItem(window, IDC_PACKAGE_VERDICT));
  const std::string reading = "Reading the package... ";
  if (text.rfind(reading, 0) != 0) return -1;
  return std::atol(text.c_str() + reading.size());
}

TEST_F(PackageWindow, AHundredThousandRecordsFillWhileTheWindowAnswers) {
  // Esc until the packager answers again, in milliseconds.
  auto closeTimed = [&](HWND window) {
    const DWORD pressed = GetTickCount();
    e2e::PressKey(GetDlgItem(window, IDC_PACKAGE_FILTER), VK_ESCAPE);
    DWORD_PTR answer = 0;
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(window) && IsWindowEnabled(dialog_); }))
        << "Esc did not close the package window";
    EXPECT_TRUE(SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
    return GetTickCount() - pressed;
  };
  // Closed with a hundred thousand rows shown and seconds of reading still
  // to come: closing takes no longer than closing a window that has read
  // everything, give or take a second, so it does not wait for the reading.
  const fs::path large = tree_.root() / "combo_large.dat";
  WriteManyRecords(large, 2000000);
  HWND window = Open(large);
  ASSERT_NE(window, nullptr) << "no package window";
  ASSERT_TRUE(e2e::WaitUntil([&] { return RecordsSoFar(window) >= 100000 || RecordsSoFar(window) < 0; }));
  ASSERT_GE(RecordsSoFar(window), 100000)
      << "read before it could be closed: " << TextOf(GetDlgItem(window, IDC_PACKAGE_VERDICT));
  const DWORD whileFilling = closeTimed(window);

  const fs::path package = tree_.root() / "combo_many.dat";
  WriteManyRecords(package, 100000);
  window = Open(package);
  ASSERT_NE(window, nullptr) << "no package window";
  HWND verdict = GetDlgItem(window, IDC_PACKAGE_VERDICT);
  DWORD slowest = 0;
  while (TextOf(verdict).rfind("OK:", 0) != 0) {
    const DWORD start = GetTickCount();
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer))
        << "no answer in a second";
    slowest = std::max(slowest, GetTickCount() - start);
    ASSERT_LT(slowest, 1000u);
    Sleep(20);
  }
  EXPECT_EQ(TextOf(verdict), "OK: 100000 files, 100000 bytes");
  size_t count = 0;
  const std::vector<std::string> first =
      ListedRows(program_.threadId(), GetDlgItem(window, IDC_PACKAGE_LIST), &count);
  EXPECT_EQ(count, 100000u);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], "f000000.txt\t1\t" + std::to_string(std::string("msg\nf000000.txt\n.\nsd\n").size()));
  const DWORD whenRead = closeTimed(window);
  EXPECT_LT(whileFilling, whenRead + 1000) << "closing while it filled took " << whileFilling
                                           << " ms, once it had read everything " << whenRead << " ms";
  std::printf("closed in %lu ms while filling, %lu ms once read\n", whileFilling, whenRead);
}

// A build of a large item shows its progress and stops on Esc: no package
// is written, the one in place stays, and the dialog stays open.
// An outing of 200 files of 16 MiB: long enough a build to stop.
fs::path MakeBigItem(const std::string& folder, int parts = 200) {
  const fs::path item = fs::u8path(folder);
  fs::create_directories(item);
  // Sparse: quick to make, and read as fast as the build reads anything.
  for (int i = 0; i < parts; ++i) {
    std::ofstream(item / ("part" + std::to_string(i) + ".bin"));
    fs::resize_file(item / ("part" + std::to_string(i) + ".bin"), 16 << 20);
  }
  return item;
}

TEST_F(PackagerDialog, EscStopsALargeBuildAndKeepsTheOldPackage) {
  const fs::path item = MakeBigItem(ContentPath("outings/Big"));
  std::ofstream(workingFolder() / "outing_Big.dat", std::ios::binary) << "old";

  TypeAndPressEnter((item / "part0.bin").u8string());
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return TextOf(this->item(IDC_STATUS)).rfind("Building outing_Big.dat: ", 0) == 0;
  })) << "no progress: "
      << TextOf(this->item(IDC_STATUS));
  EXPECT_NE(TextOf(this->item(IDC_STATUS)).find(" of 200 files"), std::string::npos)
      << TextOf(this->item(IDC_STATUS));
  e2e::PressKey(this->item(IDC_SOURCE_PATH), VK_ESCAPE);
  ASSERT_TRUE(StatusBecomes("Stopped: package outing_Big.dat was not written"));
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(ReadFileBytes(workingFolder() / "outing_Big.dat"), "old");
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"outing_Big.dat"});
}

// Rows of a two-column list as the probe reads them: "first<TAB>second".
std::vector<std::string> TwoColumnRows(DWORD threadId, HWND list) {
  std::vector<std::string> rows = ListedRows(threadId, list);
  for (std::string& row : rows) row = row.substr(0, row.rfind('\t'));
  return rows;
}

// A Thumbs.db in the item: the preview offers to ignore it; Ignore adds the
// pattern to the item's ignore file, after what it held, and the preview
// shows the file ignored; Build then builds without it.
TEST_F(PackagerDialog, PreviewIgnoresAWorkFileAndBuilds) {
  const fs::path itemFolder = fs::u8path(ContentPath("outings/Lake Trip"));
  std::ofstream(itemFolder / "Thumbs.db", std::ios::binary) << "thumbs";
  std::ofstream(itemFolder / ".quorvelignore", std::ios::binary) << "*.tmp";  // no line break at its end
  e2e::SetText(item(IDC_SOURCE_PATH), "\"" + (itemFolder / "outing.def").u8string() + "\"");
  e2e::Click(item(IDC_PREVIEW));
  HWND preview = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (preview = e2e::FindOwnedWindow(dialog_, "#32770", "Preview")); }));
  HWND entries = GetDlgItem(preview, IDC_PREVIEW_LIST);
  HWND hints = GetDlgItem(preview, IDC_PREVIEW_HINTS);
  HWND totals = GetDlgItem(preview, IDC_PREVIEW_TOTALS);
  // Package order: ASCII letters compared as capitals.
  const std::vector<std::string> records = {"maps\\deep\\c.dat\t2 bytes", "maps\\lake.bin\t9 bytes",
                                            "outing.def\t27 bytes", "readme.txt\t36 bytes",
                                            "Thumbs.db\t6 bytes"};
  std::vector<std::string> rows = TwoColumnRows(program_.threadId(), entries);
  ASSERT_GE(rows.size(), records.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5), records);
  const std::vector<std::string> hinted = TwoColumnRows(program_.threadId(), hints);
  ASSERT_EQ(hinted.size(), 1u);
  EXPECT_EQ(hinted[0].rfind("Thumbs.db\t", 0), 0u) << hinted[0];
  EXPECT_NE(hinted[0].find("(pattern Thumbs.db)"), std::string::npos) << hinted[0];
  EXPECT_EQ(TextOf(totals).rfind("Would pack 5 files, 80 bytes into outing_Lake Trip.dat; ", 0), 0u)
      << TextOf(totals);

  e2e::Click(GetDlgItem(preview, IDC_PREVIEW_IGNORE));
  ASSERT_TRUE(e2e::WaitUntil([&] { return TwoColumnRows(program_.threadId(), hints).empty(); }))
      << "the hint is still offered";
  EXPECT_EQ(ReadFileBytes(itemFolder / ".quorvelignore"), "*.tmp\r\nThumbs.db\r\n");
  rows = TwoColumnRows(program_.threadId(), entries);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
            std::vector<std::string>(records.begin(), records.end() - 1));
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Thumbs.db\tignored: .quorvelignore line 2: Thumbs.db"),
            rows.end());
  EXPECT_EQ(TextOf(totals).rfind("Would pack 4 files, 74 bytes into outing_Lake Trip.dat; ", 0), 0u)
      << TextOf(totals);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(preview, IDC_PREVIEW_IGNORE)));

  e2e::Click(GetDlgItem(preview, IDOK));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  EXPECT_FALSE(IsWindow(preview));
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
}

// An ignore file that cannot be written (another program holds it open
// and shares it with no one): a box names it and says why, and the file
// stays as it was.
TEST_F(PackagerDialog, PreviewNamesAnIgnoreFileItCannotWrite) {
  const fs::path itemFolder = fs::u8path(ContentPath("outings/Lake Trip"));
  std::ofstream(itemFolder / "Thumbs.db", std::ios::binary) << "thumbs";
  const fs::path ignoreFile = itemFolder / ".quorvelignore";
  std::ofstream(ignoreFile, std::ios::binary) << "*.tmp\n";
  e2e::SetText(item(IDC_SOURCE_PATH), (itemFolder / "outing.def").u8string());
  e2e::Click(item(IDC_PREVIEW));
  HWND preview = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (preview = e2e::FindOwnedWindow(dialog_, "#32770", "Preview")); }));
  HANDLE held =
      CreateFileW(ignoreFile.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  e2e::Click(GetDlgItem(preview, IDC_PREVIEW_IGNORE));
  HWND box = nullptr;
  EXPECT_TRUE(e2e::WaitUntil([&] { return (box = e2e::FindOwnedWindow(preview, "#32770")) != nullptr; }))
      << "no box for the ignore file";
  if (box != nullptr) {
    const std::string text = TextOf(GetDlgItem(box, 0xFFFF));
    EXPECT_EQ(text.rfind("Cannot add to " + ignoreFile.u8string() + ": ", 0), 0u) << text;
    PressDialogButton(box, IDOK);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }));
  }
  CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(ignoreFile), "*.tmp\n");
  PressDialogButton(preview, IDCANCEL);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(preview); }));
}

// quorvel.exe as Explorer's verbs and "Open with" start it: the very
// command line a verb holds ("...\quorvel.exe" --build "%1"), a path each.
class StartedWith : public PackagerDialog {
 protected:
  StartedWith() { startInSetUp_ = false; }

  static std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

  // Starts `program` with `arguments` and waits for its window `caption`;
  // it becomes the dialog the fixture closes.
  ::testing::AssertionResult StartWith(e2e::RunningProgram& program, const std::string& arguments,
                                       const std::string& caption = kPackagerDialog.caption) {
    std::string error;
    if (!program.Start(QuorvelExe(), arguments, workingFolder().u8string(), caption, &error))
      return ::testing::AssertionFailure() << error;
    dialog_ = program.window();
    return ::testing::AssertionSuccess();
  }

  // Closes the dialog as a user does; true once the program has ended.
  bool CloseProgram(e2e::RunningProgram& program) {
    PostMessageA(program.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    return program.WaitForExit();
  }

  // Every .dat file below the tree, as paths below it; the example item
  // holds one of its own.
  std::vector<std::string> PackagesInTree() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(tree_.root())) {
      if (entry.path().extension() == ".dat")
        found.push_back(fs::relative(entry.path(), tree_.root()).generic_u8string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // `gathering` builds the example outing and sound beside their items
  // with one summary of both; the summary and the program are closed.
  void ExpectOneSummaryOfBothBesideTheirItems(e2e::RunningProgram& gathering,
                                              const std::vector<std::string>& before) {
    std::string error;
    ASSERT_TRUE(gathering.AwaitWindow(kPackagerDialog.caption, &error)) << error;
    dialog_ = gathering.window();
    ASSERT_TRUE(StatusBecomes("2 packages: 2 created, 0 with items left out, 0 not written"));
    HWND box = AwaitSummary();
    ASSERT_NE(box, nullptr) << "no summary over the dialog";
    std::vector<std::string> rows = TwoColumnRows(gathering.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"outing_Lake Trip.dat\tCreated package outing_Lake Trip.dat",
                                              "sound_splash.dat\tCreated package sound_splash.dat"}));
    EXPECT_EQ(PackagesMadeSince(before), (std::vector<std::string>{"Content/outings/outing_Lake Trip.dat",
                                                                   "Content/sound/sound_splash.dat"}));
    PressDialogButton(box, IDOK);
    EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(CloseProgram(gathering));
  }

  // The packages that were not in the tree before.
  std::vector<std::string> PackagesMadeSince(const std::vector<std::string>& before) const {
    std::vector<std::string> made;
    for (const std::string& path : PackagesInTree()) {
      if (std::find(before.begin(), before.end(), path) == before.end()) made.push_back(path);
    }
    return made;
  }
};

// "Open with" on a package: the package window alone, which is the
// program's window.
TEST_F(StartedWith, APackageOpensThePackageWindow) {
  fs::create_directories(tree_.root() / "packages");
  const fs::path package = tree_.root() / "packages" / "outing_Lake Trip.dat";
  fs::copy_file(Examples() / "expected" / "outing_Lake Trip.dat", package);
  ASSERT_TRUE(StartWith(program_, Quoted(package.u8string()), "outing_Lake Trip.dat - Package"));
  HWND verdict = GetDlgItem(dialog_, IDC_PACKAGE_VERDICT);
  EXPECT_TRUE(e2e::WaitUntil([&] { return TextOf(verdict).rfind("OK", 0) == 0; })) << TextOf(verdict);
  EXPECT_EQ(e2e::FindOwnedWindow(nullptr, "#32770", kPackagerDialog.caption), nullptr);
  e2e::PressKey(GetDlgItem(dialog_, IDC_PACKAGE_FILTER), VK_ESCAPE);
  EXPECT_TRUE(program_.WaitForExit()) << "the program outlives its package window";
}

// The commands Explorer's menus hold, run as Explorer runs them, with "%1"
// a path below a folder whose name has blanks and letters outside the code
// page: each build verb builds the item beside its folder, and "Open with"
// opens the package.
TEST_F(StartedWith, TheCommandsOfExplorersMenusBuildBesideTheItemAndOpenThePackage) {
  const fs::path content = tree_.root() / fs::u8path("J\xC3\xB8rn \xE6\x97\xA5\xE6\x9C\xAC Content");
  fs::copy(tree_.root() / "Content", content, fs::copy_options::recursive);
  const fs::path package = content / "outings" / "outing_Lake Trip.dat";
  std::string error;
  const std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  ASSERT_NE(registry, nullptr) << error;
  ASSERT_EQ(UserClassesValue(kBuildCommand), "(none)") << "an earlier run left the menus in this prefix";
  const std::string program = QuorvelExeLongPath();
  const shell::MenuChange added = shell::AddMenus(*registry, program.substr(0, program.rfind('\\')));
  ASSERT_TRUE(added.ok) << added.error;
  // The menus go again however the test ends.
  const std::unique_ptr<shell::RegistryEditor, void (*)(shell::RegistryEditor*)> removal(
      registry.get(), [](shell::RegistryEditor* r) { shell::RemoveMenus(*r); });

  // A command as Explorer makes it: "%1" the path, the quoted program first.
  auto commandFor = [](const wchar_t* key, const fs::path& path, std::string* exe, std::string* arguments) {
    std::string command = UserClassesValue(key);
    const size_t at = command.find("%1");
    if (command.empty() || command[0] != '"' || at == std::string::npos) return false;
    command.replace(at, 2, fs::path(path).make_preferred().u8string());
    const size_t end = command.find('"', 1);
    *exe = command.substr(1, end - 1);
    *arguments = command.substr(end + 2);
    return true;
  };
  const struct {
    const wchar_t* key;
    fs::path path;
  } verbs[] = {
      {kBuildCommand, content / "outings" / "Lake Trip" / "outing.def"},
      {L"Directory\\shell\\QuorvelBuild\\command", content / "outings" / "Lake Trip"},
  };
  for (const auto& verb : verbs) {
    SCOPED_TRACE(verb.path.u8string());
    std::string exe, arguments;
    ASSERT_TRUE(commandFor(verb.key, verb.path, &exe, &arguments)) << UserClassesValue(verb.key);
    EXPECT_EQ(exe, program);
    e2e::RunningProgram built;
    ASSERT_TRUE(built.Start(exe, arguments, workingFolder().u8string(), kPackagerDialog.caption, &error))
        << error;
    dialog_ = built.window();
    EXPECT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
    ExpectExamplePackage(package);
    EXPECT_TRUE(ListFolder(workingFolder()).empty()) << "a package in the working folder";
    ASSERT_TRUE(CloseProgram(built));
    fs::remove(package);
  }

  fs::copy_file(Examples() / "expected" / "outing_Lake Trip.dat", package);
  std::string exe, arguments;
  ASSERT_TRUE(commandFor(L"Quorvel.Package\\shell\\open\\command", package, &exe, &arguments));
  ASSERT_TRUE(
      program_.Start(exe, arguments, workingFolder().u8string(), "outing_Lake Trip.dat - Package", &error))
      << error;
  dialog_ = program_.window();
  HWND verdict = GetDlgItem(dialog_, IDC_PACKAGE_VERDICT);
  EXPECT_TRUE(e2e::WaitUntil([&] { return TextOf(verdict).rfind("OK", 0) == 0; })) << TextOf(verdict);
  e2e::PressKey(GetDlgItem(dialog_, IDC_PACKAGE_FILTER), VK_ESCAPE);
  EXPECT_TRUE(program_.WaitForExit()) << "the program outlives its package window";
}

// What the dialog cannot build opens it with the path in the box or the
// refusal in the status line, and builds nothing.
TEST_F(StartedWith, ArgumentsThatBuildNothingFillTheBoxOrTheStatusLine) {
  const std::string readme = ContentPath("outings/Lake Trip/readme.txt");
  const std::string splash = ContentPath("sound/splash.wav");
  const std::string usage = "quorvel.exe takes PATH, or --build PATH...";
  struct Case {
    std::string arguments, box, status;
  };
  const std::string lodz = ContentPath("outings/\xC5\x81odz/outing.def");  // Łodz
  fs::create_directories(fs::u8path(lodz).parent_path());
  std::ofstream(fs::u8path(lodz)) << "def";
  const Case cases[] = {
      {Quoted(readme), readme, ""},
      // A path the build refuses for its text stays out of the box, as when dropped.
      {Quoted(lodz), "",
       "Cannot build: the source path " + lodz + " holds characters that code page " +
           std::to_string(GetACP()) + " cannot hold, in the item folder's name \xC5\x81odz"},
      {"--frobnicate " + Quoted(readme), "", "Unknown option --frobnicate: " + usage},
      {"--build", "", "--build needs the path of a file or folder to build: " + usage},
      {Quoted(readme) + " " + Quoted(splash), splash, "Several paths build only with --build: " + usage},
  };
  const std::vector<std::string> before = PackagesInTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    e2e::RunningProgram program;
    ASSERT_TRUE(StartWith(program, c.arguments));
    EXPECT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_SOURCE_PATH)) == c.box; }))
        << TextOf(item(IDC_SOURCE_PATH));
    EXPECT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_STATUS)) == c.status; }))
        << TextOf(item(IDC_STATUS));
    AwaitPostedKeys();
    EXPECT_EQ(PackagesMadeSince(before), std::vector<std::string>{});
    EXPECT_TRUE(CloseProgram(program));
  }
}

// Explorer's verb on an item folder or a file in it, below folders whose
// names hold spaces and letters outside the code page: the package lands
// beside the item folder, never inside it nor in the working folder.
TEST_F(StartedWith, BuildOfOnePathPutsThePackageBesideTheItemFolder) {
  const fs::path content = tree_.root() / fs::u8path("\xC5\x81ukasz \xE2\x98\x83 mods") / "Content";
  fs::create_directories(content);
  fs::copy(Examples() / "Content", content, fs::copy_options::recursive);
  const std::vector<std::string> before = PackagesInTree();
  const std::string itemFolder = (content / "outings" / "Lake Trip").u8string();
  for (const std::string& named : {itemFolder, itemFolder + "\\outing.def"}) {
    SCOPED_TRACE(named);
    e2e::RunningProgram program;
    ASSERT_TRUE(StartWith(program, "--build " + Quoted(named)));
    ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
    EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), named);
    ExpectExamplePackage(content / "outings" / "outing_Lake Trip.dat");
    EXPECT_EQ(PackagesMadeSince(before),
              std::vector<std::string>{"\xC5\x81ukasz \xE2\x98\x83 mods/Content/outings/"
                                       "outing_Lake Trip.dat"});
    AwaitPostedKeys();
    EXPECT_EQ(e2e::FindOwnedWindow(dialog_, "#32770"), nullptr) << "a box opened over the dialog";
    EXPECT_TRUE(CloseProgram(program));
    fs::remove(content / "outings" / "outing_Lake Trip.dat");
  }
}

// One path that leaves a file out: the box of left-out items opens over the
// dialog as after the Build button, here for an item folder named itself.
TEST_F(StartedWith, BuildOfOnePathThatLeavesFilesOutOpensTheBox) {
  const std::string folder = ContentPath("misc/Many");
  fs::create_directories(fs::u8path(folder));
  std::ofstream(fs::u8path(folder + "\\keep.txt")) << "kept";
  std::ofstream(fs::u8path(folder + "\\\xE2\x98\x83.txt")) << "left out";  // a snowman
  ASSERT_TRUE(StartWith(program_, "--build " + Quoted(folder)));
  const std::string status = "Left out 1 item from package combo_Many.dat";
  ASSERT_TRUE(StatusBecomes(status));
  HWND box = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    box = e2e::FindOwnedWindow(dialog_, "#32770", kPackagerDialog.caption);
    return box != nullptr && GetDlgItem(box, IDC_LEFT_OUT_LIST) != nullptr;
  })) << "no box of left-out items";
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_LEFT_OUT_STATUS)), status + ":");
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_LEFT_OUT_LIST)),
            "\xE2\x98\x83.txt: its name cannot be written in code page " + std::to_string(GetACP()));
  EXPECT_TRUE(fs::exists(fs::u8path(ContentPath("misc/combo_Many.dat"))));
  PressDialogButton(box, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }));
}

// Several files of two items, the item folder itself and a path that makes
// no package: each item built once, beside it, and one summary that lists
// what did not go cleanly first.
TEST_F(StartedWith, BuildOfSeveralPathsBuildsEachItemOnceWithOneSummary) {
  const std::string none = ContentPath("sound/none.wav");
  std::string arguments = "--build";
  for (const std::string& path :
       {ContentPath("outings/Lake Trip/outing.def"), ContentPath("outings/Lake Trip/readme.txt"),
        ContentPath("outings/Lake Trip"), ContentPath("OUTINGS/lake trip/Maps/..") + "\\README.TXT",
        ContentPath("sound/splash.wav"), none})
    arguments += " " + Quoted(path);
  const std::vector<std::string> before = PackagesInTree();
  ASSERT_TRUE(StartWith(program_, arguments));
  const std::string summary = "3 packages: 2 created, 0 with items left out, 1 not written";
  ASSERT_TRUE(StatusBecomes(summary));
  HWND box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  EXPECT_EQ(TextOf(GetDlgItem(box, IDC_SUMMARY_STATUS)), summary);
  const std::vector<std::string> rows = {
      none + "\tCannot build: " + none + " is not there",
      "outing_Lake Trip.dat\tCreated package outing_Lake Trip.dat",
      "sound_splash.dat\tCreated package sound_splash.dat",
  };
  EXPECT_EQ(TwoColumnRows(program_.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST)), rows);
  EXPECT_EQ(PackagesMadeSince(before), (std::vector<std::string>{"Content/outings/outing_Lake Trip.dat",
                                                                 "Content/sound/sound_splash.dat"}));
  ExpectExamplePackage(tree_.root() / "Content" / "outings" / "outing_Lake Trip.dat");
  ExpectExamplePackage(tree_.root() / "Content" / "sound" / "sound_splash.dat");

  // Ctrl+C in the list, with no row selected: its text goes to the
  // clipboard whole, a row a line.
  auto clipboard = [] {
    std::string copied;
    if (OpenClipboard(nullptr)) {
      if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        copied = platform::WideToUtf8Keeping(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
      }
      CloseClipboard();
    }
    return copied;
  };
  HWND list = GetDlgItem(box, IDC_SUMMARY_LIST);
  ASSERT_EQ(e2e::AskWindowProbe(program_.threadId(), list, e2e::kProbeControlKeyMessage, "C"), "pressed");
  const std::string whole = rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n";
  EXPECT_TRUE(e2e::WaitUntil([&] { return clipboard() == whole; })) << clipboard();
  // With a row selected, that row alone.
  e2e::AskWindowProbe(program_.threadId(), list, e2e::kProbeListMessage, "select 1");
  ASSERT_EQ(e2e::AskWindowProbe(program_.threadId(), list, e2e::kProbeControlKeyMessage, "C"), "pressed");
  EXPECT_TRUE(e2e::WaitUntil([&] { return clipboard() == rows[1] + "\r\n"; })) << clipboard();

  e2e::PressKey(GetDlgItem(box, IDC_SUMMARY_LIST), VK_RETURN);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }))
      << "Enter did not close the summary";
}

// Explorer starts the verb once per selected item: the second process hands
// its path to the first, which builds both and shows one summary.
TEST_F(StartedWith, TwoBuildsStartedTogetherGiveOneSummary) {
  e2e::RunningProgram other;
  const std::vector<std::string> before = PackagesInTree();
  std::string error;
  ASSERT_TRUE(program_.Launch(QuorvelExe(), "--build " + Quoted(ContentPath("outings/Lake Trip/outing.def")),
                              workingFolder().u8string(), &error))
      << error;
  ASSERT_TRUE(other.Launch(QuorvelExe(), "--build " + Quoted(ContentPath("sound/splash.wav")),
                           workingFolder().u8string(), &error))
      << error;
  // Either may be the first to gather.
  ASSERT_TRUE(e2e::WaitUntil([&] { return program_.WaitForExit(0) || other.WaitForExit(0); }))
      << "neither handed its path over";
  e2e::RunningProgram& gathering = program_.WaitForExit(0) ? other : program_;
  e2e::RunningProgram& handing = program_.WaitForExit(0) ? program_ : other;
  EXPECT_EQ(handing.ExitCode(), 0u);
  ExpectOneSummaryOfBothBesideTheirItems(gathering, before);
}

// A relative path names a file in the folder its own process started in,
// not in the one of the process that gathers it.
TEST_F(StartedWith, ARelativePathHandedOverKeepsItsOwnWorkingFolder) {
  const std::vector<std::string> before = PackagesInTree();
  std::string error;
  ASSERT_TRUE(program_.Launch(QuorvelExe(), "--build " + Quoted(ContentPath("sound/splash.wav")),
                              workingFolder().u8string(), &error))
      << error;
  ASSERT_TRUE(e2e::WaitUntil([] { return FindWindowW(L"QuorvelBuildGathering", nullptr) != nullptr; }))
      << "the first process does not gather";
  e2e::RunningProgram other;
  ASSERT_TRUE(other.Launch(QuorvelExe(), "--build \"Lake Trip\\outing.def\"", ContentPath("outings"), &error))
      << error;
  ASSERT_TRUE(other.WaitForExit()) << "the second process did not hand its path over";
  EXPECT_EQ(other.ExitCode(), 0u);
  ExpectOneSummaryOfBothBesideTheirItems(program_, before);
}

// Several files and folders dropped at once build as --build does, into
// the working folder, as one dropped file builds there; the box keeps its
// text.
TEST_F(PackagerDialog, SeveralDroppedPathsBuildEachItemIntoTheWorkingFolder) {
  e2e::SetText(item(IDC_SOURCE_PATH), "earlier text");
  ASSERT_EQ(Drop({ContentPath("outings/Lake Trip"), ContentPath("outings/Lake Trip/readme.txt"),
                  ContentPath("sound/splash.wav")}),
            "dropped 3");
  const std::string summary = "2 packages: 2 created, 0 with items left out, 0 not written";
  ASSERT_TRUE(StatusBecomes(summary));
  HWND box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  EXPECT_EQ(TwoColumnRows(program_.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST)),
            (std::vector<std::string>{"outing_Lake Trip.dat\tCreated package outing_Lake Trip.dat",
                                      "sound_splash.dat\tCreated package sound_splash.dat"}));
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
  ExpectExamplePackage(workingFolder() / "sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()),
            (std::vector<std::string>{"outing_Lake Trip.dat", "sound_splash.dat"}));
  EXPECT_EQ(TextOf(item(IDC_SOURCE_PATH)), "earlier text");
  PressDialogButton(box, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }));
}

// Two items whose packages take one name in one folder (a sound and its
// namesake of the other sound type) would overwrite each other: the first
// is built, the second is not written and the summary says why.
TEST_F(PackagerDialog, SeveralPathsGivingOnePackageNameBuildTheFirstOnly) {
  const std::string wav = ContentPath("sound/splash.wav"), mp3 = ContentPath("sound/splash.mp3");
  fs::copy_file(fs::u8path(wav), fs::u8path(mp3));
  ASSERT_EQ(Drop({wav, mp3}), "dropped 2");
  ASSERT_TRUE(StatusBecomes("2 packages: 1 created, 0 with items left out, 1 not written"));
  HWND box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  EXPECT_EQ(
      TwoColumnRows(program_.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST)),
      (std::vector<std::string>{"sound_splash.dat\tCannot build: " + mp3 +
                                    " would overwrite package sound_splash.dat, which " + wav + " builds",
                                "sound_splash.dat\tCreated package sound_splash.dat"}));
  ExpectExamplePackage(workingFolder() / "sound_splash.dat");
  PressDialogButton(box, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }));
}

// Esc stops the build that runs and those after it: none is written, and
// the summary says so of each.
TEST_F(PackagerDialog, EscStopsSeveralBuildsAndTheSummaryNamesEach) {
  const fs::path big = MakeBigItem(ContentPath("outings/Big"));
  ASSERT_EQ(Drop({(big / "part0.bin").u8string(), ContentPath("sound/splash.wav")}), "dropped 2");
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return TextOf(item(IDC_STATUS)).rfind("Building outing_Big.dat (1 of 2): ", 0) == 0;
  })) << "no progress: "
      << TextOf(item(IDC_STATUS));
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_ESCAPE);
  ASSERT_TRUE(StatusBecomes("2 packages: 0 created, 0 with items left out, 2 not written"));
  HWND box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  EXPECT_EQ(
      TwoColumnRows(program_.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST)),
      (std::vector<std::string>{"outing_Big.dat\tStopped: package outing_Big.dat was not written",
                                "sound_splash.dat\tStopped: package sound_splash.dat was not written"}));
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
  PressDialogButton(box, IDOK);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }));
}

// Several paths dropped while a build runs wait for it: they are built
// when its summary is closed. Esc stops them with the build.
TEST_F(PackagerDialog, SeveralPathsDroppedDuringABuildAreBuiltAfterIt) {
  // Large enough that the second drop comes while it is being written; the
  // huge one for Esc to come while it is.
  const fs::path big = MakeBigItem(ContentPath("outings/Big"), 24);
  const fs::path huge = MakeBigItem(ContentPath("outings/Huge"));
  std::vector<std::string> first{(big / "part0.bin").u8string(), ContentPath("sound/splash.wav")};
  fs::create_directories(fs::u8path(ContentPath("outings/Pond")));
  std::ofstream(fs::u8path(ContentPath("outings/Pond/outing.def"))) << "pond";
  const std::vector<std::string> later{ContentPath("outings/Lake Trip"), ContentPath("outings/Pond")};
  auto dropBoth = [&] {
    ASSERT_EQ(Drop(first), "dropped 2");
    ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(IDC_STATUS)).rfind("Building outing_", 0) == 0; }))
        << "no progress: " << TextOf(item(IDC_STATUS));
    ASSERT_EQ(Drop(later), "dropped 2");
  };
  auto summaryRows = [&](HWND box) {
    return TwoColumnRows(program_.threadId(), GetDlgItem(box, IDC_SUMMARY_LIST));
  };

  dropBoth();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(StatusBecomes("2 packages: 2 created, 0 with items left out, 0 not written"));
  HWND box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  EXPECT_EQ(summaryRows(box),
            (std::vector<std::string>{"outing_Big.dat\tCreated package outing_Big.dat",
                                      "sound_splash.dat\tCreated package sound_splash.dat"}));
  EXPECT_EQ(ListFolder(workingFolder()), (std::vector<std::string>{"outing_Big.dat", "sound_splash.dat"}));
  PressDialogButton(box, IDOK);
  const std::vector<std::string> laterRows{"outing_Lake Trip.dat\tCreated package outing_Lake Trip.dat",
                                           "outing_Pond.dat\tCreated package outing_Pond.dat"};
  HWND laterBox = nullptr;
  EXPECT_TRUE(e2e::WaitUntil([&] {
    laterBox = SummaryNow();
    return laterBox != nullptr && summaryRows(laterBox) == laterRows;
  })) << "the paths dropped during the build were not built after it";
  if (laterBox != nullptr) PressDialogButton(laterBox, IDOK);
  ASSERT_TRUE(e2e::WaitUntil([&] { return SummaryNow() == nullptr && IsWindowEnabled(dialog_); }));
  for (const char* package :
       {"outing_Big.dat", "sound_splash.dat", "outing_Lake Trip.dat", "outing_Pond.dat"})
    fs::remove(workingFolder() / package);

  first.front() = (huge / "part0.bin").u8string();
  dropBoth();
  if (HasFatalFailure()) return;
  e2e::PressKey(item(IDC_SOURCE_PATH), VK_ESCAPE);
  ASSERT_TRUE(StatusBecomes("2 packages: 0 created, 0 with items left out, 2 not written"));
  box = AwaitSummary();
  ASSERT_NE(box, nullptr) << "no summary over the dialog";
  PressDialogButton(box, IDOK);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(dialog_); }));
  // Had the waiting paths begun to build, the button would do nothing.
  TypeAndPressEnter(ContentPath("sound/splash.wav"));
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));
  EXPECT_EQ(ListFolder(workingFolder()), (std::vector<std::string>{"sound_splash.dat"}));
}

}  // namespace
