#include "framework/menu.h"

#include <map>

CMenu* CMenu::FromHandle(HMENU menu) {
  if (menu == nullptr) return nullptr;
  // A handful of menus at most: one wrapper per handle, never freed, so a
  // pointer handed out stays valid.
  thread_local std::map<HMENU, CMenu> wrappers;
  CMenu& wrapper = wrappers[menu];
  wrapper.m_hMenu = menu;
  return &wrapper;
}
