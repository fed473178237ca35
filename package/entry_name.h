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
// without blanks and an extension after it. Said of the name itself, as
// "its name ends in a dot" reads: "ends in a dot", "is the device name ...".
std::string NameFault(std::string_view name);

// Whether `c` is a byte that no name NameFault passes may hold.
bool IsForbiddenNameByte(unsigned char c);

// The first control byte (below 0x20) of `text`, or -1. A line feed in a
// name that reaches a header line would end it early and let the rest of
// the name pose as records.
int FirstControlByte(std::string_view text);

// Whether a package's file name, a plain name in the output folder on every
// platform the package may travel to, may hold `c`: no byte that
// IsForbiddenNameByte names, nor DEL, which a Windows name may hold but is
// a control character.
bool IsPackageFileNameByte(unsigned char c);

// Why `text`, a record's name or folder line read from a package, leads
// away from the item folder as a whole: "begins with a drive letter" or "is
// an absolute path"; "" when it does not. NameFault refuses such a text too,
// for its ':' or its separator; this says what the text tries to do.
std::string RootedPathFault(std::string_view text);

// A byte as the messages name it: "0x0A".
std::string ByteText(unsigned char c);

// Why a name's bytes in the package's code page cannot stand in a record,
// or "" when they can: in a double-byte code page (932, 936, 949, 950) the
// second byte of a character may be 0x5C, which a reader of a folder line
// takes for a backslash.
std::string PackageBytesFault(std::string_view bytes);

}  // namespace package

#endif  // QUORVEL_PACKAGE_ENTRY_NAME_H_
