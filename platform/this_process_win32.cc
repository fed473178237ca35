/*
 * Answers for this process through Win32; the program's path is fetched, put into long names, then
 * cut before its last backslash and stripped of any extended-length prefix.
 */
#include <windows.h>

#include <vector>

#include "platform/this_process.h"
#include "platform/wide_text.h"

namespace platform {

void IgnoreFileSizeSignal() {}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

std::string ThisProgramFolder() {
  std::vector<wchar_t> name(MAX_PATH);
  DWORD length;
  // A result equal to the buffer's size means the path was cut short, so the buffer doubles, 260
  // to 520 and on, until the path fits.
  while ((length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()))) == name.size())
    name.resize(name.size() * 2);
  if (length == 0) return std::string();
  std::wstring path(name.data(), length);
  // A program started through its short name would otherwise give it.
  const DWORD longLength = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (longLength > 0) {
    std::wstring longPath(longLength, L'\0');
    const DWORD written = GetLongPathNameW(path.c_str(), &longPath[0], longLength);
    // The size asked for counts the terminator and the length written does not, so success is
    // strictly below longLength; otherwise the path stays as it was.
    if (written > 0 && written < longLength) path = longPath.substr(0, written);
  }
  return WideToUtf8Keeping(WithoutExtendedLengthPrefix(path.substr(0, path.rfind(L'\\'))));
}

}  // namespace platform
