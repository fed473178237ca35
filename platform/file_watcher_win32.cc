#include <windows.h>

#include <memory>
#include <vector>

#include "platform/file_names.h"
#include "platform/file_watcher.h"
#include "platform/wide_text.h"
#include "platform/win32_files.h"
#include "platform/win32_handle.h"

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

// One folder handle with its outstanding ReadDirectoryChangesW call.
// Changes gather in the system between two calls, so none is missed while
// a build runs.
struct FolderWatch {
  HANDLE folder = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  OVERLAPPED overlapped{};
  bool pending = false;
  std::string path;
  std::vector<DWORD> buffer;

  ~FolderWatch() { Close(); }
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

  bool Open(const std::string& at, DWORD bufferBytes, std::string* error) {
    path = at;
    buffer.assign(bufferBytes / sizeof(DWORD), 0);
    std::wstring wide;
    if (!Utf8ToWide(at, &wide)) {
      *error = "Cannot watch " + at + ": not valid UTF-8";
      return false;
    }
    // Every kind of sharing: the author may rename or remove the folder.
    folder = CreateFileW(ExtendedLengthPath(wide).c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      *error = "Cannot watch " + at + ": " + SystemErrorText(GetLastError());
      return false;
    }
    event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
      *error = "Cannot watch " + at + ": " + SystemErrorText(GetLastError());
      Close();
      return false;
    }
    return true;
  }

  bool Issue(bool subtree, DWORD filter, std::string* error) {
    ResetEvent(event);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
    if (!ReadDirectoryChangesW(folder, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)),
                               subtree ? TRUE : FALSE, filter, nullptr, &overlapped, nullptr)) {
      *error = path + ": " + SystemErrorText(GetLastError());
      return false;
    }
    pending = true;
    return true;
  }

  // The batch that ended the call: false when the call failed or the
  // buffer overflowed (then anything may have changed), or on an error
  // that `code` gives.
  bool Finish(DWORD* bytes, DWORD* code) {
    pending = false;
    *bytes = 0;
    *code = 0;
    if (!GetOverlappedResult(folder, &overlapped, bytes, FALSE)) {
      *code = GetLastError();
      return false;
    }
    return *bytes > 0;
  }

  // Each entry of the batch as its path relative to the folder.
  template <typename Each>
  void Parse(DWORD bytes, Each each) const {
    const char* at = reinterpret_cast<const char*>(buffer.data());
    const char* end = at + bytes;
    while (at < end) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      each(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
};

// Above the watched folder only the one name on the path matters; a small
// buffer will do, and an overflow is taken as a change of the path.
constexpr DWORD kPathBufferBytes = 4 * 1024;
// A wait takes at most 64 handles: the stop event, the folder, the folder
// a followed link leads to, and these.
constexpr size_t kMostFoldersAbove = 60;
// Where a followed link leads: that name made, removed, renamed or written.
constexpr DWORD kLinkFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE |
                              FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;

}  // namespace

struct FileWatcher::Impl {
  FolderWatch root;
  bool wholeTree = false;
  std::vector<std::unique_ptr<FolderWatch>> above;
  std::vector<std::string> aboveNames;  // the next name down the path, for each of `above`
  std::vector<FileChange> problems;     // for the next Wait
  // The followed link (see Follow) and the folder of the file it finally
  // leads to, watched for that file's name. The system resolves the whole
  // chain at once: a link halfway that is pointed elsewhere is seen at the
  // next follow, which each change to the ignore file brings.
  std::string followed, targetName;
  FolderWatch target;

  void Close() {
    root.Close();
    target.Close();
    followed.clear();
    targetName.clear();
    above.clear();
    aboveNames.clear();
    problems.clear();
  }

  void ParseRoot(DWORD bytes, std::vector<FileChange>* changes) {
    root.Parse(bytes, [&](std::wstring_view relative) {
      size_t cut = relative.find_last_of(L"\\/");
      std::string folderPart, name;
      // A name that does not convert still is a change.
      if (cut != std::wstring_view::npos) WideToUtf8(relative.substr(0, cut + 1), &folderPart);
      WideToUtf8(cut == std::wstring_view::npos ? relative : relative.substr(cut + 1), &name);
      changes->push_back({root.path + folderPart, name, false});
    });
  }

  void Follow(const std::string& path) {
    target.Close();
    targetName.clear();
    followed = path;
    std::wstring wide;
    std::string unused;
    if (path.empty() || root.folder == INVALID_HANDLE_VALUE || !ToWide(path, &wide, &unused)) return;
    // A link is a name whose file really lies elsewhere.
    std::wstring folderPart, folderFinal, entryName;
    if (!LocateEntry(wide, &folderPart, &folderFinal, &entryName) || folderFinal.empty()) return;
    Handle file(OpenForInformation(wide));
    const std::wstring final = file.valid() ? FinalPath(file.get()) : std::wstring();
    // No link (or gone): the file itself is what changes.
    if (final.empty() || SameFileName(WideText(final), WideText(folderFinal + L'\\' + entryName))) return;
    const std::wstring rootFinal = FinalPath(root.folder);
    size_t cut = final.find_last_of(L'\\');
    if (cut == std::wstring::npos) return;  // leads nowhere now: the build says so
    const std::wstring folder = final.substr(0, cut + 1);
    // Inside the tree the root's own watch sees it.
    if (wholeTree && !rootFinal.empty() && folder.size() >= rootFinal.size() + 1 &&
        SameFileName(WideText(folder.substr(0, rootFinal.size() + 1)), WideText(rootFinal + L'\\'))) {
      return;
    }
    std::string folderText = WideText(folder), problem;
    if (!target.Open(folderText, kPathBufferBytes, &problem) || !target.Issue(false, kLinkFilter, &problem)) {
      target.Close();
      problems.push_back({folderText, "", false, problem});
      return;
    }
    targetName = WideText(final.substr(cut + 1));
  }

  // The folder a followed link leads to told of a change: one to the
  // file's name is a change to the link, and the way is followed again.
  void TakeTarget(std::vector<FileChange>* changes) {
    DWORD bytes = 0, code = 0;
    bool named = !target.Finish(&bytes, &code);
    if (!named) {
      target.Parse(bytes, [&](std::wstring_view relative) {
        std::string name;
        if (WideToUtf8(relative, &name) && SameFileName(name, targetName)) named = true;
      });
    }
    if (named) {
      size_t cut = followed.find_last_of("\\/") + 1;
      changes->push_back({followed.substr(0, cut), followed.substr(cut), false});
      Follow(followed);
      return;
    }
    std::string unused;
    if (!target.Issue(false, kLinkFilter, &unused)) target.Close();
  }

  static std::string WideText(const std::wstring& wide) {
    std::string text;
    WideToUtf8(wide, &text);
    return text;
  }

  // A folder above the root told of a change: only a rename, removal or
  // creation of the next name down the path counts.
  void TakeAbove(size_t index, std::vector<FileChange>* changes) {
    FolderWatch& watch = *above[index];
    DWORD bytes = 0, code = 0;
    bool onPath = !watch.Finish(&bytes, &code);
    if (!onPath) {
      watch.Parse(bytes, [&](std::wstring_view relative) {
        std::string name;
        if (WideToUtf8(relative, &name) && SameFileName(name, aboveNames[index])) onPath = true;
      });
    }
    if (onPath) changes->push_back({root.path, "", false});
    std::string unused;
    // One that can no longer be watched has gone with the path, which the
    // folder above it tells.
    if (!watch.Issue(false, FILE_NOTIFY_CHANGE_DIR_NAME, &unused)) watch.Close();
  }
};

FileWatcher::FileWatcher() : impl_(new Impl) {}
FileWatcher::~FileWatcher() = default;

bool FileWatcher::Start(const std::string& folder, bool wholeTree, std::string* error) {
  impl_->Close();
  impl_->wholeTree = wholeTree;
  if (!impl_->root.Open(folder, kBufferBytes, error) || !impl_->root.Issue(wholeTree, kNotifyFilter, error)) {
    impl_->Close();
    return false;
  }
  // A handle on the folder does not see it renamed, nor a folder above it:
  // each folder above is watched for the next name down.
  for (const PathStep& step : FoldersAbove(folder)) {
    if (impl_->above.size() == kMostFoldersAbove) break;
    auto watch = std::make_unique<FolderWatch>();
    std::string problem;
    if (!watch->Open(step.folder, kPathBufferBytes, &problem) ||
        !watch->Issue(false, FILE_NOTIFY_CHANGE_DIR_NAME, &problem)) {
      impl_->problems.push_back({step.folder, "", false, problem});
      continue;
    }
    impl_->above.push_back(std::move(watch));
    impl_->aboveNames.push_back(step.name);
  }
  return true;
}

WaitOutcome FileWatcher::Wait(int timeoutMs, std::vector<FileChange>* changes, std::string* error) {
  ULONGLONG deadline = timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    if (stopRequested.load()) return WaitOutcome::kStopped;
    // Folders found unwatchable at the start come with the first wait.
    if (!impl_->problems.empty()) {
      changes->insert(changes->end(), impl_->problems.begin(), impl_->problems.end());
      impl_->problems.clear();
      return WaitOutcome::kChanged;
    }
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    FolderWatch* watches[MAXIMUM_WAIT_OBJECTS] = {};
    size_t aboveIndex[MAXIMUM_WAIT_OBJECTS] = {};
    DWORD count = 0;
    if (stopEvent) handles[count++] = stopEvent;
    if (impl_->root.pending) {
      watches[count] = &impl_->root;
      handles[count++] = impl_->root.event;
    }
    if (impl_->target.pending) {
      watches[count] = &impl_->target;
      handles[count++] = impl_->target.event;
    }
    for (size_t i = 0; i < impl_->above.size(); ++i) {
      if (!impl_->above[i]->pending) continue;
      watches[count] = impl_->above[i].get();
      aboveIndex[count] = i;
      handles[count++] = impl_->above[i]->event;
    }
    ULONGLONG now = GetTickCount64();
    DWORD left = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(deadline > now ? deadline - now : 0);
    DWORD woke = count ? WaitForMultipleObjects(count, handles, FALSE, left) : (Sleep(left), WAIT_TIMEOUT);
    if (stopRequested.load()) return WaitOutcome::kStopped;
    if (woke == WAIT_TIMEOUT) return WaitOutcome::kTimedOut;
    if (woke == WAIT_FAILED) {
      *error = impl_->root.path + ": " + SystemErrorText(GetLastError());
      return WaitOutcome::kFailed;
    }
    DWORD index = woke - WAIT_OBJECT_0;
    if (index >= count || !watches[index]) continue;
    if (watches[index] == &impl_->target) {
      size_t before = changes->size();
      impl_->TakeTarget(changes);
      if (changes->size() > before) return WaitOutcome::kChanged;
      continue;
    }
    if (watches[index] != &impl_->root) {
      size_t before = changes->size();
      impl_->TakeAbove(aboveIndex[index], changes);
      if (changes->size() > before) return WaitOutcome::kChanged;
      continue;
    }
    FolderWatch& root = impl_->root;
    DWORD bytes = 0, code = 0;
    if (root.Finish(&bytes, &code)) {
      impl_->ParseRoot(bytes, changes);
    } else if (code == 0 || code == ERROR_NOTIFY_ENUM_DIR) {
      // The buffer overflowed and the system dropped what did not fit.
      changes->push_back({root.path, "", true});
    } else {
      // The folder itself went away or can no longer be watched: for the
      // caller to look at and start again.
      changes->push_back({root.path, "", false});
      return WaitOutcome::kChanged;
    }
    if (!root.Issue(impl_->wholeTree, kNotifyFilter, error)) changes->push_back({root.path, "", false});
    return WaitOutcome::kChanged;
  }
}

void FileWatcher::Follow(const std::string& path) { impl_->Follow(path); }

void ReplacedFileHold::Hold(const std::string&) {}
void ReplacedFileHold::Release() {}

const std::atomic<bool>* CatchStopRequests(std::string* error) {
  if (stopEvent) return &stopRequested;
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stopEvent) {
    *error = "cannot catch Ctrl+C: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
    *error = "cannot catch Ctrl+C: " + SystemErrorText(GetLastError());
    return nullptr;
  }
  return &stopRequested;
}

}  // namespace platform
