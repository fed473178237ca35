// A paint context: BeginPaint on construction, EndPaint on destruction.
#ifndef QUORVEL_FRAMEWORK_PAINT_DC_H_
#define QUORVEL_FRAMEWORK_PAINT_DC_H_

#include <windows.h>

class CWnd;

class CPaintDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }

  HDC m_hDC = nullptr;
  PAINTSTRUCT m_ps{};

 private:
  HWND m_hWnd;
};

#endif  // QUORVEL_FRAMEWORK_PAINT_DC_H_
