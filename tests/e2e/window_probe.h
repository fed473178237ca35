// A message hook that the driver places in quorvel.exe to read, from inside
// the program, what another process cannot read: the system menu, and the
// icons the window answers with.
#ifndef QUORVEL_TESTS_E2E_WINDOW_PROBE_H_
#define QUORVEL_TESTS_E2E_WINDOW_PROBE_H_

#include <windows.h>

#include <string>

namespace e2e {

// The message that asks the hook to report on the window it is
// posted to; its wParam is the asking process's id.
constexpr char kProbeMessage[] = "quorvel-e2e-probe-window";
// The shared memory and event, each named with the asking process's id.
inline std::string ProbeReportName(DWORD processId) {
  return "quorvel-e2e-probe-" + std::to_string(processId);
}
inline std::string ProbeReadyName(DWORD processId) {
  return "quorvel-e2e-probe-ready-" + std::to_string(processId);
}
constexpr DWORD kProbeReportSize = 4096;

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_WINDOW_PROBE_H_
