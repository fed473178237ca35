// Strings from the program's own string table.
#ifndef QUORVEL_FRAMEWORK_STRING_RESOURCE_H_
#define QUORVEL_FRAMEWORK_STRING_RESOURCE_H_

#include <windows.h>

#include <string>

// The string `id` in the ANSI code page; empty when the table lacks it.
std::string LoadResourceString(UINT id);

#endif  // QUORVEL_FRAMEWORK_STRING_RESOURCE_H_
