// End-to-end tests of quorvel.exe: each test starts the real program in a
// working folder of its own and uses it from outside, as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/window_probe.h"
#include "tests/test_tree.h"

namespace {

namespace fs = std::filesystem;
using e2e::TextOf;
using testing_support::ListFolder;
using testing_support::ReadFileBytes;

constexpr char kCaption[] = "Marvolk Content Packager";
constexpr int kSourcePath = 1000, kBrowse = 1004, kStatus = 1009, kNoId = -1;
constexpr UINT kAboutCommand = 0x0010;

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

// A copy of the example content and an empty working folder for the
// program, removed after the test.
class PackagerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(QuorvelExe().empty()) << "QUORVEL_EXE is not set";
    fs::copy(Examples() / "Content", tree_.root() / "Content", fs::copy_options::recursive);
    fs::create_directory(workingFolder());
    std::string error;
    ASSERT_TRUE(program_.Start(QuorvelExe(), arguments_, workingFolder().string(), kCaption, &error))
        << error;
    dialog_ = program_.window();
  }

  void TearDown() override {
    // Close the program as a user would, so that a test that left a dialog
    // open shows up as a program that did not end.
    if (!HasFailure()) {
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
    e2e::SetText(item(kSourcePath), "");
    e2e::Type(item(kSourcePath), text);
    e2e::PressKey(item(kSourcePath), VK_RETURN);
  }

  // Waits until the status line shows `status`.
  ::testing::AssertionResult StatusBecomes(const std::string& status) {
    if (e2e::WaitUntil([&] { return TextOf(item(kStatus)) == status; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "status line is \"" << TextOf(item(kStatus)) << "\", not \"" << status << "\"";
  }

  // Waits until every key posted before has been handled: a character typed
  // after them shows in the edit box only then.
  void AwaitPostedKeys() {
    e2e::Type(item(kSourcePath), "#");
    ASSERT_TRUE(e2e::WaitUntil([&] {
      std::string text = TextOf(item(kSourcePath));
      return !text.empty() && text.back() == '#';
    })) << "the dialog handles no more keys";
  }

  void ExpectExamplePackage(const fs::path& package) {
    ASSERT_TRUE(fs::exists(package)) << package.string() << " was not written";
    EXPECT_EQ(ReadFileBytes(package), ReadFileBytes(Examples() / "expected" / package.filename()))
        << package.string() << " differs from the expected package";
  }

  // The command line after the program's name.
  std::string arguments_;
  testing_support::TestTree tree_;
  e2e::RunningProgram program_;
  HWND dialog_ = nullptr;
};

// Command-line arguments change nothing.
class Opening : public PackagerDialog, public ::testing::WithParamInterface<const char*> {
 protected:
  Opening() { arguments_ = GetParam(); }
};

TEST_P(Opening, IsCentredAndEmptyWithTheFocusInTheEditBox) {
  RECT area;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT window = e2e::ScreenRect(dialog_);
  EXPECT_NEAR(e2e::CentreX(window), e2e::CentreX(area), 1) << Describe(window);
  EXPECT_NEAR(e2e::CentreY(window), e2e::CentreY(area), 1) << Describe(window);

  EXPECT_EQ(TextOf(item(kSourcePath)), "");
  EXPECT_EQ(TextOf(item(kStatus)), "");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(kSourcePath); }))
      << "the focus is on window " << e2e::FocusOf(program_.threadId());
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutArguments, Opening,
                         ::testing::Values("", "\"C:\\Content\\fish\\Pike\\fish.def\" /build"));

TEST_F(PackagerDialog, TabMovesThroughTheThreeTabStops) {
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(kSourcePath); }));
  for (int next : {kBrowse, IDOK, kSourcePath}) {
    e2e::PressKey(e2e::FocusOf(program_.threadId()), VK_TAB);
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(next); }))
        << "Tab did not move the focus to control " << next;
  }
}

TEST_F(PackagerDialog, HasTheTemplatesFrameStylesAndSize) {
  EXPECT_EQ(e2e::ClassOf(dialog_), "#32770");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(dialog_, GWL_STYLE));
  for (DWORD bit : std::initializer_list<DWORD>{WS_POPUP, WS_CAPTION, WS_SYSMENU, DS_MODALFRAME})
    EXPECT_TRUE(style & bit) << bit;
  for (DWORD bit : std::initializer_list<DWORD>{WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME})
    EXPECT_FALSE(style & bit) << bit;
  EXPECT_TRUE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  RECT client;
  GetClientRect(dialog_, &client);
  RECT expected = DialogUnitsToPixels(0, 0, 395, 96);
  EXPECT_EQ(Describe(client), Describe(expected));
}

// The controls in template order, which is also the order of the windows.
struct ControlCase {
  int id;
  const char* className;
  const char* text;
  int x, y, width, height;
  DWORD styles;
  // A bordered edit box: the platform turns WS_BORDER into a client edge.
  bool bordered = false;
};

const ControlCase kControls[] = {
    {kNoId, "Static", "Select any file in the folder you want to pack for distribution:", 7, 7, 301, 9,
     WS_GROUP | SS_LEFT},
    {kSourcePath, "Edit", "", 7, 16, 304, 17, WS_TABSTOP | ES_AUTOHSCROLL, true},
    {kBrowse, "Button", "...", 321, 18, 13, 14, WS_TABSTOP},
    {IDOK, "Button", "Build Content Package", 7, 74, 98, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
    {kStatus, "Static", "", 7, 40, 301, 9, WS_GROUP | SS_LEFT},
};

TEST_F(PackagerDialog, ControlsStandAtTheirTemplatePositions) {
  HWND control = GetWindow(dialog_, GW_CHILD);
  for (const ControlCase& expected : kControls) {
    SCOPED_TRACE(expected.text);
    ASSERT_NE(control, nullptr) << "fewer controls than the template holds";
    EXPECT_EQ(GetDlgCtrlID(control), expected.id);
    EXPECT_EQ(e2e::ClassOf(control), expected.className);
    EXPECT_EQ(TextOf(control), expected.text);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & (expected.styles | WS_CHILD | WS_VISIBLE), expected.styles | WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLongA(control, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY,
              expected.bordered && !(style & WS_BORDER) ? WS_EX_CLIENTEDGE : 0);
    EXPECT_EQ(Describe(e2e::RectInParent(control)),
              Describe(DialogUnitsToPixels(expected.x, expected.y, expected.width, expected.height)));
    control = GetWindow(control, GW_HWNDNEXT);
  }
  EXPECT_EQ(control, nullptr) << "more controls than the template holds";
}

TEST_F(PackagerDialog, EnterBuildsThePackageIntoTheWorkingDirectory) {
  const std::string source = ContentPath("outings/Lake Trip/outing.def");
  TypeAndPressEnter(source);

  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  ExpectExamplePackage(workingFolder() / "outing_Lake Trip.dat");
  EXPECT_EQ(TextOf(item(kSourcePath)), source);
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
                            std::to_string(GetACP()) + " cannot hold"));
  EXPECT_EQ(TextOf(item(kSourcePath)), source);
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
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

  EXPECT_EQ(TextOf(item(kStatus)), "Created package sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
  EXPECT_TRUE(IsWindowVisible(dialog_));
}

TEST_F(PackagerDialog, BuildReadsOnlyTheFirst259Characters) {
  // An item folder whose file path is exactly 259 characters long; the 41
  // characters after it would name another item and another kind.
  const std::string stem = ContentPath("long") + "\\";
  const std::string file = "\\a.txt";
  const std::string itemName(259 - stem.size() - file.size(), 'i');
  fs::create_directories(stem + itemName);
  std::ofstream(stem + itemName + file, std::ios::binary) << "abc";
  const std::string first259 = stem + itemName + file;
  ASSERT_EQ(first259.size(), 259u);
  const std::string text = first259 + "\\sound\\" + std::string(30, 'z') + ".wav";
  ASSERT_EQ(text.size(), 300u);

  TypeAndPressEnter(text);

  ASSERT_TRUE(StatusBecomes("Created package combo_" + itemName + ".dat"));
  EXPECT_EQ(TextOf(item(kSourcePath)), text);
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"combo_" + itemName + ".dat"});
}

TEST_F(PackagerDialog, TwoBuildsInARowShowTheSecondStatus) {
  TypeAndPressEnter(ContentPath("outings/Lake Trip/readme.txt"));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  const std::string second = ContentPath("sound/splash.wav");
  TypeAndPressEnter(second);
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  EXPECT_EQ(TextOf(item(kSourcePath)), second);
  ExpectExamplePackage(workingFolder() / "sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()),
            (std::vector<std::string>{"outing_Lake Trip.dat", "sound_splash.dat"}));
  EXPECT_TRUE(IsWindowVisible(dialog_));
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
  e2e::SetText(item(kSourcePath), "earlier text");
  e2e::Click(item(kBrowse));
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

  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(kSourcePath)) == chosen; }))
      << "the edit box holds \"" << TextOf(item(kSourcePath)) << "\"";
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(kBrowse); }))
      << "the focus is not back on the browse button";

  // The file dialog left the chosen file's folder as the working directory:
  // the package lands in the item folder, and does not hold itself.
  e2e::Click(item(IDOK));
  ASSERT_TRUE(StatusBecomes("Created package outing_Lake Trip.dat"));
  ExpectExamplePackage(fs::path(ContentPath("outings/Lake Trip")) / "outing_Lake Trip.dat");
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

TEST_F(PackagerDialog, BrowseAndCancelEmptiesTheBox) {
  e2e::SetText(item(kSourcePath), ContentPath("outings/Lake Trip/outing.def"));
  e2e::Click(item(kBrowse));
  HWND fileDialog = AwaitFileDialog(dialog_);
  ASSERT_NE(fileDialog, nullptr) << "no file-open dialog";
  PressDialogButton(fileDialog, IDCANCEL);

  ASSERT_TRUE(e2e::WaitUntil([&] { return TextOf(item(kSourcePath)).empty(); }))
      << "the edit box holds \"" << TextOf(item(kSourcePath)) << "\"";
  EXPECT_TRUE(IsWindowEnabled(dialog_));

  // Right after a browse the focus is on the browse button, where Space
  // opens the file dialog again. (So does Enter on Windows; wine's dialog
  // manager sends Enter to the default button instead.)
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(kBrowse); }));
  e2e::PressKey(item(kBrowse), VK_SPACE);
  fileDialog = AwaitFileDialog(dialog_);
  ASSERT_NE(fileDialog, nullptr) << "Space on the browse button opened no file dialog";
  PressDialogButton(fileDialog, IDCANCEL);
  ASSERT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));

  // Right after a browse the focus is on the browse button: a build from the
  // Build button finds the box empty and does nothing.
  e2e::Click(item(IDOK));
  AwaitPostedKeys();
  EXPECT_EQ(TextOf(item(kStatus)), "");
  EXPECT_TRUE(ListFolder(workingFolder()).empty());
}

// Reads the main dialog's system menu and icons from inside the program.
std::string ProbeReport(DWORD threadId, HWND window) {
  const DWORD self = GetCurrentProcessId();
  HANDLE memory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, e2e::kProbeReportSize,
                                     e2e::ProbeReportName(self).c_str());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, e2e::ProbeReadyName(self).c_str());
  char driverPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, driverPath, MAX_PATH);
  HMODULE probe = LoadLibraryA((fs::path(driverPath).parent_path() / "window_probe.dll").string().c_str());
  auto hook = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(probe != nullptr ? GetProcAddress(probe, "WindowProbeHook") : nullptr));
  std::string report = "<no answer from the window probe>";
  if (hook != nullptr && memory != nullptr && ready != nullptr) {
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, threadId);
    PostMessageA(window, RegisterWindowMessageA(e2e::kProbeMessage), self, 0);
    if (installed != nullptr && WaitForSingleObject(ready, e2e::kStepTimeoutMs) == WAIT_OBJECT_0) {
      const char* view = static_cast<const char*>(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 0));
      report = view;
      UnmapViewOfFile(view);
    }
    if (installed != nullptr) UnhookWindowsHookEx(installed);
  }
  if (ready != nullptr) CloseHandle(ready);
  if (memory != nullptr) CloseHandle(memory);
  return report;
}

TEST_F(PackagerDialog, SystemMenuEndsWithASeparatorAndTheAboutItem) {
  const std::string report = ProbeReport(program_.threadId(), dialog_);
  const std::string menu = report.substr(0, report.find("icons "));
  const std::string ending = "separator\n16 &About quorvel...\n";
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
    return (about = e2e::FindOwnedWindow(dialog_, "#32770", "About quorvel"));
  })) << "no About box";
  EXPECT_FALSE(IsWindowEnabled(dialog_)) << "the main dialog takes input under the About box";
  EXPECT_NEAR(e2e::CentreX(e2e::ScreenRect(about)), e2e::CentreX(e2e::ScreenRect(dialog_)), 1);
  EXPECT_NEAR(e2e::CentreY(e2e::ScreenRect(about)), e2e::CentreY(e2e::ScreenRect(dialog_)), 1);
  RECT client;
  GetClientRect(about, &client);
  EXPECT_EQ(Describe(client), Describe(DialogUnitsToPixels(0, 0, 235, 55)));
  HWND icon = GetWindow(about, GW_CHILD);
  HWND version = GetWindow(icon, GW_HWNDNEXT);
  HWND ok = GetDlgItem(about, IDOK);
  EXPECT_EQ(GetWindowLongA(icon, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
  EXPECT_NE(SendMessageA(icon, STM_GETICON, 0, 0), 0) << "the icon control shows no icon";
  EXPECT_EQ(TextOf(version), "quorvel Version 1.0");
  EXPECT_EQ(TextOf(ok), "OK");
  EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == ok; }))
      << "the focus is not on the About box's OK button";

  CloseWith(GetParam().closing, about, ok);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(about); })) << "the About box stays open";
  EXPECT_TRUE(e2e::WaitUntil([&] { return IsWindowEnabled(dialog_) != FALSE; }));
  EXPECT_EQ(TextOf(item(kSourcePath)), source);
  EXPECT_EQ(TextOf(item(kStatus)), "Created package sound_splash.dat");
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
}

// Every command from 0x0010 to 0x001F is the About command.
INSTANTIATE_TEST_SUITE_P(CommandsAndWaysToClose, AboutBox,
                         ::testing::Values(AboutCase{kAboutCommand, Closing::kOkButton},
                                           AboutCase{kAboutCommand + 1, Closing::kEsc},
                                           AboutCase{kAboutCommand, Closing::kEnter},
                                           AboutCase{kAboutCommand + 0xF, Closing::kSpace},
                                           AboutCase{kAboutCommand, Closing::kAltF4},
                                           AboutCase{kAboutCommand + 1, Closing::kCloseBox}));

TEST_F(PackagerDialog, TheLastItemOfTheSystemMenuOpensTheAboutBox) {
  // Alt+Space opens the system menu; Up from its first item reaches the last.
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::FocusOf(program_.threadId()) == item(kSourcePath); }));
  PostMessageA(item(kSourcePath), WM_SYSKEYDOWN, VK_SPACE, 1 | (KF_ALTDOWN << 16));
  HWND menu = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu);
  })) << "Alt+Space opened no menu";
  e2e::PressKey(dialog_, VK_UP);
  e2e::PressKey(dialog_, VK_RETURN);

  HWND about = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return (about = e2e::FindOwnedWindow(dialog_, "#32770", "About quorvel"));
  })) << "no About box";
  CloseWith(Closing::kOkButton, about, nullptr);
  EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(about); })) << "the About box stays open";
}

class EndingTheProgram : public PackagerDialog, public ::testing::WithParamInterface<Closing> {};

TEST_P(EndingTheProgram, RightAfterABuild) {
  TypeAndPressEnter(ContentPath("sound/splash.wav"));
  ASSERT_TRUE(StatusBecomes("Created package sound_splash.dat"));

  CloseWith(GetParam(), dialog_, item(kSourcePath));
  EXPECT_TRUE(program_.WaitForExit()) << "quorvel.exe is still running";
  EXPECT_EQ(ListFolder(workingFolder()), std::vector<std::string>{"sound_splash.dat"});
}

INSTANTIATE_TEST_SUITE_P(EscAltF4AndCloseBox, EndingTheProgram,
                         ::testing::Values(Closing::kEsc, Closing::kAltF4, Closing::kCloseBox));

}  // namespace
