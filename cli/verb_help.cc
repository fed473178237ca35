/*
 * Answers a verb whose only argument is --help with its usage, then its description.
 */
#include <cstring>

#include "cli/commands.h"

namespace cli {

bool AnswerHelp(int argc, char** argv, const VerbText& text, std::FILE* out) {
  if (argc != 1 || std::strcmp(argv[0], "--help") != 0) return false;
  std::fputs(text.usage, out);
  std::fputs(text.description, out);
  return true;
}

}  // namespace cli
