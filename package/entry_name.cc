#include "package/entry_name.h"

#include <cstdio>
#include <cstring>

#include "base/device_name.h"
#include "package/display_text.h"

namespace package {

namespace {

std::string Quoted(std::string_view text) { return "\"" + DisplayText(text) + "\""; }

// "C:", "C:\\..." or "C:/...": a drive. "a:b" is no drive but a name with a
// colon, which the name rule refuses as such.
bool IsDriveLetterStart(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         (text.size() == 2 || text[2] == '\\' || text[2] == '/');
}

}  // namespace

bool IsForbiddenNameByte(unsigned char c) { return c < 0x20 || std::strchr("<>:\"/\\|?*", c) != nullptr; }

int FirstControlByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return static_cast<unsigned char>(c);
  }
  return -1;
}

bool IsPackageFileNameByte(unsigned char c) { return !IsForbiddenNameByte(c) && c != 0x7F; }

std::string ByteText(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

std::string RootedPathFault(std::string_view text) {
  if (IsDriveLetterStart(text)) return "begins with a drive letter";
  if (!text.empty() && (text[0] == '\\' || text[0] == '/')) return "is an absolute path";
  return "";
}

std::string NameFault(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is " + Quoted(name);
  for (char c : name) {
    if (c == ':') return "holds a ':' (a drive or a stream)";
    if (IsForbiddenNameByte(static_cast<unsigned char>(c))) {
      return "holds the byte " + ByteText(static_cast<unsigned char>(c)) + ", which a file name cannot hold";
    }
  }
  char last = name.back();
  if (last == '.' || last == ' ') return std::string("ends in ") + (last == '.' ? "a dot" : "a space");
  if (base::IsDeviceName(name)) return "is the device name " + Quoted(name);
  return "";
}

std::string PackageBytesFault(std::string_view bytes) {
  if (bytes.find('\\') != std::string_view::npos) return "a byte 0x5C, which reads as a backslash";
  return "";
}

}  // namespace package
