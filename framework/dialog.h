// A modal dialog made from a template in the program's resources.
#ifndef QUORVEL_FRAMEWORK_DIALOG_H_
#define QUORVEL_FRAMEWORK_DIALOG_H_

#include <windows.h>

#include "framework/wnd.h"

class CDialog : public CWnd {
 public:
  // Without a parent the application's main window owns the dialog.
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Creates the dialog, runs its modal loop with the owner disabled, and
  // returns the result EndDialog gave once the dialog has ended; -1 when
  // the dialog could not be created.
  virtual INT_PTR DoModal();

 protected:
  // Runs once the controls exist; TRUE lets the dialog manager put the
  // focus on the first tab stop.
  virtual BOOL OnInitDialog();
  // IDOK (the default button, Enter) and IDCANCEL (Esc, close box, Alt+F4).
  virtual void OnOK();
  virtual void OnCancel();
  // The dialog's painting when nothing special is drawn.
  void OnPaint() { Default(); }

  // The message map: a dialog class handles its messages here and hands the
  // rest to its base class. Returns whether the message was handled;
  // `result` is the message's result then.
  virtual bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  void EndDialog(INT_PTR result) { ::EndDialog(m_hWnd, result); }
  // Moves the focus to `control` as Tab does, the default button included.
  void GotoDlgCtrl(const CWnd& control) {
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control.GetSafeHwnd()), TRUE);
  }

  // Whether a WM_COMMAND's parameter names this control and notification.
  static bool IsCommand(WPARAM wParam, int controlId, UINT notification) {
    return LOWORD(wParam) == controlId && HIWORD(wParam) == notification;
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // Centres over the owner, or in the primary monitor's work area when the
  // dialog has no visible owner.
  void CenterWindow();

  UINT m_templateId;
  CWnd* m_pParentWnd;
};

#endif  // QUORVEL_FRAMEWORK_DIALOG_H_
