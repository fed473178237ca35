// The source paths that build's arguments stand for: a path as given, or
// @LISTFILE for the paths listed in LISTFILE.
#ifndef QUORVEL_CLI_SOURCE_LIST_H_
#define QUORVEL_CLI_SOURCE_LIST_H_

#include <string>
#include <vector>

namespace cli {

// The lines of a list file's text that name source paths, in order: one a
// line, LF or CRLF; blank lines and lines whose first character other than
// a blank is # are skipped, and a leading byte order mark is no part of the
// first path. Every other line is taken whole, blanks included.
std::vector<std::string> SourcePathsIn(const std::string& text);

// Appends the paths of each argument to `sources`. False with `error`
// naming the list file that cannot be read, or saying that the list files
// name no path at all.
bool ExpandSourceArguments(const std::vector<std::string>& arguments, std::vector<std::string>* sources,
                           std::string* error);

}  // namespace cli

#endif  // QUORVEL_CLI_SOURCE_LIST_H_
