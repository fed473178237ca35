// The driver's side of the window probe: the shared memory, the event and
// the hook placed in the program's thread for one question.
#include <cstring>
#include <filesystem>

#include "platform/wide_text.h"
#include "tests/e2e/dialog_driver.h"
#include "tests/e2e/window_probe.h"

namespace e2e {

// Creates the named memory and event, writes the request, hooks the thread and posts the question,
// then waits for the probe to signal that its report has replaced the request. Any step that fails
// leaves the "no answer" text as the result.
std::string AskWindowProbe(DWORD threadId, HWND window, const char* messageName, const std::string& request) {
  std::string report = "<no answer from the window probe>";
  if (request.size() > kProbeReportSize) return report;
  const DWORD self = GetCurrentProcessId();
  HANDLE memory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kProbeReportSize,
                                     ProbeReportName(self).c_str());
  // Manual reset and not signalled at first; the probe sets it once the report is written.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, ProbeReadyName(self).c_str());
  char driverPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, driverPath, MAX_PATH);
  const std::string probePath =
      (std::filesystem::path(driverPath).parent_path() / "window_probe.dll").string();
  // Loaded here too, because SetWindowsHookExA needs the library's handle and the procedure's
  // address in this process.
  HMODULE probe = LoadLibraryA(probePath.c_str());
  auto hook = reinterpret_cast<HOOKPROC>(
      reinterpret_cast<void*>(probe != nullptr ? GetProcAddress(probe, "WindowProbeHook") : nullptr));
  if (hook != nullptr && memory != nullptr && ready != nullptr) {
    if (void* view = MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, 0)) {
      std::memcpy(view, request.data(), request.size());
      UnmapViewOfFile(view);
    }
    // The hook must be in place before the message is posted, or the thread could take the message
    // out unseen.
    HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, probe, threadId);
    PostMessageA(window, RegisterWindowMessageA(messageName), self, 0);
    if (installed != nullptr && WaitForSingleObject(ready, kStepTimeoutMs) == WAIT_OBJECT_0) {
      const char* view = static_cast<const char*>(MapViewOfFile(memory, FILE_MAP_READ, 0, 0, 0));
      report.assign(view, strnlen(view, kProbeReportSize));
      UnmapViewOfFile(view);
    }
    if (installed != nullptr) UnhookWindowsHookEx(installed);
  }
  if (ready != nullptr) CloseHandle(ready);
  if (memory != nullptr) CloseHandle(memory);
  return report;
}

// Builds the list the probe's Drop walks: "C:\a" and "C:\b" become 4 + 1 + 4 + 1 + 1 = 11 units,
// or 22 bytes. An empty path would end the list early.
std::string DropFiles(DWORD threadId, HWND window, const std::vector<std::string>& paths) {
  std::wstring list;
  for (const std::string& path : paths) {
    std::wstring wide;
    platform::Utf8ToWide(path, &wide);
    list += wide;
    list += L'\0';
  }
  list += L'\0';
  return AskWindowProbe(
      threadId, window, kProbeDropMessage,
      std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t)));
}

}  // namespace e2e
