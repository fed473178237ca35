// The platform's folder picker: the file dialog of the newer style, asked
// for a folder. It gives a path of any length.
#ifndef QUORVEL_FRAMEWORK_FOLDER_DIALOG_H_
#define QUORVEL_FRAMEWORK_FOLDER_DIALOG_H_

#include <windows.h>

#include <string>
#include <utility>

class CWnd;

class CFolderDialog {
 public:
  // `title` is the dialog's caption, UTF-8.
  CFolderDialog(std::string title, CWnd* parent) : m_title(std::move(title)), m_pParentWnd(parent) {}

  // IDOK when a folder was chosen; IDCANCEL after Cancel or when the
  // dialog could not be shown.
  INT_PTR DoModal();
  // The chosen folder's full path, UTF-8; empty unless DoModal gave IDOK.
  const std::string& GetFolderPath() const { return m_folder; }

 private:
  std::string m_title;
  CWnd* m_pParentWnd;
  std::string m_folder;
};

#endif  // QUORVEL_FRAMEWORK_FOLDER_DIALOG_H_
