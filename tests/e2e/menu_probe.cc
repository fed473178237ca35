// The hook library: built as menu_probe.dll and loaded into the program by
// the platform when the hook first runs there.
#include "tests/e2e/menu_probe.h"

#include <cstring>

namespace e2e {

namespace {

// One line per item: "separator", or the command id and the text.
std::string ListMenu(HMENU menu) {
  std::string listing;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID;
    // TRUE asks by position, since an id need not be unique within a menu.
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item);
    if (item.fType & MFT_SEPARATOR) {
      listing += "separator\n";
      continue;
    }
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    // The id is in decimal, so the line for SC_CLOSE (0xF060) starts with 61536.
    listing += std::to_string(item.wID) + " " + text + "\n";
  }
  return listing;
}

// Opens the shared objects but does not create them: the asking process must have made both before
// it posts the message, or nothing is handed over.
void HandOver(DWORD askingProcess, const std::string& listing) {
  HANDLE memory = OpenFileMappingA(FILE_MAP_WRITE, FALSE, MenuListingName(askingProcess).c_str());
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, MenuReadyName(askingProcess).c_str());
  if (memory != nullptr && ready != nullptr) {
    if (void* view = MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, kMenuListingSize)) {
      // Copies at most 4095 characters and fills the rest of them with zeros, so a shorter listing
      // leaves nothing of a longer one.
      std::strncpy(static_cast<char*>(view), listing.c_str(), kMenuListingSize - 1);
      UnmapViewOfFile(view);
      // Set only after the copy, so that whoever wakes finds the whole listing.
      SetEvent(ready);
    }
  }
  if (memory != nullptr) CloseHandle(memory);
  if (ready != nullptr) CloseHandle(ready);
}

}  // namespace
}  // namespace e2e

extern "C" __declspec(dllexport) LRESULT CALLBACK ReadSystemMenuHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT readMessage = RegisterWindowMessageA(e2e::kReadSystemMenuMessage);
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  // The hook also runs when a message is only peeked at; without PM_REMOVE one request could be
  // answered twice.
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == readMessage) {
    // FALSE gets the window's own menu with the items added to it; TRUE would reset it.
    HMENU menu = GetSystemMenu(message->hwnd, FALSE);
    e2e::HandOver(static_cast<DWORD>(message->wParam), menu != nullptr ? e2e::ListMenu(menu) : "no menu\n");
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
