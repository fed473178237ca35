// What a build tells of the entries it does not pack, beside the list of
// those it leaves out, which every build keeps: the ones the ignore file
// keeps out, and for a dry run also those it passes over, with the work
// files it would ship.
#ifndef QUORVEL_PACKAGE_OMISSIONS_H_
#define QUORVEL_PACKAGE_OMISSIONS_H_

#include <cstddef>
#include <string>

namespace package {

// Paths are full paths, UTF-8, escaped for a message (DisplayText); a
// folder's ends with the separator.

struct IgnoredEntry {
  std::string path;
  std::string rule;  // the ignore file's line, as written
  size_t line = 0;
};

// An entry not packed: left out (a build names it, exit status 1) or
// passed over (a build says nothing of it).
struct Omission {
  std::string path;
  std::string reason;
  bool passedOver = false;
};

struct WorkFileHint {
  std::string path;
  std::string pattern;  // the ignore file's line that would keep it out
  std::string what;
};

}  // namespace package

#endif  // QUORVEL_PACKAGE_OMISSIONS_H_
