// The platform's file-open dialog, of the explorer style.
#ifndef QUORVEL_FRAMEWORK_FILE_DIALOG_H_
#define QUORVEL_FRAMEWORK_FILE_DIALOG_H_

#include <windows.h>
// commdlg.h needs windows.h first.
#include <commdlg.h>

#include <string>
#include <vector>

class CFileDialog {
 public:
  // `filter` is the dialog's list of file types, pairs of a description and
  // a pattern, each ended, with an empty text after the last; null lists
  // every file and offers no choice of type. The application's main window
  // owns the dialog.
  explicit CFileDialog(DWORD flags, const wchar_t* filter = nullptr);

  // IDOK or IDCANCEL (also when the dialog failed).
  INT_PTR DoModal();
  // The full path chosen, in UTF-8; empty unless the dialog ended with OK.
  std::string GetPathName() const;

 private:
  OPENFILENAMEW m_ofn{};
  // Room for the longest path a build takes, so that no pick is cut.
  std::vector<wchar_t> m_fileName;
  bool m_chosen = false;
};

#endif  // QUORVEL_FRAMEWORK_FILE_DIALOG_H_
