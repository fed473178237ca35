/*
 * Converts text between UTF-8 and UTF-16 and shapes paths for the wide Win32 calls. The strict
 * conversions measure first, then convert into a buffer of exactly that size, and refuse malformed
 * input; WideToUtf8Keeping goes one code point at a time instead. ExtendedLengthPath builds on
 * FullPathOf, because Windows no longer resolves relative parts once a path has the prefix.
 */
#include <windows.h>

#include "base/utf8.h"
#include "platform/wide_text.h"

namespace platform {

bool CodePageToWide(unsigned page, std::string_view bytes, std::wstring* wide) {
  wide->clear();
  // The system call treats a length of zero as an error, so empty text is answered here as a
  // success.
  if (bytes.empty()) return true;
  int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                              nullptr, 0);
  if (n <= 0) return false;
  wide->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             &(*wide)[0], n) == n;
}

bool Utf8ToWide(std::string_view text, std::wstring* wide) { return CodePageToWide(CP_UTF8, text, wide); }

bool WideToUtf8(std::wstring_view wide, std::string* text) {
  text->clear();
  if (wide.empty()) return true;
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                              nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  text->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                             &(*text)[0], n, nullptr, nullptr) == n;
}

std::string WideToUtf8Keeping(std::wstring_view wide) {
  std::string text;
  text.reserve(wide.size());
  while (!wide.empty()) {
    size_t length = 0;
    base::AppendUtf8(base::Utf16CodePoint(wide, &length), &text);
    wide.remove_prefix(length);
  }
  return text;
}

std::wstring FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  // On success n leaves out the terminator and is below the buffer's size. The needed length can
  // change between calls, as when the working directory does, hence a few attempts and not just
  // two.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (n == 0) return std::wstring();
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.assign(n, L'\0');  // n is the size needed, terminator included
  }
  return std::wstring();
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
  // The limit is 260 - 12 = 248: a path of 247 units comes back unchanged, one of 248 is made full
  // and prefixed.
  if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
    return path;
  std::wstring full = FullPathOf(path);
  if (full.empty()) return path;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

std::wstring WithoutExtendedLengthPrefix(const std::wstring& path) {
  // Tested before the shorter prefix, which would match too. Cutting 7 units keeps the backslash
  // after UNC, so "\\?\UNC\server\share" becomes "\\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t text[512] = {0};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.')) text[--n] = 0;
  std::string system;
  if (n == 0 || !WideToUtf8(std::wstring_view(text, n), &system)) system = "error";
  return system + " (error " + std::to_string(code) + ")";
}

}  // namespace platform
