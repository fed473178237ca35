// The packager dialog: a source path, a browse button, the Build button and
// a status line, and below them the buttons that open a package and preview
// a build. A file dropped from the shell fills in the path. A build runs
// beside the dialog, which shows its progress and stops it on Esc.
#ifndef QUORVEL_UI_QUORVEL_DLG_H_
#define QUORVEL_UI_QUORVEL_DLG_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "framework/dialog.h"
#include "package/build_package.h"

class CQuorvelDlg : public CDialog {
 public:
  explicit CQuorvelDlg(CWnd* parent = nullptr);
  ~CQuorvelDlg() override;

  // The source path as a build takes it from the box: surrounding double
  // quotes, as the shell's "copy as path" gives a path, are not part of it.
  static std::string SourcePathOf(const std::string& boxText);

 protected:
  BOOL OnInitDialog() override;
  // Starts a build of the package the edit box names; the dialog stays open.
  void OnOK() override;
  // Stops a running build; otherwise ends the dialog.
  void OnCancel() override;
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void OnSysCommand(UINT id, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnBrowse();
  // The first file dropped becomes the source path; nothing is built.
  void OnDropFiles(HDROP drop);
  void OnOpenPackage();
  void OnPreview();

 private:
  // One build on its own thread; the counts are the building thread's.
  struct Build {
    package::BuildPlan plan;
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> filesPacked{0}, bytesPacked{0};
    std::atomic<uint64_t> filesExpected{0}, bytesExpected{0};
    package::BuildResult result;
    std::thread thread;
  };

  // The About and Explorer Menus items, after a separator.
  void AppendSystemMenuItems();
  void OnBuildProgress();
  // The build's thread has ended: its status, and the box of what it left out.
  void OnBuildDone();
  // Lists what the build of `plan` left out in a box over the dialog.
  void ShowLeftOut(const package::BuildPlan& plan, const package::BuildResult& result);
  // Shows `text` in the status line, whole where it fits; where it does
  // not, the longest words (paths) lose their middles, and a click on the
  // line shows it whole.
  void SetStatus(const std::string& text);
  void OnStatusClicked();

  HICON m_hIcon;
  std::unique_ptr<Build> m_build;
  std::string m_status;
  bool m_statusShortened = false;
};

#endif  // QUORVEL_UI_QUORVEL_DLG_H_
