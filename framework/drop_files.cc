/*
 * Reads a dropped path from the shell as UTF-16, the form from which both the UTF-8 result and the
 * folder test start.
 */
#include "framework/drop_files.h"

#include "platform/wide_text.h"

std::wstring CDropFiles::FilePath(UINT index) const {
  const UINT length = ::DragQueryFileW(m_hDrop, index, nullptr, 0);
  if (length == 0) return std::wstring();
  // DragQueryFileW counts without the terminator it writes: a 10-unit path needs 11, then shrinks
  // to 10.
  std::wstring path(length + 1, L'\0');
  path.resize(::DragQueryFileW(m_hDrop, index, &path[0], length + 1));
  return path;
}

std::string CDropFiles::GetFilePathUtf8(UINT index) const {
  return platform::WideToUtf8Keeping(FilePath(index));
}

bool CDropFiles::IsFolder(UINT index) const {
  const std::wstring path = FilePath(index);
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(platform::ExtendedLengthPath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so alone the directory test would pass.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
