#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/status_line.h"

namespace platform {

namespace {

size_t TerminalColumns(int fd) {
  struct winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace

StatusLine::StatusLine(std::FILE* stream) : stream_(stream), available_(isatty(fileno(stream)) == 1) {}

void StatusLine::Show(const std::string& text) {
  if (!available_) return;
  // One column short of the width: a full line would wrap on some terminals.
  std::string line = "\r" + FitToColumns(text, TerminalColumns(fileno(stream_)) - 1) + "\x1b[K";
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fflush(stream_);
  shown_ = true;
}

void StatusLine::Clear() {
  if (!available_ || !shown_) return;
  std::fputs("\r\x1b[K", stream_);
  std::fflush(stream_);
  shown_ = false;
}

}  // namespace platform
