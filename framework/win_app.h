// The application object: the one global instance that the program's entry
// point starts.
#ifndef QUORVEL_FRAMEWORK_WIN_APP_H_
#define QUORVEL_FRAMEWORK_WIN_APP_H_

#include <windows.h>

class CWnd;

// The Help command that F1 raises in a dialog.
constexpr UINT ID_HELP = 0xE146;

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The application constructed last; the entry point runs it.
  static CWinApp* Instance();

  // Called once at start-up: a dialog program runs its dialog here and
  // returns FALSE, there being no message loop of the application's own.
  virtual BOOL InitInstance();
  // Called once InitInstance has returned; its result is the process's
  // exit code.
  virtual int ExitInstance();

  // Commands that no window handled; returns whether one was routed.
  virtual bool RouteCommand(UINT id);
  // The Help command: this program brings no help content.
  void OnHelp();

  // The owner of dialogs created without a parent.
  CWnd* m_pMainWnd = nullptr;
};

// The window that owns a dialog: its parent, or else the application's main
// window unless that is the dialog itself; null when there is none.
HWND DialogOwner(const CWnd* parent, const CWnd* dialog);

// Kept for programs written against a framework that hosts ActiveX controls;
// nothing here hosts one, so it does nothing.
void AfxEnableControlContainer();

#endif  // QUORVEL_FRAMEWORK_WIN_APP_H_
