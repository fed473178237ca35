// Drives a running quorvel.exe from another process, as a user would:
// through window messages and keystrokes, with no window manager needed.
#ifndef QUORVEL_TESTS_E2E_DIALOG_DRIVER_H_
#define QUORVEL_TESTS_E2E_DIALOG_DRIVER_H_

#include <windows.h>

#include <functional>
#include <string>

namespace e2e {

// How long a step may take before a test gives up on it.
constexpr DWORD kStepTimeoutMs = 20000;

// Polls `condition` until it holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kStepTimeoutMs);

// One started program and its main window.
class RunningProgram {
 public:
  RunningProgram() = default;
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // Starts `exe` with `arguments` (UTF-8, passed on as the wide command
  // line) in `workingDirectory` and waits for its visible top-level window
  // with `caption`. False, with `error` filled, when either fails.
  bool Start(const std::string& exe, const std::string& arguments, const std::string& workingDirectory,
             const std::string& caption, std::string* error);
  // Starts it without waiting for a window.
  bool Launch(const std::string& exe, const std::string& arguments, const std::string& workingDirectory,
              std::string* error);
  // Waits for its visible top-level window with `caption` that no window
  // owns.
  bool AwaitWindow(const std::string& caption, std::string* error);
  // Whether the process ends within `timeoutMs`.
  bool WaitForExit(DWORD timeoutMs = kStepTimeoutMs) const;
  // The exit code of the ended process.
  DWORD ExitCode() const;

  bool started() const { return info_.hProcess != nullptr; }
  HWND window() const { return window_; }
  DWORD threadId() const { return info_.dwThreadId; }
  DWORD processId() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
  HWND window_ = nullptr;
};

// The window's text, read through the window's own thread. Texts are UTF-8.
std::string TextOf(HWND window);
void SetText(HWND window, const std::string& text);
// Types `text` into `control`, one character message after another.
void Type(HWND control, const std::string& text);
// Presses and releases a key on `target`; the owning dialog's keyboard
// handling sees it as it sees a real key.
void PressKey(HWND target, UINT virtualKey);
// Clicks a button without waiting for what the click starts.
void Click(HWND button);
// The window that has the keyboard focus in the thread `threadId`.
HWND FocusOf(DWORD threadId);
// A visible top-level window owned by `owner` with this class (and this
// caption, when given); null when there is none.
HWND FindOwnedWindow(HWND owner, const std::string& className, const std::string& caption = "");
// The class name of a window.
std::string ClassOf(HWND window);
// The window's rectangle relative to its parent's client area.
RECT RectInParent(HWND child);
RECT ScreenRect(HWND window);
int CentreX(const RECT& rect);
int CentreY(const RECT& rect);

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_DIALOG_DRIVER_H_
