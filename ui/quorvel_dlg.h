// The packager dialog: a source path, a browse button, the Build button and
// a status line. A file dropped from the shell fills in the path.
#ifndef QUORVEL_UI_QUORVEL_DLG_H_
#define QUORVEL_UI_QUORVEL_DLG_H_

#include <string>

#include "framework/dialog.h"
#include "package/build_package.h"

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
  // The first file dropped becomes the source path; nothing is built.
  void OnDropFiles(HDROP drop);

 private:
  void AppendAboutItem();
  // Lists what the build of `plan` left out in a box over the dialog.
  void ShowLeftOut(const package::BuildPlan& plan, const package::BuildResult& result);

  HICON m_hIcon;
};

#endif  // QUORVEL_UI_QUORVEL_DLG_H_
