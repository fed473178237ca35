#include "framework/win_app.h"

namespace {
CWinApp* currentApp = nullptr;
}

CWinApp::CWinApp() { currentApp = this; }

CWinApp::~CWinApp() {
  if (currentApp == this) currentApp = nullptr;
}

CWinApp* CWinApp::Instance() { return currentApp; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}

int CWinApp::ExitInstance() { return 0; }

bool CWinApp::RouteCommand(UINT) { return false; }

void CWinApp::OnHelp() {}

void AfxEnableControlContainer() {}
