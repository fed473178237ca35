#include "framework/file_dialog.h"

#include <cstring>

#include "framework/win_app.h"
#include "framework/wnd.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent, DWORD structSize, BOOL newerStyle)
    : m_openFileDialog(openFileDialog), m_pParentWnd(parent) {
  m_ofn.lStructSize = structSize != 0 ? structSize : sizeof(OPENFILENAMEA);
  m_ofn.Flags = flags | (newerStyle ? OFN_EXPLORER : 0);
  if (defaultExtension != nullptr) m_defaultExtension = defaultExtension;
  if (fileName != nullptr) {
    std::strncpy(m_fileName, fileName, sizeof m_fileName - 1);
  }
  if (filter != nullptr) {
    // "a|b|" becomes "a\0b\0\0", the form the platform reads.
    m_filter = filter;
    for (char& c : m_filter) {
      if (c == '|') c = '\0';
    }
    m_filter.push_back('\0');
  }
}

INT_PTR CFileDialog::DoModal() {
  HWND owner = nullptr;
  if (m_pParentWnd != nullptr) {
    owner = m_pParentWnd->m_hWnd;
  } else if (CWinApp* app = CWinApp::Instance(); app != nullptr && app->m_pMainWnd != nullptr) {
    owner = app->m_pMainWnd->m_hWnd;
  }
  m_ofn.hwndOwner = owner;
  m_ofn.hInstance = ::GetModuleHandleA(nullptr);
  m_ofn.lpstrFile = m_fileName;
  m_ofn.nMaxFile = sizeof m_fileName;
  m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_chosen = m_openFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  return m_chosen ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const { return m_chosen ? std::string(m_fileName) : std::string(); }
