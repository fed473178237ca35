// One declaration per verb, through CLI11: the verb's options and
// arguments are declared once on a VerbParser, and its usage line, --help,
// --version and every option error come from that declaration.
#ifndef QUORVEL_CLI_VERB_PARSER_H_
#define QUORVEL_CLI_VERB_PARSER_H_

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// "quorvel-pack 1.0": what --version prints, for every verb.
extern const char kVersionLine[];

class VerbParser {
 public:
  // `description` is what --help prints below the usage line, ending in a
  // line feed.
  VerbParser(const char* verb, const std::string& description);

  CLI::App& app() { return app_; }

  // The options several verbs share.
  void AddCodePage(unsigned* codePage);  // --code-page N, 1 to 65535
  void AddJson(bool* json);              // --json
  // An option that takes a number from `low` to `high`, written "N".
  void AddNumber(const char* names, unsigned* number, unsigned low, unsigned high,
                 const std::string& description);
  // A positional argument that must not be empty.
  CLI::Option* AddPath(const char* name, std::string* path, const char* description);
  // One or more of them.
  CLI::Option* AddPaths(const char* name, std::vector<std::string>* paths, const char* description);
  // An option that names a folder, which must not be empty.
  CLI::Option* AddFolder(const char* names, std::string* folder, const char* description);

  // Parses the verb's own arguments (without the program and verb names).
  // True when the verb goes on; otherwise false with `exitCode` set and
  // the help, the version or the usage line and what is wrong printed:
  // "unknown option -v", "missing DIR after -o", "--dry-run takes no
  // value", "missing SOURCE_PATH", "unexpected argument b".
  [[nodiscard]] bool Parse(int argc, char** argv, std::FILE* out, std::FILE* err, int* exitCode);

  // "usage: quorvel-pack VERB [--code-page N] PACKAGE\n"
  std::string Usage() const;
  // The usage line, the description and one line per option.
  std::string Help() const;

 private:
  // What is wrong with the options among `arguments`, before CLI11 reads
  // them: an option it does not have, a value missing or one given to a
  // flag. Empty when nothing is.
  std::string Misuse(const std::vector<std::string>& arguments) const;

  std::string verb_;
  std::string description_;
  CLI::App app_;
};

}  // namespace cli

#endif  // QUORVEL_CLI_VERB_PARSER_H_
