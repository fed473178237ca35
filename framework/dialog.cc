/*
 * Runs a modal dialog from a template and turns its window messages into virtual calls on a C++
 * object. DoModal passes the object to DialogProc, which ties it to the window at WM_INITDIALOG
 * and sends each later message through Dispatch to RouteMessage. Commands the dialog does not
 * handle itself go on to the application object. The tie is undone at WM_NCDESTROY.
 */
#include "framework/dialog.h"

#include "framework/win_app.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

// A Unicode dialog: Windows keeps an ANSI edit control's text in the ANSI
// code page, which would bend a typed path before anyone reads it.
INT_PTR CDialog::DoModal() {
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_templateId),
                           DialogOwner(m_pParentWnd, this), DialogProc, reinterpret_cast<LPARAM>(this));
}

// TRUE lets Windows give the focus to the first control; an override that sets the focus itself
// returns FALSE.
BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::RouteMessage(UINT message, WPARAM wParam, LPARAM, LRESULT*) {
  switch (message) {
    case WM_COMMAND:
      // Enter and Esc also arrive as IDOK and IDCANCEL, so they take the same path as the buttons.
      if (IsCommand(wParam, IDOK, BN_CLICKED)) {
        OnOK();
        return true;
      }
      if (IsCommand(wParam, IDCANCEL, BN_CLICKED)) {
        OnCancel();
        return true;
      }
      if (CWinApp* app = CWinApp::Instance()) return app->RouteCommand(LOWORD(wParam));
      return false;
    case WM_HELP:
      if (CWinApp* app = CWinApp::Instance()) return app->RouteCommand(ID_HELP);
      return false;
  }
  return false;
}

void CDialog::CenterWindow() {
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  RECT area;
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT centre = area;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // A minimized owner's rectangle lies off the screen, so the work area is used for centring
  // instead.
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &centre);

  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG left = (centre.left + centre.right) / 2 - width / 2;
  LONG top = (centre.top + centre.bottom) / 2 - height / 2;
  // Keep the caption reachable: inside the work area where it fits.
  if (left + width > area.right) left = area.right - width;
  if (top + height > area.bottom) top = area.bottom - height;
  // Left and top are corrected last so that they win when the dialog is too large: 1200 wide in an
  // area from 0 to 1024 gives -176 above, then 0 here.
  if (left < area.left) left = area.left;
  if (top < area.top) top = area.top;
  ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CDialog* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->m_hWnd = hwnd;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
  } else {
    dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
  }
  // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when no object is stored yet;
  // FALSE leaves them to Windows.
  if (dialog == nullptr) return FALSE;
  return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A handler can cause another message to this dialog before it returns, so the outer message is
  // kept here and put back afterwards.
  const CurrentMessage outer = m_currentMessage;
  m_currentMessage = {message, wParam, lParam};
  INT_PTR handled = FALSE;
  LRESULT result = 0;
  if (message == WM_INITDIALOG) {
    // Centring comes second, so a size changed in OnInitDialog is the one measured.
    handled = OnInitDialog();
    CenterWindow();
  } else if (RouteMessage(message, wParam, lParam, &result)) {
    // The drag icon comes back from the dialog procedure itself; every other
    // result through DWLP_MSGRESULT.
    if (message == WM_QUERYDRAGICON) {
      handled = static_cast<INT_PTR>(result);
    } else {
      ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
      handled = TRUE;
    }
  }
  m_currentMessage = outer;
  // This is the window's last message; clearing both links keeps the object and the dead handle
  // from being used through each other.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    m_hWnd = nullptr;
  }
  return handled;
}
