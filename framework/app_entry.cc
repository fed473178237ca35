// The program's entry point: runs the global application object.
#include <windows.h>

#include "framework/win_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CWinApp* app = CWinApp::Instance();
  if (app == nullptr) return 1;
  app->InitInstance();
  return app->ExitInstance();
}
