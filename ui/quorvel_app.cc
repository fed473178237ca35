#include "ui/quorvel_app.h"

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include "ui/quorvel_dlg.h"

// The one application object; the entry point runs it.
CQuorvelApp theApp;

bool CQuorvelApp::RouteCommand(UINT id) {
  if (id == ID_HELP) {
    CWinApp::OnHelp();
    return true;
  }
  return CWinApp::RouteCommand(id);
}

BOOL CQuorvelApp::InitInstance() {
  AfxEnableControlContainer();
  // The package window's list.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controls);

  CQuorvelDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has ended, and with it the program.
  return FALSE;
}
