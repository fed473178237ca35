// Brings a running quorvel.exe into a state worth a picture, for the
// screenshot script, and writes the screen rectangle to show.
// usage: quorvel_pose drop PATH RECT_FILE | build SOURCE_PATH RECT_FILE | about RECT_FILE
//        | left-out SOURCE_PATH RECT_FILE | package PACKAGE_PATH RECT_FILE
//        | preview SOURCE_PATH RECT_FILE | summary RECT_FILE PATH... | close
//        | package-timed PACKAGE_PATH FIGURES_FILE
#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/expected_resources.h"
#include "tests/e2e/window_probe.h"

namespace {

const char* const kCaption = e2e::kPackagerDialog.caption;
const char* const kAboutCaption = e2e::kAboutDialog.caption;

// The packager itself, not the box of left-out items that has its caption:
// the one of them that no window owns.
HWND AwaitMainDialog() {
  HWND dialog = nullptr;
  e2e::WaitUntil([&] {
    dialog = nullptr;
    while ((dialog = FindWindowExA(nullptr, dialog, "#32770", kCaption)) != nullptr) {
      if (GetWindow(dialog, GW_OWNER) == nullptr && IsWindowVisible(dialog)) return true;
    }
    return false;
  });
  return dialog;
}

// The smallest rectangle that holds both.
RECT Union(const RECT& a, const RECT& b) {
  RECT both;
  UnionRect(&both, &a, &b);
  return both;
}

// Closes the box over the dialog with this caption, if one is open.
void CloseBox(HWND dialog, const char* caption) {
  if (HWND box = e2e::FindOwnedWindow(dialog, "#32770", caption)) {
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    e2e::WaitUntil([&] { return !IsWindow(box); });
  }
}

// Closes the windows over the dialog as Esc does, one after another.
void CloseOwnedWindows(HWND dialog) {
  for (HWND window; (window = e2e::FindOwnedWindow(dialog, "#32770")) != nullptr;) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (!e2e::WaitUntil([&] { return !IsWindow(window); })) break;
  }
}

bool WriteRect(const char* file, const RECT& rect) {
  FILE* out = std::fopen(file, "w");
  if (out == nullptr) return false;
  std::fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  return std::fclose(out) == 0;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "quorvel_pose: %s\n", message.c_str());
  return 1;
}

// Clicks Open Package... and types `path` into the file dialog; the file
// dialog, or null when none opened.
HWND FileDialogWithPackage(HWND dialog, const std::string& path) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_OPEN_PACKAGE, BN_CLICKED), 0);
  HWND fileDialog = nullptr;
  if (!e2e::WaitUntil([&] { return (fileDialog = e2e::FindOwnedWindow(dialog, "#32770")) != nullptr; }))
    return nullptr;
  HWND nameBox = GetDlgItem(fileDialog, 0x047C);
  if (nameBox == nullptr) nameBox = GetDlgItem(fileDialog, 0x0480);
  e2e::SetText(nameBox, path);
  return fileDialog;
}

// Opens the package through Open Package... and the file dialog, as the
// author does, and closes its window again once it has read the package.
// From the click on Open in the file dialog: the seconds until the package
// window is there, until it shows its first rows and until it has all of
// them (the verdict line no longer says it is reading), written to
// `figuresFile` as "WINDOW FIRST ALL ROWS CLOSE", CLOSE the seconds from
// Close until the window is gone and the packager enabled again.
int TimePackageWindow(HWND dialog, const std::string& path, const char* figuresFile) {
  CloseOwnedWindows(dialog);
  HWND fileDialog = FileDialogWithPackage(dialog, path);
  if (fileDialog == nullptr) return Fail("no file dialog");
  const std::string caption = path.substr(path.find_last_of('\\') + 1) + " - Package";

  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  auto seconds = [&] {
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  };
  QueryPerformanceCounter(&start);
  PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // Polled every millisecond rather than through WaitUntil's steps.
  auto await = [&](const std::function<bool()>& condition) {
    while (!condition()) {
      if (seconds() > 60) return false;
      Sleep(1);
    }
    return true;
  };
  HWND window = nullptr;
  if (!await([&] { return (window = e2e::FindOwnedWindow(dialog, "#32770", caption)) != nullptr; }))
    return Fail("no package window");
  const double windowSeconds = seconds();
  HWND list = GetDlgItem(window, IDC_PACKAGE_LIST);
  if (!await([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0; }))
    return Fail("the package window showed no rows");
  const double firstSeconds = seconds();
  HWND verdict = GetDlgItem(window, IDC_PACKAGE_VERDICT);
  if (!await([&] { return e2e::TextOf(verdict).rfind("Reading", 0) != 0; }))
    return Fail("the package window did not finish reading");
  const double allSeconds = seconds();
  const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  QueryPerformanceCounter(&start);
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (!await([&] { return !IsWindow(window) && IsWindowEnabled(dialog); }))
    return Fail("the package window did not close");
  const double closeSeconds = seconds();

  FILE* out = std::fopen(figuresFile, "w");
  if (out == nullptr) return Fail(std::string("cannot write ") + figuresFile);
  std::fprintf(out, "%.4f %.4f %.4f %ld %.4f\n", windowSeconds, firstSeconds, allSeconds,
               static_cast<long>(rows), closeSeconds);
  return std::fclose(out) == 0 ? 0 : Fail(std::string("cannot write ") + figuresFile);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  HWND dialog = AwaitMainDialog();
  if (dialog == nullptr) return Fail("no window \"" + std::string(kCaption) + "\"");
  HWND edit = GetDlgItem(dialog, IDC_SOURCE_PATH);

  DWORD threadId = GetWindowThreadProcessId(dialog, nullptr);
  if (action == "drop" && argc == 4) {
    const std::string report = e2e::DropFiles(threadId, dialog, {argv[2]});
    if (report != "dropped 1") return Fail("the drop failed: " + report);
    if (!e2e::WaitUntil([&] { return e2e::TextOf(edit) == argv[2]; })) return Fail("the drop filled no path");
    Sleep(500);
    return WriteRect(argv[3], e2e::ScreenRect(dialog)) ? 0 : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "left-out" && argc == 4) {
    CloseBox(dialog, kAboutCaption);
    e2e::SetText(edit, "");
    e2e::Type(edit, argv[2]);
    e2e::PressKey(edit, VK_RETURN);
    HWND box = nullptr;
    if (!e2e::WaitUntil([&] { return (box = e2e::FindOwnedWindow(dialog, "#32770", kCaption)); })) {
      return Fail("no box of left-out items");
    }
    Sleep(500);
    return WriteRect(argv[3], Union(e2e::ScreenRect(dialog), e2e::ScreenRect(box)))
               ? 0
               : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "build" && argc == 4) {
    e2e::SetText(edit, "");
    e2e::Type(edit, argv[2]);
    e2e::PressKey(edit, VK_RETURN);
    if (!e2e::WaitUntil([&] { return !e2e::TextOf(GetDlgItem(dialog, IDC_STATUS)).empty(); })) {
      return Fail("the build showed no status");
    }
    // The caret blinks: move it to the start so that the picture shows the
    // path's beginning whatever the moment.
    PostMessageA(edit, EM_SETSEL, 0, 0);
    Sleep(500);
    return WriteRect(argv[3], e2e::ScreenRect(dialog)) ? 0 : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "package" && argc == 4) {
    CloseBox(dialog, kCaption);
    HWND fileDialog = FileDialogWithPackage(dialog, argv[2]);
    if (fileDialog == nullptr) return Fail("no file dialog");
    PostMessageA(fileDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const std::string path = argv[2];
    const std::string caption = path.substr(path.find_last_of('\\') + 1) + " - Package";
    HWND window = nullptr;
    if (!e2e::WaitUntil(
            [&] { return (window = e2e::FindOwnedWindow(dialog, "#32770", caption)) != nullptr; }))
      return Fail("no package window");
    e2e::WaitUntil([&] { return e2e::TextOf(GetDlgItem(window, IDC_PACKAGE_VERDICT)).rfind("OK", 0) == 0; });
    Sleep(500);
    return WriteRect(argv[3], Union(e2e::ScreenRect(dialog), e2e::ScreenRect(window)))
               ? 0
               : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "preview" && argc == 4) {
    CloseOwnedWindows(dialog);
    e2e::SetText(edit, argv[2]);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW, BN_CLICKED), 0);
    HWND window = nullptr;
    if (!e2e::WaitUntil(
            [&] { return (window = e2e::FindOwnedWindow(dialog, "#32770", "Preview")) != nullptr; }))
      return Fail("no preview window");
    Sleep(500);
    return WriteRect(argv[3], Union(e2e::ScreenRect(dialog), e2e::ScreenRect(window)))
               ? 0
               : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "summary" && argc >= 5) {
    CloseOwnedWindows(dialog);
    const std::vector<std::string> paths(argv + 3, argv + argc);
    const std::string report = e2e::DropFiles(threadId, dialog, paths);
    if (report != "dropped " + std::to_string(paths.size())) return Fail("the drop failed: " + report);
    HWND box = nullptr;
    if (!e2e::WaitUntil([&] {
          box = e2e::FindOwnedWindow(dialog, "#32770", kCaption);
          return box != nullptr && GetDlgItem(box, IDC_SUMMARY_LIST) != nullptr;
        }))
      return Fail("no summary box");
    Sleep(500);
    return WriteRect(argv[2], Union(e2e::ScreenRect(dialog), e2e::ScreenRect(box)))
               ? 0
               : Fail(std::string("cannot write ") + argv[2]);
  }
  if (action == "about" && argc == 3) {
    PostMessageA(dialog, WM_SYSCOMMAND, IDM_ABOUT, 0);
    HWND about = nullptr;
    if (!e2e::WaitUntil([&] { return (about = e2e::FindOwnedWindow(dialog, "#32770", kAboutCaption)); })) {
      return Fail("no About box");
    }
    Sleep(500);
    return WriteRect(argv[2], e2e::ScreenRect(dialog)) ? 0 : Fail(std::string("cannot write ") + argv[2]);
  }
  if (action == "package-timed" && argc == 4) return TimePackageWindow(dialog, argv[2], argv[3]);
  if (action == "close") {
    CloseOwnedWindows(dialog);
    CloseBox(dialog, kCaption);
    CloseBox(dialog, kAboutCaption);
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    e2e::WaitUntil([&] { return !IsWindow(dialog); });
    return 0;
  }
  return Fail(
      "usage: quorvel_pose drop PATH RECT_FILE | build SOURCE_PATH RECT_FILE | about RECT_FILE"
      " | left-out SOURCE_PATH RECT_FILE | package PACKAGE_PATH RECT_FILE | preview SOURCE_PATH RECT_FILE"
      " | summary RECT_FILE PATH... | close | package-timed PACKAGE_PATH FIGURES_FILE");
}
