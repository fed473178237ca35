// A menu handle, as the system menu of a window is reached.
#ifndef QUORVEL_FRAMEWORK_MENU_H_
#define QUORVEL_FRAMEWORK_MENU_H_

#include <windows.h>

class CMenu {
 public:
  // The wrapper of an existing menu, kept for the thread's lifetime; null
  // for a null handle. The menu itself stays its owner's.
  static CMenu* FromHandle(HMENU menu);

  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
  }

  HMENU m_hMenu = nullptr;
};

#endif  // QUORVEL_FRAMEWORK_MENU_H_
