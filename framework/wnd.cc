#include "framework/wnd.h"

#include <vector>

#include "framework/menu.h"
#include "platform/wide_text.h"

int CWnd::GetWindowText(char* buffer, int maxCount) const {
  if (maxCount <= 0) return 0;
  buffer[0] = '\0';
  return ::GetWindowTextA(m_hWnd, buffer, maxCount);
}

std::string CWnd::GetWindowTextUtf8(int maxUnits) const {
  if (maxUnits <= 0) return std::string();
  std::vector<wchar_t> buffer(static_cast<size_t>(maxUnits) + 1, L'\0');
  int length = ::GetWindowTextW(m_hWnd, buffer.data(), maxUnits + 1);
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

void CWnd::SetWindowTextUtf8(const std::string& text, int maxUnits) {
  std::wstring wide = ShownText(text);
  if (maxUnits >= 0 && wide.size() > static_cast<size_t>(maxUnits)) {
    size_t cut = static_cast<size_t>(maxUnits);
    if (cut > 0 && wide[cut - 1] >= 0xD800 && wide[cut - 1] < 0xDC00) --cut;  // half of a pair
    wide.resize(cut);
  }
  ::SetWindowTextW(m_hWnd, wide.c_str());
}

int CWnd::MessageBoxUtf8(const std::string& text, const std::string& caption, UINT type) {
  return ::MessageBoxW(m_hWnd, ShownText(text).c_str(), ShownText(caption).c_str(), type);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

LRESULT CWnd::Default() {
  // The message's parameters are in the window's own character set.
  auto defaultProcedure = ::IsWindowUnicode(m_hWnd) ? ::DefWindowProcW : ::DefWindowProcA;
  return defaultProcedure(m_hWnd, m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}
