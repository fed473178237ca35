/*
 * Runs the file-open dialog on a buffer the object owns, where GetPathName later finds the path
 * that DoModal left.
 */
#include "framework/file_dialog.h"

#include "framework/win_app.h"
#include "platform/wide_text.h"

namespace {
// The longest path the platform has, and its terminator.
constexpr size_t kFileNameUnits = 32768;
}  // namespace

CFileDialog::CFileDialog(DWORD flags, const wchar_t* filter) : m_fileName(kFileNameUnits, L'\0') {
  m_ofn.lStructSize = sizeof(OPENFILENAMEW);
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.lpstrFilter = filter;
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = DialogOwner(nullptr, nullptr);
  m_ofn.hInstance = ::GetModuleHandleA(nullptr);
  // The buffer is also input: its text is the name first proposed, none while it is all zeros.
  m_ofn.lpstrFile = m_fileName.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_fileName.size());
  m_chosen = ::GetOpenFileNameW(&m_ofn);
  return m_chosen ? IDOK : IDCANCEL;
}

std::string CFileDialog::GetPathName() const {
  // Passing the pointer ends the text at its terminator, not at the buffer's 32768 units.
  return m_chosen ? platform::WideToUtf8Keeping(m_fileName.data()) : std::string();
}
