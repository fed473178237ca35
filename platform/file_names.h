// Whether two names lead to one entry of a folder, as the platform's file
// systems compare them: byte for byte on Linux, without regard to letter
// case on Windows. One implementation per platform.
#ifndef QUORVEL_PLATFORM_FILE_NAMES_H_
#define QUORVEL_PLATFORM_FILE_NAMES_H_

#include <string>
#include <string_view>

namespace platform {

// `a` and `b` are UTF-8 names of one component.
bool SameFileName(std::string_view a, std::string_view b);

// `path` (UTF-8) made absolute and with its "." and ".." components, doubled
// separators and (on Windows) the dots a name may not end in resolved, as
// the platform resolves a path it opens: by the system's full path on
// Windows, by the text alone against the working directory elsewhere (a
// link is not followed first). False with `error` when it cannot be done.
bool ResolveDotComponents(const std::string& path, std::string* resolved, std::string* error);

// Whether an entry is there, for a path that names one.
enum class Presence { kThere, kMissing, kUnknown };

// `path` (as ResolveDotComponents gives it) with its last `count` components
// named as the file system stores them: on Windows the long name in its own
// letter case, for a short (8.3) name or one typed in other letters; the one
// spelling a name has elsewhere. A component that cannot be looked up keeps
// the name it has. `last` tells whether the entry the whole path names is
// there: kMissing when it or a folder above it is not, kUnknown when the
// system cannot say (a folder that cannot be searched) or the path ends in a
// separator.
std::string StoredSpelling(const std::string& path, size_t count, Presence* last);
constexpr size_t kEveryComponent = static_cast<size_t>(-1);

}  // namespace platform

#endif  // QUORVEL_PLATFORM_FILE_NAMES_H_
