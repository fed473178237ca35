/*
 * Copies text out one UTF-8 sequence at a time and writes the bytes that cannot be shown as \xNN.
 * The three Display functions share that loop and differ only in whether a backslash is doubled.
 * InFolder works on text already escaped this way, so it escapes the folder too before comparing.
 */
#include "package/display_text.h"

#include <cstdio>

#include "base/utf8.h"
#include "platform/file_paths.h"

namespace package {

namespace {

std::string Shown(std::string_view text, bool escapeBackslash) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    size_t length = base::Utf8SequenceLength(text);
    unsigned char c = static_cast<unsigned char>(text[0]);
    // C1 controls (U+0080 to U+009F) act on some terminals as their escape
    // sequences do.
    bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (length == 0 || c < 0x20 || c == 0x7F || c1) {
      // A broken sequence gives up one byte per pass, so a trailing E2 82 takes two passes; a C1
      // control takes both its bytes in one.
      length = c1 ? 2 : 1;
      for (size_t i = 0; i < length; ++i) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
        shown += escaped;
      }
    } else if (c == '\\' && escapeBackslash) {
      shown += "\\\\";
    } else {
      shown.append(text.data(), length);
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace

std::string DisplayText(std::string_view text) { return Shown(text, !platform::IsPathSeparator('\\')); }

std::string DisplayPackageText(std::string_view text) { return Shown(text, false); }

std::string DisplayFileLine(std::string_view line) { return Shown(line, false); }

std::string InFolder(const std::string& shownPath, const std::string& folder) {
  const std::string prefix = DisplayText(folder);
  // A path equal to the prefix is returned whole, not as an empty string.
  const bool inside =
      !prefix.empty() && shownPath.size() > prefix.size() && shownPath.compare(0, prefix.size(), prefix) == 0;
  return inside ? shownPath.substr(prefix.size()) : shownPath;
}

}  // namespace package
