// Brings a running quorvel.exe into a state worth a picture, for the
// screenshot script, and writes the screen rectangle to show.
// usage: quorvel_pose build SOURCE_PATH RECT_FILE | about RECT_FILE | close
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/e2e/dialog_driver.h"

namespace {

constexpr char kCaption[] = "Marvolk Content Packager";
constexpr int kSourcePath = 1000, kStatus = 1009;
constexpr UINT kAboutCommand = 0x0010;

HWND AwaitMainDialog() {
  HWND dialog = nullptr;
  e2e::WaitUntil(
      [&] { return (dialog = FindWindowA("#32770", kCaption)) != nullptr && IsWindowVisible(dialog); });
  return dialog;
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

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  HWND dialog = AwaitMainDialog();
  if (dialog == nullptr) return Fail("no window \"" + std::string(kCaption) + "\"");
  HWND edit = GetDlgItem(dialog, kSourcePath);

  if (action == "build" && argc == 4) {
    e2e::Type(edit, argv[2]);
    e2e::PressKey(edit, VK_RETURN);
    if (!e2e::WaitUntil([&] { return !e2e::TextOf(GetDlgItem(dialog, kStatus)).empty(); })) {
      return Fail("the build showed no status");
    }
    // The caret blinks: move it to the start so that the picture shows the
    // path's beginning whatever the moment.
    PostMessageA(edit, EM_SETSEL, 0, 0);
    Sleep(500);
    return WriteRect(argv[3], e2e::ScreenRect(dialog)) ? 0 : Fail(std::string("cannot write ") + argv[3]);
  }
  if (action == "about" && argc == 3) {
    PostMessageA(dialog, WM_SYSCOMMAND, kAboutCommand, 0);
    HWND about = nullptr;
    if (!e2e::WaitUntil([&] { return (about = e2e::FindOwnedWindow(dialog, "#32770", "About quorvel")); })) {
      return Fail("no About box");
    }
    Sleep(500);
    return WriteRect(argv[2], e2e::ScreenRect(dialog)) ? 0 : Fail(std::string("cannot write ") + argv[2]);
  }
  if (action == "close") {
    if (HWND about = e2e::FindOwnedWindow(dialog, "#32770", "About quorvel")) {
      PostMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      e2e::WaitUntil([&] { return !IsWindow(about); });
    }
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  return Fail("usage: quorvel_pose build SOURCE_PATH RECT_FILE | about RECT_FILE | close");
}
