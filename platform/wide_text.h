// UTF-8, the program's own text, and UTF-16, the text of the Win32 wide-
// character functions. Only the Windows implementation files include this.
#ifndef QUORVEL_PLATFORM_WIDE_TEXT_H_
#define QUORVEL_PLATFORM_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace platform {

// `bytes` in the Windows code page `page`; false on a byte sequence the
// page does not have.
bool CodePageToWide(unsigned page, std::string_view bytes, std::wstring* wide);
// False when `text` is not valid UTF-8.
bool Utf8ToWide(std::string_view text, std::wstring* wide);
// False when `wide` holds a lone surrogate.
bool WideToUtf8(std::wstring_view wide, std::string* text);

// Like WideToUtf8, but a lone surrogate, which NTFS names and edit boxes
// may hold, becomes its own three bytes: no valid UTF-8, so the text is
// refused where it must convert instead of being changed here.
std::string WideToUtf8Keeping(std::wstring_view wide);

// `path` made full by the system (GetFullPathNameW, at any length); empty
// when it cannot.
std::wstring FullPathOf(const std::wstring& path);

// `path` as the wide API takes it at any length. From MAX_PATH - 12 units
// on (where CreateDirectoryW stops) it is made full and given the prefix
// "\\?\", which lifts the limit of MAX_PATH on every Windows, with or
// without the long-path setting; a shorter path, or one that already has
// a prefix, is returned as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);

// `path` without the prefix "\\?\" (or "\\?\UNC\" for "\\server"). Windows
// gives it to every path GetFinalPathNameByHandleW returns, wine only to
// the long ones (seen): without it, final paths of any length compare alike.
std::wstring WithoutExtendedLengthPrefix(const std::wstring& path);

// "<system text> (error 5)": what the system says of an error code, in
// words; messages say what happened to which file, never which call failed.
std::string SystemErrorText(unsigned long code);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_WIDE_TEXT_H_
