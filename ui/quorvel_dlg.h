// The packager dialog: a source path, a browse button, the Build button and
// a status line.
#ifndef QUORVEL_UI_QUORVEL_DLG_H_
#define QUORVEL_UI_QUORVEL_DLG_H_

#include "framework/dialog.h"

class CQuorvelDlg : public CDialog {
 public:
  explicit CQuorvelDlg(CWnd* parent = nullptr);
  ~CQuorvelDlg() override = default;

 protected:
  BOOL OnInitDialog() override;
  // Builds the package the edit box names; the dialog stays open.
  void OnOK() override;
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBrowse();

 private:
  void AppendAboutItem();

  HICON m_hIcon;
};

#endif  // QUORVEL_UI_QUORVEL_DLG_H_
