// The files of one drop on a window that accepts files (WM_DROPFILES):
// gives the drop back to the system when it goes.
#ifndef QUORVEL_FRAMEWORK_DROP_FILES_H_
#define QUORVEL_FRAMEWORK_DROP_FILES_H_

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

class CDropFiles {
 public:
  explicit CDropFiles(HDROP drop) : m_hDrop(drop) {}
  ~CDropFiles() { ::DragFinish(m_hDrop); }
  CDropFiles(const CDropFiles&) = delete;
  CDropFiles& operator=(const CDropFiles&) = delete;

  UINT GetFileCount() const { return ::DragQueryFileW(m_hDrop, 0xFFFFFFFF, nullptr, 0); }
  // The full path of file `index` as UTF-8, whole.
  std::string GetFilePathUtf8(UINT index) const;
  // Whether file `index` is a folder rather than a file.
  bool IsFolder(UINT index) const;

 private:
  std::wstring FilePath(UINT index) const;

  HDROP m_hDrop;
};

#endif  // QUORVEL_FRAMEWORK_DROP_FILES_H_
