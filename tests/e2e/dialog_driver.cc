/*
 * Starts a program, finds its main window, then reads and drives its windows from outside. Launch
 * fills the process handles and ids that AwaitWindow, WaitForExit, ExitCode and the destructor
 * work from, so it has to succeed before the others mean anything. The free functions share no
 * state and take plain window handles. Type, PressKey and Click only post, so a caller must wait
 * for the effect, for example with WaitUntil; TextOf and SetText send and wait for the window's
 * thread.
 */
#include "tests/e2e/dialog_driver.h"

#include <vector>

#include "platform/wide_text.h"

namespace e2e {

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(50);
  }
  return true;
}

RunningProgram::~RunningProgram() {
  if (info_.hProcess == nullptr) return;
  // A test that failed half-way may leave the program open.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    // TerminateProcess returns before the process is gone; the wait, at most five seconds, keeps
    // its windows and open files out of the next test.
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool RunningProgram::Start(const std::string& exe, const std::string& arguments,
                           const std::string& workingDirectory, const std::string& caption,
                           std::string* error) {
  return Launch(exe, arguments, workingDirectory, error) && AwaitWindow(caption, error);
}

bool RunningProgram::Launch(const std::string& exe, const std::string& arguments,
                            const std::string& workingDirectory, std::string* error) {
  // The quotes keep a path with spaces one argument; `arguments` goes in as it is, so the caller
  // quotes within it.
  std::string commandLine = "\"" + exe + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;
  std::wstring wideExe, wideCommandLine, wideFolder;
  platform::Utf8ToWide(exe, &wideExe);
  platform::Utf8ToWide(commandLine, &wideCommandLine);
  platform::Utf8ToWide(workingDirectory, &wideFolder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(wideExe.c_str(), wideCommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      wideFolder.c_str(), &startup, &info_)) {
    *error = "CreateProcessW failed for " + exe + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

bool RunningProgram::AwaitWindow(const std::string& caption, std::string* error) {
  const bool found = WaitUntil([&] {
    HWND window = nullptr;
    // Each search resumes after the last hit, so that another window with the same caption cannot
    // hide the right one.
    while ((window = FindWindowExA(nullptr, window, nullptr, caption.c_str())) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      // The program's own window, not a box over it that has its caption.
      if (owner == info_.dwProcessId && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) {
        window_ = window;
        return true;
      }
    }
    return false;
  });
  if (!found) *error = "the program showed no window \"" + caption + "\"";
  return found;
}

DWORD RunningProgram::ExitCode() const {
  // A running process reports STILL_ACTIVE too, so the value is an exit code only once WaitForExit
  // has returned true.
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

bool RunningProgram::WaitForExit(DWORD timeoutMs) const {
  return WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

// Text goes both ways as UTF-16, so that a character outside the ANSI code
// page reaches the program and comes back as it is.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kStepTimeoutMs, &length))
    return "<no answer>";
  // WM_GETTEXT counts the terminator in the size but not in its answer: "OK" needs 3 places and
  // gives 2.
  std::vector<wchar_t> buffer(length + 1);
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                      kStepTimeoutMs, &copied);
  return platform::WideToUtf8Keeping(std::wstring_view(buffer.data(), copied));
}

void SetText(HWND window, const std::string& text) {
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Type(HWND control, const std::string& text) {
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  for (wchar_t c : wide) PostMessageW(control, WM_CHAR, c, 1);
}

void PressKey(HWND target, UINT virtualKey) {
  const UINT scanCode = MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
  // Bits 0-15 hold the repeat count, 16-23 the scan code, and the top two mark a release: Enter,
  // scan code 0x1C, gives 0x001C0001 and then 0xC01C0001.
  PostMessageA(target, WM_KEYDOWN, virtualKey, 1 | (scanCode << 16));
  PostMessageA(target, WM_KEYUP, virtualKey, 1 | (scanCode << 16) | (3u << 30));
}

// If this were sent, a click that opens a modal box would not return until that box closed.
void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

HWND FocusOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(threadId, &info)) return nullptr;
  return info.hwndFocus;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

HWND FindOwnedWindow(HWND owner, const std::string& className, const std::string& caption) {
  struct Search {
    HWND owner;
    const std::string* className;
    const std::string* caption;
    HWND found;
  } search{owner, &className, &caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* search = reinterpret_cast<Search*>(parameter);
        if (GetWindow(window, GW_OWNER) != search->owner || !IsWindowVisible(window)) return TRUE;
        if (ClassOf(window) != *search->className) return TRUE;
        // Compared last, because TextOf may have to wait for a window that is slow to answer.
        if (!search->caption->empty() && TextOf(window) != *search->caption) return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT RectInParent(HWND child) {
  RECT rect = ScreenRect(child);
  // A RECT is two points, both moved from screen to client coordinates: a left of 110 becomes 10
  // when the client area starts at 100.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int CentreX(const RECT& rect) { return (rect.left + rect.right) / 2; }
int CentreY(const RECT& rect) { return (rect.top + rect.bottom) / 2; }

}  // namespace e2e
