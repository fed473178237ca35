// A window: one HWND and the operations the dialogs use on it.
#ifndef QUORVEL_FRAMEWORK_WND_H_
#define QUORVEL_FRAMEWORK_WND_H_

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "framework/menu.h"

class CWnd {
 public:
  CWnd() = default;
  explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
  virtual ~CWnd() = default;

  HWND GetSafeHwnd() const { return m_hWnd; }
  // A control of this dialog; its handle is null when there is none.
  CWnd GetDlgItem(int id) const { return CWnd(::GetDlgItem(m_hWnd, id)); }
  // The whole text as UTF-8, read through the wide API so that no
  // character is bent into the ANSI code page.
  std::string GetWindowTextUtf8() const;
  // Shows UTF-8 text.
  void SetWindowTextUtf8(const std::string& text);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
  // Lets files dropped from the shell arrive as WM_DROPFILES.
  void DragAcceptFiles(BOOL accept = TRUE) { ::DragAcceptFiles(m_hWnd, accept); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  // The window's own system menu (revert FALSE); its handle is null when
  // it has none.
  CMenu GetSystemMenu(BOOL revert) const;

  HWND m_hWnd = nullptr;

 protected:
  // The platform's default processing of the message being handled.
  LRESULT Default();

  // Remembers the message being handled, for Default.
  struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  CurrentMessage m_currentMessage;
};

#endif  // QUORVEL_FRAMEWORK_WND_H_
