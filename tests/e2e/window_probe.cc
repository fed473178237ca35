// The hook library: built as window_probe.dll and loaded into the program by
// the platform when the hook first runs there.
#include "tests/e2e/window_probe.h"

#include <cstdio>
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
    GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &item);
    if (item.fType & MFT_SEPARATOR) {
      listing += "separator\n";
      continue;
    }
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    listing += std::to_string(item.wID) + " " + text + "\n";
  }
  return listing;
}

// An icon handle as text: "none" for no icon, else the handle in hex.
std::string IconText(LRESULT icon) {
  if (icon == 0) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(icon));
  return text;
}

void HandOver(DWORD askingProcess, const std::string& listing) {
  HANDLE memory = OpenFileMappingA(FILE_MAP_WRITE, FALSE, ProbeReportName(askingProcess).c_str());
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ProbeReadyName(askingProcess).c_str());
  if (memory != nullptr && ready != nullptr) {
    if (void* view = MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, kProbeReportSize)) {
      std::strncpy(static_cast<char*>(view), listing.c_str(), kProbeReportSize - 1);
      UnmapViewOfFile(view);
      SetEvent(ready);
    }
  }
  if (memory != nullptr) CloseHandle(memory);
  if (ready != nullptr) CloseHandle(ready);
}

}  // namespace
}  // namespace e2e

extern "C" __declspec(dllexport) LRESULT CALLBACK WindowProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT readMessage = RegisterWindowMessageA(e2e::kProbeMessage);
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == readMessage) {
    HWND window = message->hwnd;
    HMENU menu = GetSystemMenu(window, FALSE);
    std::string report = menu != nullptr ? e2e::ListMenu(menu) : "no menu\n";
    report += "icons " + e2e::IconText(SendMessageA(window, WM_GETICON, ICON_BIG, 0)) + " " +
              e2e::IconText(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)) + " " +
              e2e::IconText(SendMessageA(window, WM_QUERYDRAGICON, 0, 0)) + "\n";
    e2e::HandOver(static_cast<DWORD>(message->wParam), report);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
