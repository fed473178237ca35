#include <windows.h>

#include <vector>

#include "platform/file_watcher.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

std::atomic<bool> stopRequested{false};
HANDLE stopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  stopRequested.store(true);
  SetEvent(stopEvent);
  // After a close, log-off or shut-down the system ends the process as
  // soon as this returns: hold it until the main thread has cleaned up
  // and ended the process itself.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
  return TRUE;
}

constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;
// The largest buffer the call takes for a folder on a network share.
constexpr DWORD kBufferBytes = 64 * 1024;

}  // namespace

struct FileWatcher::Impl {
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool pending = false;
  std::string root;
  bool wholeTree = false;
  std::vector<DWORD> buffer = std::vector<DWORD>(kBufferBytes / sizeof(DWORD));

  ~Impl() { Close(); }
  void Close() {
    if (pending) {
      // The system writes into the buffer until the cancelled call is over.
      DWORD bytes = 0;
      CancelIoEx(folder, &overlapped);
      GetOverlappedResult(folder, &overlapped, &bytes, TRUE);
      pending = false;
    }
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
    if (event) CloseHandle(event);
    event = nullptr;
  }

  // Asks for the next batch of changes; they gather in the system
  // between two calls, so none is missed while a build runs.
  bool Issue(std::string* error) {
    ResetEvent(event);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    if (!ReadDirectoryChangesW(folder, buffer.data(), kBufferBytes, wholeTree ? TRUE : FALSE, kNotifyFilter,
                               nullptr, &overlapped, nullptr)) {
      *error = root + ": " + Win32ErrorText("ReadDirectoryChangesW", GetLastError());
      return false;
    }
    pending = true;
    return true;
  }

  void Parse(DWORD bytes, std::vector<FileChange>* changes) {
    const char* at = reinterpret_cast<const char*>(buffer.data());
    const char* end = at + bytes;
    while (at < end) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      std::wstring_view relative(info->FileName, info->FileNameLength / sizeof(wchar_t));
      size_t cut = relative.find_last_of(L"\\/");
      std::string folderPart, name;
      // A name that does not convert still is a change.
      if (cut != std::wstring_view::npos) WideToUtf8(relative.substr(0, cut + 1), &folderPart);
      WideToUtf8(cut == std::wstring_view::npos ? relative : relative.substr(cut + 1), &name);
      changes->push_back({root + folderPart, name, false});
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
};

FileWatcher::FileWatcher() : impl_(new Impl) {}
FileWatcher::~FileWatcher() = default;

bool FileWatcher::Start(const std::string& folder, bool wholeTree, std::string* error) {
  impl_->Close();
  impl_->root = folder;
  impl_->wholeTree = wholeTree;
  std::wstring wide;
  if (!Utf8ToWide(folder, &wide)) {
    *error = folder + ": not valid UTF-8";
    return false;
  }
  // Every kind of sharing: the author may rename or remove the folder.
  impl_->folder = CreateFileW(ExtendedLengthPath(wide).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (impl_->folder == INVALID_HANDLE_VALUE) {
    *error = folder + ": cannot watch the folder: " + Win32ErrorText("CreateFileW", GetLastError());
    return false;
  }
  impl_->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!impl_->event) {
    *error = folder + ": cannot watch the folder: " + Win32ErrorText("CreateEventW", GetLastError());
    impl_->Close();
    return false;
  }
  if (impl_->Issue(error)) return true;
  impl_->Close();
  return false;
}

WaitOutcome FileWatcher::Wait(int timeoutMs, std::vector<FileChange>* changes, std::string* error) {
  if (impl_->folder == INVALID_HANDLE_VALUE) {
    *error = "no folder is watched";
    return WaitOutcome::kFailed;
  }
  ULONGLONG deadline = timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    if (stopRequested.load()) return WaitOutcome::kStopped;
    HANDLE handles[2];
    DWORD count = 0;
    if (stopEvent) handles[count++] = stopEvent;
    if (impl_->pending) handles[count++] = impl_->event;
    ULONGLONG now = GetTickCount64();
    DWORD left = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(deadline > now ? deadline - now : 0);
    DWORD woke = count ? WaitForMultipleObjects(count, handles, FALSE, left) : (Sleep(left), WAIT_TIMEOUT);
    if (stopRequested.load()) return WaitOutcome::kStopped;
    if (woke == WAIT_TIMEOUT) return WaitOutcome::kTimedOut;
    if (woke == WAIT_FAILED) {
      *error = impl_->root + ": " + Win32ErrorText("WaitForMultipleObjects", GetLastError());
      return WaitOutcome::kFailed;
    }
    if (!impl_->pending || handles[woke - WAIT_OBJECT_0] != impl_->event) continue;
    DWORD bytes = 0;
    impl_->pending = false;
    if (!GetOverlappedResult(impl_->folder, &impl_->overlapped, &bytes, FALSE)) {
      DWORD code = GetLastError();
      if (code == ERROR_NOTIFY_ENUM_DIR) {
        changes->push_back({impl_->root, "", true});
      } else {
        // The folder itself went away or can no longer be watched: for the
        // caller to look at and start again.
        changes->push_back({impl_->root, "", false});
        return WaitOutcome::kChanged;
      }
    } else if (bytes == 0) {
      // The buffer overflowed and the system dropped what did not fit.
      changes->push_back({impl_->root, "", true});
    } else {
      impl_->Parse(bytes, changes);
    }
    if (!impl_->Issue(error)) changes->push_back({impl_->root, "", false});
    return WaitOutcome::kChanged;
  }
}

void ReplacedFileHold::Hold(const std::string&) {}
void ReplacedFileHold::Release() {}

const std::atomic<bool>* CatchStopRequests(std::string* error) {
  if (stopEvent) return &stopRequested;
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvent) {
    *error = "cannot catch Ctrl+C: " + Win32ErrorText("CreateEventW", GetLastError());
    return nullptr;
  }
  if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
    *error = "cannot catch Ctrl+C: " + Win32ErrorText("SetConsoleCtrlHandler", GetLastError());
    return nullptr;
  }
  return &stopRequested;
}

}  // namespace platform
