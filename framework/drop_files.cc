#include "framework/drop_files.h"

#include "platform/wide_text.h"

std::wstring CDropFiles::FilePath(UINT index) const {
  const UINT length = ::DragQueryFileW(m_hDrop, index, nullptr, 0);
  if (length == 0) return std::wstring();
  std::wstring path(length + 1, L'\0');
  path.resize(::DragQueryFileW(m_hDrop, index, &path[0], length + 1));
  return path;
}

std::string CDropFiles::GetFilePathUtf8(UINT index, int maxUnits) const {
  std::wstring path = FilePath(index);
  if (maxUnits >= 0 && path.size() > static_cast<size_t>(maxUnits)) {
    size_t cut = static_cast<size_t>(maxUnits);
    if (cut > 0 && path[cut - 1] >= 0xD800 && path[cut - 1] < 0xDC00) --cut;  // half of a pair
    path.resize(cut);
  }
  return platform::WideToUtf8Keeping(path);
}

bool CDropFiles::IsFolder(UINT index) const {
  const std::wstring path = FilePath(index);
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(platform::ExtendedLengthPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
