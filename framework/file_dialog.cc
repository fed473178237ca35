#include "framework/file_dialog.h"

#include <cwchar>

#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/wide_text.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent, DWORD structSize, BOOL newerStyle)
    : m_openFileDialog(openFileDialog), m_pParentWnd(parent) {
  m_ofn.lStructSize = structSize != 0 ? structSize : sizeof(OPENFILENAMEW);
  m_ofn.Flags = flags | (newerStyle ? OFN_EXPLORER : 0);
  if (defaultExtension != nullptr) platform::Utf8ToWide(defaultExtension, &m_defaultExtension);
  std::wstring wide;
  if (fileName != nullptr && platform::Utf8ToWide(fileName, &wide)) {
    std::wcsncpy(m_fileName, wide.c_str(), MAX_PATH - 1);
  }
  if (filter != nullptr && platform::Utf8ToWide(filter, &m_filter)) {
    // "a|b|" becomes "a\0b\0\0", the form the platform reads.
    for (wchar_t& c : m_filter) {
      if (c == L'|') c = L'\0';
    }
    m_filter.push_back(L'\0');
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
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_chosen = m_openFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  return m_chosen ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const {
  return m_chosen ? platform::WideToUtf8Keeping(m_fileName) : std::string();
}
