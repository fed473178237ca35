// A menu handle, as the system menu of a window is reached. The menu
// itself stays its owner's.
#ifndef QUORVEL_FRAMEWORK_MENU_H_
#define QUORVEL_FRAMEWORK_MENU_H_

#include <windows.h>

class CMenu {
 public:
  // The wrapper of an existing menu, held by value: there is nothing to
  // keep but the handle. Its handle is null for a null handle.
  static CMenu FromHandle(HMENU menu) { return CMenu(menu); }

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }

  HMENU m_hMenu = nullptr;

 private:
  explicit CMenu(HMENU menu) : m_hMenu(menu) {}
};

#endif  // QUORVEL_FRAMEWORK_MENU_H_
