#include "ui/start_request.h"

#include <windows.h>

#include "platform/file_paths.h"
#include "platform/wide_text.h"

namespace {

constexpr char kBuildOption[] = "--build";
constexpr char kUsage[] = "quorvel.exe takes PATH, or --build PATH...";

// The gathering window: found by its class and, so that only the same user
// hands over, a caption that names the user. Windows and the mutex are both
// of the session, whose local namespace the mutex's name is in.
constexpr wchar_t kGatherClass[] = L"QuorvelBuildGathering";
// Marks the paths in a WM_COPYDATA message: UTF-16, each ended by a null.
constexpr ULONG_PTR kPathsData = 0x51564C42;

std::wstring UserName() {
  wchar_t name[256 + 1];
  DWORD size = sizeof name / sizeof name[0];
  return ::GetUserNameW(name, &size) ? std::wstring(name) : std::wstring(L"-");
}

// The gathering process's state; one per process.
struct Gathering {
  bool open = false;
  std::vector<std::string>* paths = nullptr;
};
Gathering gathering;

LRESULT CALLBACK GatherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return ::DefWindowProcW(window, message, wParam, lParam);
  const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // Once the builds begin, a later process builds its own paths.
  if (!gathering.open || data->dwData != kPathsData) return FALSE;
  const wchar_t* text = static_cast<const wchar_t*>(data->lpData);
  const size_t length = data->cbData / sizeof(wchar_t);
  size_t begin = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != L'\0') continue;
    if (i > begin)
      gathering.paths->push_back(platform::WideToUtf8Keeping(std::wstring_view(text + begin, i - begin)));
    begin = i + 1;
  }
  return TRUE;
}

// Sends the paths to the gathering window; true when it took them. A
// relative path goes as the absolute path it names here: the gathering
// process has a working folder of its own.
bool HandOver(const std::wstring& caption, const std::vector<std::string>& paths) {
  std::wstring text;
  for (const std::string& path : paths) {
    std::string absolute;
    if (!platform::AbsolutePath(path, &absolute)) return false;
    std::wstring wide;
    platform::Utf8ToWide(absolute, &wide);
    text += wide;
    text += L'\0';
  }
  COPYDATASTRUCT data{kPathsData, static_cast<DWORD>(text.size() * sizeof(wchar_t)), text.data()};
  // The first process may not have made its window yet.
  const ULONGLONG end = ::GetTickCount64() + kGatherMs;
  do {
    HWND window = ::FindWindowW(kGatherClass, caption.c_str());
    if (window != nullptr) {
      DWORD_PTR taken = FALSE;
      return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                   kGatherMs, &taken) != 0 &&
             taken == TRUE;
    }
    ::Sleep(20);
  } while (::GetTickCount64() < end);
  return false;
}

// Takes what later processes hand over for kGatherMs.
void Gather(const std::wstring& caption, std::vector<std::string>* paths) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = GatherProc;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kGatherClass;
  ::RegisterClassW(&windowClass);
  HWND window = ::CreateWindowExW(0, kGatherClass, caption.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
  if (window == nullptr) return;
  gathering = {true, paths};
  const ULONGLONG end = ::GetTickCount64() + kGatherMs;
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  gathering = {};
  ::DestroyWindow(window);
}

}  // namespace

StartRequest ReadStartArguments(const std::vector<std::string>& arguments) {
  StartRequest request;
  bool build = false;
  for (const std::string& argument : arguments) {
    if (argument == kBuildOption) {
      build = true;
    } else if (!argument.empty() && argument[0] == '-') {
      if (request.refusal.empty()) request.refusal = "Unknown option " + argument + ": " + kUsage;
    } else if (!argument.empty()) {
      request.paths.push_back(argument);
    }
  }
  if (!request.refusal.empty()) {
    request.paths.clear();
    return request;
  }
  if (build) {
    if (request.paths.empty()) {
      request.refusal = "--build needs the path of a file or folder to build: " + std::string(kUsage);
    } else {
      request.mode = StartRequest::Mode::kBuild;
    }
    return request;
  }
  if (request.paths.size() == 1) {
    request.mode = StartRequest::Mode::kOpen;
  } else if (request.paths.size() > 1) {
    request.refusal = "Several paths build only with --build: " + std::string(kUsage);
    request.paths.erase(request.paths.begin(), request.paths.end() - 1);
  }
  return request;
}

bool HandOverOrGather(std::vector<std::string>* paths) {
  const std::wstring caption = L"quorvel --build of " + UserName();
  const std::wstring mutexName = L"Local\\QuorvelBuildGathering-" + UserName();
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, mutexName.c_str());
  const bool another = mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (another) {
    ::CloseHandle(mutex);
    // Too late, or the first one is gone: this process builds its own.
    return HandOver(caption, *paths);
  }
  Gather(caption, paths);
  if (mutex != nullptr) ::CloseHandle(mutex);
  return false;
}
