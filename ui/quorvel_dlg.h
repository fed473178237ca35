// The packager dialog: a source path, a browse button, the Build button and
// a status line, and below them the buttons that open a package and preview
// a build. A file or folder dropped from the shell fills in the path;
// several are built at once, as the paths the program was started to build
// are, and a box sums them up. Builds run beside the dialog, which shows
// their progress and stops them on Esc.
#ifndef QUORVEL_UI_QUORVEL_DLG_H_
#define QUORVEL_UI_QUORVEL_DLG_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "package/build_package.h"

class CQuorvelDlg : public CDialog {
 public:
  explicit CQuorvelDlg(CWnd* parent = nullptr);
  ~CQuorvelDlg() override;

  // The source path as a build takes it from the box: surrounding double
  // quotes, as the shell's "copy as path" gives a path, are not part of it.
  static std::string SourcePathOf(const std::string& boxText);

  // What the program was started with, before DoModal: the last of `paths`
  // goes into the box, and `refusal` (when not empty) into the status line;
  // with `build`, every path is built beside its item once the dialog shows.
  void SetStartRequest(bool build, std::vector<std::string> paths, std::string refusal);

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
  // One file or folder dropped becomes the source path and nothing is
  // built; several are built, as --build builds them, into the working
  // folder.
  void OnDropFiles(HDROP drop);
  void OnOpenPackage();
  // A path given to the dialog becomes the box's text and nothing is built;
  // one that the build would refuse for its length or its code page leaves
  // the box as it is and says why in the status line.
  void TakePath(const std::string& sourcePath);
  void OnPreview();

 private:
  // One path to build, and what its build gave.
  struct Job {
    std::string source;
    package::BuildPlan plan;
    std::string outputFolder;
    package::BuildResult result;
  };
  // The builds of one button press, drop or start, one after another on a
  // thread of their own; the counts are the building thread's, of the
  // current job.
  struct Build {
    std::vector<Job> jobs;
    // Several paths were given: the builds end with the summary box.
    bool summary = false;
    std::atomic<size_t> current{0};
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> filesPacked{0}, bytesPacked{0};
    std::atomic<uint64_t> filesExpected{0}, bytesExpected{0};
    std::thread thread;
  };

  // Builds each of `paths` once for each item they name, into the folder
  // beside the item or else the working folder.
  void StartBuilds(const std::vector<std::string>& paths, bool besideItem);
  static void RunBuilds(Build* build, HWND dialog);
  // Several builds have ended: the summary in the status line and the box.
  void ShowSummary(const Build& build);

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
  bool m_startBuild = false;
  std::vector<std::string> m_startPaths;
  std::string m_startRefusal;
  std::unique_ptr<Build> m_build;
  // Several paths dropped while a build runs: built when it has ended and
  // its result has been seen; Esc stops them with it.
  std::vector<std::string> m_waitingDrops;
  std::string m_status;
  bool m_statusShortened = false;
};

#endif  // QUORVEL_UI_QUORVEL_DLG_H_
