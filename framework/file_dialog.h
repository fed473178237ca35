// The platform's file-open (or save) dialog, of the explorer style.
#ifndef QUORVEL_FRAMEWORK_FILE_DIALOG_H_
#define QUORVEL_FRAMEWORK_FILE_DIALOG_H_

#include <windows.h>
// commdlg.h needs windows.h first.
#include <commdlg.h>

#include <string>

class CFileDialog {
 public:
  // With no default extension, file name or filter (every file is listed);
  // the application's main window owns the dialog.
  CFileDialog(BOOL openFileDialog, DWORD flags);

  // IDOK or IDCANCEL (also when the dialog failed).
  INT_PTR DoModal();
  // The full path chosen, in UTF-8; empty unless the dialog ended with OK.
  std::string GetPathName() const;

 private:
  BOOL m_openFileDialog;
  OPENFILENAMEW m_ofn{};
  wchar_t m_fileName[MAX_PATH] = {};
  bool m_chosen = false;
};

#endif  // QUORVEL_FRAMEWORK_FILE_DIALOG_H_
