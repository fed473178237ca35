// A message hook that the driver places in quorvel.exe to read, from inside
// the program, what another process cannot read: the system menu, the
// icons the window answers with and the system's icons; to drop files on
// the window as the shell does, with a drop made in the program's own
// memory; to read and select a list view's rows; and to press Ctrl and a key
// as a real key press does.
#ifndef QUORVEL_TESTS_E2E_WINDOW_PROBE_H_
#define QUORVEL_TESTS_E2E_WINDOW_PROBE_H_

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

// The message that asks the hook to report on the window it is
// posted to; its wParam is the asking process's id.
constexpr char kProbeMessage[] = "quorvel-e2e-probe-window";
// The message that asks the hook to drop files on the window it is posted
// to; its wParam is the asking process's id, and the shared memory holds
// the files' paths, UTF-16, each ended, with an empty one after the last.
constexpr char kProbeDropMessage[] = "quorvel-e2e-probe-drop";
// The message that asks the hook for the rows of the list view it is
// posted to: "count N", then a line "path<TAB>size<TAB>offset" for each row
// from the one the request names (decimal text), as many as the report
// holds. Its wParam is the asking process's id.
constexpr char kProbeListMessage[] = "quorvel-e2e-probe-list";
// The message that asks the hook to press Ctrl and the key the request
// names (one character, "C") on the window it is posted to, with the
// thread's keyboard state saying Ctrl is down, as a real key press leaves
// it; the report is "pressed". Its wParam is the asking process's id.
constexpr char kProbeControlKeyMessage[] = "quorvel-e2e-probe-control-key";
// The shared memory and event, each named with the asking process's id.
inline std::string ProbeReportName(DWORD processId) {
  return "quorvel-e2e-probe-" + std::to_string(processId);
}
inline std::string ProbeReadyName(DWORD processId) {
  return "quorvel-e2e-probe-ready-" + std::to_string(processId);
}
constexpr DWORD kProbeReportSize = 4096;

// The driver's side. Places the probe in the program's thread `threadId`,
// hands it `request`, posts the message named `messageName` to `window`
// and returns the probe's report, or "<no answer from the window probe>".
// window_probe.dll lies beside the driver's program.
std::string AskWindowProbe(DWORD threadId, HWND window, const char* messageName,
                           const std::string& request = "");
// Drops the files `paths` (UTF-8) on `window` through the probe; the
// window receives WM_DROPFILES as from a drag in the shell. Returns the
// probe's report: "dropped <n>" when the drop was posted.
std::string DropFiles(DWORD threadId, HWND window, const std::vector<std::string>& paths);

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_WINDOW_PROBE_H_
