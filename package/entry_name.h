// The one rule for the file and folder names a package may carry. The build
// leaves out every entry whose name fails it and extract refuses every
// record that holds such a name, so whatever a build writes extracts again
// on Windows and on Linux.
#ifndef QUORVEL_PACKAGE_ENTRY_NAME_H_
#define QUORVEL_PACKAGE_ENTRY_NAME_H_

#include <string>
#include <string_view>

namespace package {

// Why `name` (one component, UTF-8) cannot be a file or folder name in a
// package, or "" when it can: empty, "." or "..", a byte a Windows file name
// cannot hold (control bytes, < > : " / \ | ? *), a trailing dot or space,
// or a name that Windows opens as a device (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9 and COM/LPT with a superscript digit, CONIN$, CONOUT$), with or
// without blanks and an extension after it.
std::string NameFault(std::string_view name);

// `text` as a message can show it: control bytes, DEL and bytes that are not
// part of valid UTF-8 become \xNN, so that no name can move the cursor,
// recolour a terminal or fake a line of output.
std::string DisplayText(std::string_view text);

}  // namespace package

#endif  // QUORVEL_PACKAGE_ENTRY_NAME_H_
