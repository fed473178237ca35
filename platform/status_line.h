// One line of a terminal that a long run redraws in place to show how far
// it has come. One implementation per platform: on Linux a terminal is a
// tty and the line is redrawn with a carriage return and an erase to its
// end; on Windows it is a console, redrawn through the console API.
#ifndef QUORVEL_PLATFORM_STATUS_LINE_H_
#define QUORVEL_PLATFORM_STATUS_LINE_H_

#include <cstdio>
#include <string>

namespace platform {

class StatusLine {
 public:
  explicit StatusLine(std::FILE* stream);

  // True when the stream is a terminal (a console on Windows); otherwise
  // Show and Clear do nothing.
  bool available() const { return available_; }
  // Replaces the line's text (UTF-8, one line), cut to the terminal's width
  // so that it never wraps.
  void Show(const std::string& text);
  // Empties the line and leaves the cursor at its start, for other output.
  void Clear();

 private:
  std::FILE* stream_;
  bool available_ = false;
  bool shown_ = false;
};

// At most `columns` characters of UTF-8 `text`, never cutting a character.
std::string FitToColumns(const std::string& text, size_t columns);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_STATUS_LINE_H_
