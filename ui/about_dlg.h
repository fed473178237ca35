// The About box: the program's icon, its version and an OK button.
#ifndef QUORVEL_UI_ABOUT_DLG_H_
#define QUORVEL_UI_ABOUT_DLG_H_

#include "framework/dialog.h"
#include "res/resource.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUT) {}
  ~CAboutDlg() override = default;
};

#endif  // QUORVEL_UI_ABOUT_DLG_H_
