#include "framework/file_dialog.h"

#include "framework/win_app.h"
#include "platform/wide_text.h"

CFileDialog::CFileDialog(BOOL openFileDialog, DWORD flags) : m_openFileDialog(openFileDialog) {
  m_ofn.lStructSize = sizeof(OPENFILENAMEW);
  m_ofn.Flags = flags | OFN_EXPLORER;
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = DialogOwner(nullptr, nullptr);
  m_ofn.hInstance = ::GetModuleHandleA(nullptr);
  m_ofn.lpstrFile = m_fileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_chosen = m_openFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  return m_chosen ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const {
  return m_chosen ? platform::WideToUtf8Keeping(m_fileName) : std::string();
}
