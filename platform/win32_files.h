// Small rules the Win32 file implementations share (folder listing, source
// and temporary files, file identity, extraction). Only they include this.
#ifndef QUORVEL_PLATFORM_WIN32_FILES_H_
#define QUORVEL_PLATFORM_WIN32_FILES_H_

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_identity.h"

namespace platform {

// Others may read, write, rename and delete the file meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `path` as UTF-16; false with `error` when it is not valid UTF-8.
bool ToWide(const std::string& path, std::wstring* wide, std::string* error);

uint64_t Join64(DWORD high, DWORD low);

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info);

// The handle of the file behind a C stream; INVALID_HANDLE_VALUE when none.
HANDLE StreamHandle(std::FILE* stream);

// Where an open handle really lies, links resolved, without a trailing
// separator or the prefix "\\?\"; empty when unknown, with GetLastError
// saying why.
std::wstring FinalPath(HANDLE handle);

// Opens `path` (a file or a folder, links followed) only to ask about it.
HANDLE OpenForInformation(const std::wstring& path);

// Where the folder that holds `path` really lies (links resolved), and the
// entry's name in it; false when the system cannot say.
bool LocateEntry(const std::wstring& path, std::wstring* folder, std::wstring* folderFinal,
                 std::wstring* name);

// Marks the file of `handle`, opened with DELETE access, for deletion when
// its last handle closes: never by name, which may lead elsewhere by then.
bool DeleteByHandle(HANDLE handle);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_WIN32_FILES_H_
