// The few file-system operations the packer needs, one header a job, each
// with one implementation per platform. Of the core and the command line,
// nothing outside this folder includes windows.h or POSIX headers; the
// dialog's framework, the dialogs and their end-to-end tests are Win32
// programs and include windows.h themselves. This header only gathers the
// file-system headers for the callers that use several:
//
//   file_paths.h       the separator, path length limits, absolute paths
//   file_identity.h    what a file is, whatever name reached it
//   folder_listing.h   a folder's entries and what each is
//   source_file.h      one file read into a package
//   stream_position.h  where a package being written stands; cutting it back
//   temporary_file.h   a package under a temporary name; abandoned ones removed
//   this_process.h     the process id, the file size signal
#ifndef QUORVEL_PLATFORM_FILE_SYSTEM_H_
#define QUORVEL_PLATFORM_FILE_SYSTEM_H_

#include "platform/file_identity.h"
#include "platform/file_paths.h"
#include "platform/folder_listing.h"
#include "platform/source_file.h"
#include "platform/stream_position.h"
#include "platform/temporary_file.h"
#include "platform/this_process.h"

#endif  // QUORVEL_PLATFORM_FILE_SYSTEM_H_
