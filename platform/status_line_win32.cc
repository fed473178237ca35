/*
 * Redraws one console row in place: Show blanks the row the cursor is on and writes the cut text
 * from its start, and Clear blanks it again. Both do nothing unless the constructor found a
 * console.
 */
#include <io.h>
#include <windows.h>

#include "platform/status_line.h"
#include "platform/wide_text.h"

namespace platform {

namespace {

HANDLE ConsoleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

// Blanks the cursor's row from `column` on, and puts the cursor at `column`.
void BlankRowFrom(HANDLE console, const CONSOLE_SCREEN_BUFFER_INFO& info, SHORT column) {
  COORD from = {column, info.dwCursorPosition.Y};
  DWORD written = 0;
  if (info.dwSize.X > column) {
    FillConsoleOutputCharacterW(console, L' ', static_cast<DWORD>(info.dwSize.X - column), from, &written);
  }
  SetConsoleCursorPosition(console, from);
}

}  // namespace

StatusLine::StatusLine(std::FILE* stream) : stream_(stream) {
  DWORD mode = 0;
  HANDLE console = ConsoleOf(stream);
  // GetConsoleMode fails on a file or a pipe, which tells redirected output from a console.
  available_ = console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) != 0;
}

void StatusLine::Show(const std::string& text) {
  if (!available_) return;
  HANDLE console = ConsoleOf(stream_);
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Buffered output must reach the console before the cursor's row is read, or it would land on
  // the status text later.
  std::fflush(stream_);
  if (!GetConsoleScreenBufferInfo(console, &info)) return;
  std::wstring wide;
  // A full row could move the cursor to the next one, so a width of 80 leaves 79 characters.
  if (!Utf8ToWide(FitToColumns(text, static_cast<size_t>(info.dwSize.X > 1 ? info.dwSize.X - 1 : 1)), &wide))
    return;
  BlankRowFrom(console, info, 0);
  DWORD written = 0;
  WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  shown_ = true;
}

void StatusLine::Clear() {
  if (!available_ || !shown_) return;
  HANDLE console = ConsoleOf(stream_);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(console, &info)) BlankRowFrom(console, info, 0);
  shown_ = false;
}

}  // namespace platform
