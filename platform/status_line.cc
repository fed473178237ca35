/*
 * Steps over whole UTF-8 characters, counting each as one column, until the text or the columns
 * run out.
 */
#include "platform/status_line.h"

#include "base/utf8.h"

namespace platform {

std::string FitToColumns(const std::string& text, size_t columns) {
  size_t at = 0;
  for (size_t count = 0; at < text.size() && count < columns; ++count)
    at += base::Utf8CharacterLength(std::string_view(text).substr(at));
  return text.substr(0, at);
}

}  // namespace platform
