// Text as a message shows it: a name, a path or a line of a file the user
// wrote, whatever its bytes, as something a terminal, a log and a JSON
// document all take as plain text.
#ifndef QUORVEL_PACKAGE_DISPLAY_TEXT_H_
#define QUORVEL_PACKAGE_DISPLAY_TEXT_H_

#include <string>
#include <string_view>

namespace package {

// `text` as a message can show it: control bytes, DEL and bytes that are not
// part of valid UTF-8 become \xNN, so that no name can move the cursor,
// recolour a terminal or fake a line of output. A backslash that is part of
// a name (anywhere but on Windows, where it separates names) becomes \\, so
// that a name written "\x01" cannot pass for the byte 0x01.
std::string DisplayText(std::string_view text);

// A text of the package (a record's path, a folder line) as DisplayText
// shows it, its backslashes kept: there they separate names on every
// platform.
std::string DisplayPackageText(std::string_view text);

// A line of a text file the user wrote (a pattern of an ignore file) as
// DisplayText shows it, its backslashes as written: there they are the
// line's own, the same on every platform.
std::string DisplayFileLine(std::string_view line);

// A shown path (DisplayText) of an entry below `folder` (a full folder
// path, as planned, ending with the separator) with the folder taken off
// its front: messages about one item name its entries from the item folder,
// since whole paths would fill them with one prefix. Unchanged when it lies
// elsewhere.
std::string InFolder(const std::string& shownPath, const std::string& folder);

}  // namespace package

#endif  // QUORVEL_PACKAGE_DISPLAY_TEXT_H_
