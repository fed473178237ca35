#include "framework/wnd.h"

#include <vector>

#include "platform/wide_text.h"

std::string CWnd::GetWindowTextUtf8() const {
  const int units = ::GetWindowTextLengthW(m_hWnd);
  if (units <= 0) return std::string();
  std::vector<wchar_t> buffer(static_cast<size_t>(units) + 1, L'\0');
  int length = ::GetWindowTextW(m_hWnd, buffer.data(), units + 1);
  return platform::WideToUtf8Keeping(std::wstring_view(buffer.data(), length > 0 ? length : 0));
}

namespace {

// UTF-8 text to show. No path or status of ours is invalid UTF-8; should
// one be, its bad bytes show as replacement characters rather than nothing
// at all.
std::wstring ShownText(const std::string& text) {
  std::wstring wide;
  if (!platform::Utf8ToWide(text, &wide) && !text.empty()) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  }
  return wide;
}

}  // namespace

void CWnd::SetWindowTextUtf8(const std::string& text) { ::SetWindowTextW(m_hWnd, ShownText(text).c_str()); }

CMenu CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

LRESULT CWnd::Default() {
  // The message's parameters are in the window's own character set.
  auto defaultProcedure = ::IsWindowUnicode(m_hWnd) ? ::DefWindowProcW : ::DefWindowProcA;
  return defaultProcedure(m_hWnd, m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}
