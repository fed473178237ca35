#include <windows.h>

#include <string>

#include "platform/wide_text.h"
#include "tests/test_platform.h"

namespace testing_support {

namespace {

// An open handle that shares nothing keeps every other open from succeeding.
class ExclusiveHandle : public UnreadableFile {
 public:
  explicit ExclusiveHandle(HANDLE handle) : handle_(handle) {}
  ~ExclusiveHandle() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  return wide;
}

// Under wine a Windows program can start a Linux one. The tests use that
// for what wine's Win32 functions cannot make: its CreateSymbolicLinkW
// reports success and makes nothing, and it has no FIFOs.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The Linux path of a Windows one, or a relative path with '/' separators.
std::string UnixPath(const std::wstring& path) {
  bool absolute = (path.size() > 1 && path[1] == L':') || (!path.empty() && path[0] == L'\\');
  if (!absolute) {
    std::string relative;
    platform::WideToUtf8(path, &relative);
    for (char& c : relative) c = c == '\\' ? '/' : c;
    return relative;
  }
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  // Through void*, the way to tell the compiler that the type is known.
  auto convert = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix = convert != nullptr ? convert(path.c_str()) : nullptr;
  if (unix == nullptr) return std::string();
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Starts a Linux program with the given arguments (none holding a quote).
// Wine 8 starts it and reports success, but gives no process handle and a
// thread "handle" that is none (closing it closed one of ours), so there
// is nothing to wait for: callers wait for what the program makes.
void RunUnixProgram(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return;
  if (process.hProcess == nullptr) return;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

std::wstring Quoted(const std::string& text) { return L" \"" + Wide(text) + L"\""; }

// By listing: wine's GetFileAttributesW fails on a FIFO (error 87).
bool Exists(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool AppearsSoon(const std::wstring& path) {
  for (int i = 0; i < 500 && !Exists(path); ++i) Sleep(10);
  return Exists(path);
}

// Wine removes what a POSIX link leads to, not the link: RemoveDirectoryW
// takes an empty target folder, DeleteFileW a target file (seen with
// wine 8). There the Linux tool removes the link itself.
bool RemoveLink(const std::wstring& path) {
  if (!UnderWine()) return RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str());
  RunUnixProgram(L"/bin/rm -f" + Quoted(UnixPath(path)));
  for (int i = 0; i < 500 && Exists(path); ++i) Sleep(10);
  return !Exists(path);
}

// `path` made full, with the prefix that has the system take each name as
// it is: a folder named "nul" is then that folder, not the device.
// The folder is made full alone: the system makes "...\\COM1" itself the
// device's path.
std::wstring Literal(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return path;
  std::wstring full = platform::FullPathOf(path.substr(0, slash + 1));
  if (full.empty() || full.rfind(L"\\\\", 0) == 0) return path;
  if (full.back() != L'\\') full += L'\\';
  return L"\\\\?\\" + full + path.substr(slash + 1);
}

void RemoveFolderContents(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      RemoveLink(path);
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolderContents(path);
      RemoveDirectoryW(path.c_str());
    } else {
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

std::unique_ptr<UnreadableFile> MakeUnreadable(const std::string& path) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<ExclusiveHandle>(handle);
}

std::unique_ptr<WriteLimit> LimitFileWrites(uint64_t) { return nullptr; }

// Windows has no limit on open handles that a test could lower.
std::unique_ptr<OpenFileLimit> AllowNoMoreOpenFiles() { return nullptr; }

bool MarkHiddenAndSystem(const std::string& path) {
  return SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) != 0;
}

std::string ShortPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  std::wstring shortPath(wide.size() + 1, L'\0');
  DWORD n = GetShortPathNameW(wide.c_str(), &shortPath[0], static_cast<DWORD>(shortPath.size()));
  if (n == 0 || n >= shortPath.size()) return "";
  shortPath.resize(n);
  return platform::WideToUtf8Keeping(shortPath);
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  const std::wstring wideLink = Wide(link);
  std::wstring wideTarget = Wide(target);
  // A relative target is read from the link's folder.
  std::wstring resolved = wideTarget;
  size_t slash = wideLink.find_last_of(L"\\/");
  if (!(wideTarget.size() > 1 && wideTarget[1] == L':') && slash != std::wstring::npos) {
    resolved = wideLink.substr(0, slash + 1) + wideTarget;
  }
  DWORD attributes = GetFileAttributesW(resolved.c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), flags) && Exists(wideLink)) return true;
  if (!UnderWine()) return false;
  RunUnixProgram(L"/bin/ln -s" + Quoted(UnixPath(wideTarget)) + Quoted(UnixPath(wideLink)));
  return AppearsSoon(wideLink);
}

// A link to a file shows under wine as the file itself: only where a
// handle opened on it really leads tells.
bool IsSymbolicLink(const std::string& path) {
  const std::wstring wide = Wide(path);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(wide.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  HANDLE handle =
      CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  wchar_t final[MAX_PATH * 2], full[MAX_PATH * 2];
  DWORD finalLength =
      GetFinalPathNameByHandleW(handle, final, MAX_PATH * 2, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  DWORD fullLength = GetFullPathNameW(wide.c_str(), MAX_PATH * 2, full, nullptr);
  if (finalLength == 0 || finalLength >= MAX_PATH * 2 || fullLength == 0 || fullLength >= MAX_PATH * 2)
    return false;
  std::wstring resolved(final, finalLength);
  if (resolved.compare(0, 4, L"\\\\?\\") == 0) resolved.erase(0, 4);
  return CompareStringOrdinal(resolved.c_str(), -1, full, -1, TRUE) != CSTR_EQUAL;
}

bool RemoveSymbolicLink(const std::string& link) { return IsSymbolicLink(link) && RemoveLink(Wide(link)); }

bool MakeFifo(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (!UnderWine()) return false;
  RunUnixProgram(L"/usr/bin/mkfifo" + Quoted(UnixPath(wide)));
  return AppearsSoon(wide);
}

bool MakeFolderNamedAsStored(const std::string& path) {
  return CreateDirectoryW(Literal(Wide(path)).c_str(), nullptr) != 0;
}

bool RemoveFolderNamedAsStored(const std::string& path) {
  return RemoveDirectoryW(Literal(Wide(path)).c_str()) != 0;
}

void RemoveTree(const std::filesystem::path& root) {
  RemoveFolderContents(root.wstring());
  RemoveDirectoryW(root.c_str());
}

}  // namespace testing_support
