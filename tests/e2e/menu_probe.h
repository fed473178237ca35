// A message hook that the driver places in quorvel.exe to read the system
// menu from inside the program: menus cannot be read from another process.
#ifndef QUORVEL_TESTS_E2E_MENU_PROBE_H_
#define QUORVEL_TESTS_E2E_MENU_PROBE_H_

#include <windows.h>

#include <string>

namespace e2e {

// The message that asks the hook to read the menu of the window it is
// posted to; its wParam is the asking process's id.
constexpr char kReadSystemMenuMessage[] = "quorvel-e2e-read-system-menu";
// The shared memory and event, each named with the asking process's id.
inline std::string MenuListingName(DWORD processId) {
  return "quorvel-e2e-menu-" + std::to_string(processId);
}
inline std::string MenuReadyName(DWORD processId) {
  return "quorvel-e2e-menu-ready-" + std::to_string(processId);
}
constexpr DWORD kMenuListingSize = 4096;

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_MENU_PROBE_H_
