// The platform's file-open (or save) dialog.
#ifndef QUORVEL_FRAMEWORK_FILE_DIALOG_H_
#define QUORVEL_FRAMEWORK_FILE_DIALOG_H_

#include <windows.h>
// commdlg.h needs windows.h first.
#include <commdlg.h>

#include <string>

class CWnd;

class CFileDialog {
 public:
  // The texts are UTF-8. `filter` holds "description|pattern|" pairs, or is
  // null for every file.
  // A structSize of 0 takes the size of this platform's structure. Without
  // a parent the application's main window owns the dialog. The platform's
  // explorer-style dialog is the newer style here.
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr, DWORD structSize = 0, BOOL newerStyle = TRUE);

  // IDOK or IDCANCEL (also when the dialog failed).
  INT_PTR DoModal();
  // The full path chosen, in UTF-8; empty unless the dialog ended with OK.
  std::string GetPathName() const;

  OPENFILENAMEW m_ofn{};

 private:
  BOOL m_openFileDialog;
  CWnd* m_pParentWnd;
  std::wstring m_defaultExtension;
  std::wstring m_filter;
  wchar_t m_fileName[MAX_PATH] = {};
  bool m_chosen = false;
};

#endif  // QUORVEL_FRAMEWORK_FILE_DIALOG_H_
