// The hook library: built as window_probe.dll and loaded into the program by
// the platform when the hook first runs there.
#include "tests/e2e/window_probe.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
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

// The request the asking process left in the shared memory.
std::string Request(DWORD askingProcess) {
  std::string request;
  HANDLE memory = OpenFileMappingA(FILE_MAP_READ, FALSE, ProbeReportName(askingProcess).c_str());
  if (memory == nullptr) return request;
  if (const void* view = MapViewOfFile(memory, FILE_MAP_READ, 0, 0, kProbeReportSize)) {
    request.assign(static_cast<const char*>(view), kProbeReportSize);
    UnmapViewOfFile(view);
  }
  CloseHandle(memory);
  return request;
}

// Posts WM_DROPFILES with a drop in this process's memory, laid out as the
// shell lays it out: the header, then the wide paths, each ended, and an
// empty one. The window gives the memory back with DragFinish.
std::string Drop(HWND window, const std::string& request) {
  const wchar_t* paths = reinterpret_cast<const wchar_t*>(request.data());
  const size_t units = request.size() / sizeof(wchar_t);
  size_t used = 0;
  int count = 0;
  while (used < units && paths[used] != L'\0') {
    while (used < units && paths[used] != L'\0') ++used;
    ++used;
    ++count;
  }
  if (used >= units) return "the request holds no ended list of paths";
  ++used;  // the empty path after the last
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + used * sizeof(wchar_t));
  if (memory == nullptr) return "GlobalAlloc failed";
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = POINT{10, 10};
  drop->fNC = FALSE;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), paths, used * sizeof(wchar_t));
  GlobalUnlock(memory);
  if (!PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
    GlobalFree(memory);
    return "PostMessageW failed";
  }
  return "dropped " + std::to_string(count);
}

// The list view's rows as its own cells show them, from row `first` on.
std::string ListRows(HWND list, const std::string& request) {
  // "select 1 3": those rows become the selection first.
  if (request.rfind("select ", 0) == 0) {
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED;
    for (const char* at = request.c_str() + 7; *at != '\0';) {
      char* end = nullptr;
      const long row = std::strtol(at, &end, 10);
      if (end == at) break;
      SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
      at = end;
    }
  }
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  std::string report = "count " + std::to_string(count) + "\n";
  for (int row = std::atoi(request.c_str()); row < count; ++row) {
    std::string line;
    for (int column = 0; column < 3; ++column) {
      wchar_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 1024;
      SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      char narrow[4096] = {};
      WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
      line += (column == 0 ? "" : "\t") + std::string(narrow);
    }
    if (report.size() + line.size() + 1 >= kProbeReportSize) break;
    report += line + "\n";
  }
  return report;
}

// Ctrl and `request`'s key on `window`; keys posted from another process
// leave the thread's keyboard state as it was, so Ctrl is set in it here.
std::string PressWithControl(HWND window, const std::string& request) {
  // The request fills the shared memory: one character, then a null.
  if (request.size() < 2 || request[0] == '\0' || request[1] != '\0') return "one key, please";
  const WPARAM key = static_cast<unsigned char>(request[0]);
  BYTE keys[256];
  GetKeyboardState(keys);
  const BYTE control = keys[VK_CONTROL];
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(window, WM_KEYDOWN, key, 1);
  SendMessageW(window, WM_KEYUP, key, 1 | (3u << 30));
  keys[VK_CONTROL] = control;
  SetKeyboardState(keys);
  return "pressed";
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
  static const UINT dropMessage = RegisterWindowMessageA(e2e::kProbeDropMessage);
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == dropMessage) {
    const DWORD asking = static_cast<DWORD>(message->wParam);
    e2e::HandOver(asking, e2e::Drop(message->hwnd, e2e::Request(asking)));
  }
  static const UINT listMessage = RegisterWindowMessageA(e2e::kProbeListMessage);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == listMessage) {
    const DWORD asking = static_cast<DWORD>(message->wParam);
    e2e::HandOver(asking, e2e::ListRows(message->hwnd, e2e::Request(asking)));
  }
  static const UINT controlKeyMessage = RegisterWindowMessageA(e2e::kProbeControlKeyMessage);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == controlKeyMessage) {
    const DWORD asking = static_cast<DWORD>(message->wParam);
    e2e::HandOver(asking, e2e::PressWithControl(message->hwnd, e2e::Request(asking)));
  }
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == readMessage) {
    HWND window = message->hwnd;
    HMENU menu = GetSystemMenu(window, FALSE);
    std::string report = menu != nullptr ? e2e::ListMenu(menu) : "no menu\n";
    report += "icons " + e2e::IconText(SendMessageA(window, WM_GETICON, ICON_BIG, 0)) + " " +
              e2e::IconText(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)) + " " +
              e2e::IconText(SendMessageA(window, WM_QUERYDRAGICON, 0, 0)) + "\n";
    // The shared system icons as this process knows them, for the icon a
    // message box shows.
    report += "warning " + e2e::IconText(reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_WARNING))) +
              " information " +
              e2e::IconText(reinterpret_cast<LRESULT>(LoadIconA(nullptr, IDI_INFORMATION))) + "\n";
    e2e::HandOver(static_cast<DWORD>(message->wParam), report);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
