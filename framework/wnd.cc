#include "framework/wnd.h"

#include "framework/menu.h"

int CWnd::GetWindowText(char* buffer, int maxCount) const {
  if (maxCount <= 0) return 0;
  buffer[0] = '\0';
  return ::GetWindowTextA(m_hWnd, buffer, maxCount);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }

LRESULT CWnd::Default() {
  return ::DefWindowProcA(m_hWnd, m_currentMessage.message, m_currentMessage.wParam, m_currentMessage.lParam);
}
