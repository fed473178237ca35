// The preview window: what a build of the source path would pack, what it
// would leave out and why, what the item's ignore file keeps out, and the
// work files worth ignoring, each of which Ignore adds to the ignore file.
#ifndef QUORVEL_UI_PREVIEW_DLG_H_
#define QUORVEL_UI_PREVIEW_DLG_H_

#include <string>
#include <vector>

#include "framework/dialog.h"
#include "package/dry_run.h"

class CPreviewDlg : public CDialog {
 public:
  // `sourcePath` is UTF-8, as the packager's box holds it.
  CPreviewDlg(std::string sourcePath, CWnd* parent);
  ~CPreviewDlg() override = default;

  // Appends `pattern` and a line break to the ignore file `path`, creating
  // it; what the file holds stays as it is, and a last line without a
  // break gets one first. False with `error` naming the file.
  static bool AppendIgnoreLine(const std::string& path, const std::string& pattern, std::string* error);

 protected:
  BOOL OnInitDialog() override;
  // Build: ends the window with IDOK, for the packager to build.
  void OnOK() override { EndDialog(IDOK); }
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // Runs the dry run again and shows it.
  void Refresh();
  void OnIgnore();

  std::string m_sourcePath;
  std::string m_ignoreFile;  // the item folder's, when the path plans a folder
  std::vector<package::WorkFileHint> m_hints;
};

#endif  // QUORVEL_UI_PREVIEW_DLG_H_
