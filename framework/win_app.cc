/*
 * Keeps a pointer to the application object, through which DialogOwner finds the main window.
 */
#include "framework/win_app.h"

#include "framework/wnd.h"

namespace {
CWinApp* currentApp = nullptr;
}

CWinApp::CWinApp() { currentApp = this; }

CWinApp::~CWinApp() {
  // Destroying an earlier application leaves a later one registered.
  if (currentApp == this) currentApp = nullptr;
}

CWinApp* CWinApp::Instance() { return currentApp; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

bool CWinApp::RouteCommand(UINT) { return false; }

void CWinApp::OnHelp() {}

HWND DialogOwner(const CWnd* parent, const CWnd* dialog) {
  // A given parent decides even when its handle is null; the main window is not tried then.
  if (parent != nullptr) return parent->m_hWnd;
  CWinApp* app = CWinApp::Instance();
  if (app == nullptr || app->m_pMainWnd == nullptr || app->m_pMainWnd == dialog) return nullptr;
  return app->m_pMainWnd->m_hWnd;
}

void AfxEnableControlContainer() {}
