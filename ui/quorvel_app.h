// The application: runs the packager dialog once and ends with it.
#ifndef QUORVEL_UI_QUORVEL_APP_H_
#define QUORVEL_UI_QUORVEL_APP_H_

#include "framework/win_app.h"

class CQuorvelApp : public CWinApp {
 public:
  CQuorvelApp() = default;
  ~CQuorvelApp() override = default;

  BOOL InitInstance() override;

 protected:
  // The message map: F1's Help command goes to the framework's handler.
  bool RouteCommand(UINT id) override;
};

#endif  // QUORVEL_UI_QUORVEL_APP_H_
