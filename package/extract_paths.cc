#include "package/extract_paths.h"

#include <cstdio>
#include <cstring>

namespace package {

namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Windows opens a device, not a file, for these names, whatever extension
// follows them.
bool IsReservedDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    std::string_view stem = base.substr(0, 3);
    return EqualsIgnoringCase(stem, "COM") || EqualsIgnoringCase(stem, "LPT");
  }
  return false;
}

// Bytes a Windows file name cannot hold. ':' is left to its own test, which
// tells a drive letter or a stream apart.
bool IsForbiddenNameByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || std::strchr("<>\"/\\|?*", c) != nullptr;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsDriveLetterStart(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

std::string ByteText(char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(c));
  return text;
}

}  // namespace

std::string NameComponentFault(std::string_view component) {
  if (component.empty()) return "an empty name";
  if (component == "." || component == "..") return "the name " + Quoted(component);
  for (char c : component) {
    if (c == ':') return "a ':' (a drive or a stream)";
    if (IsForbiddenNameByte(c)) return "the byte " + ByteText(c) + ", which a file name cannot hold";
  }
  char last = component.back();
  if (last == '.' || last == ' ')
    return std::string("a name ending in ") + (last == '.' ? "a dot" : "a space");
  if (IsReservedDeviceName(component)) return "the device name " + Quoted(component);
  return "";
}

bool CheckExtractPath(std::string_view folderLine, std::string_view name, ExtractPath* path,
                      std::string* fault) {
  path->folders.clear();
  path->name.clear();
  for (std::string_view line : {folderLine, name}) {
    if (IsDriveLetterStart(line)) {
      *fault = Quoted(line) + " begins with a drive letter";
      return false;
    }
    if (!line.empty() && (line[0] == '\\' || line[0] == '/')) {
      *fault = Quoted(line) + " is an absolute path";
      return false;
    }
  }
  if (folderLine != ".") {
    if (folderLine.empty() || folderLine.back() != '\\') {
      *fault = "folder line " + Quoted(folderLine) + " is neither \".\" nor ends in a backslash";
      return false;
    }
    size_t start = 0;
    while (start < folderLine.size()) {
      size_t end = folderLine.find('\\', start);
      std::string_view component = folderLine.substr(start, end - start);
      std::string why = NameComponentFault(component);
      if (!why.empty()) {
        *fault = "folder line " + Quoted(folderLine) + " holds " + why;
        path->folders.clear();
        return false;
      }
      path->folders.emplace_back(component);
      start = end + 1;
    }
  }
  std::string why = NameComponentFault(name);
  if (!why.empty()) {
    *fault = "name line " + Quoted(name) + " holds " + why;
    path->folders.clear();
    return false;
  }
  path->name = std::string(name);
  return true;
}

}  // namespace package
