#include "cli/verb_parser.h"

#include <vector>

#include "cli/commands.h"
#include "quorvel_version.h"

namespace cli {

const char kVersionLine[] = "quorvel-pack " QUORVEL_VERSION;

namespace {

// An empty argument names no file.
const CLI::Validator kNotEmpty(
    [](std::string& text) {
      return text.empty() ? std::string("an empty argument names nothing") : std::string();
    },
    "");

// A code page is a decimal number, also with leading zeros: CLI11 by
// itself reads "01252" as octal and "0x4E4" as hexadecimal.
const CLI::Validator kDecimal(
    [](std::string& text) {
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return "Value " + text + " is not a decimal number";
      text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
      return std::string();
    },
    "");

bool IsOwnFlag(const CLI::Option* option) {
  const std::vector<std::string>& names = option->get_lnames();
  return !names.empty() && (names[0] == "help" || names[0] == "version");
}

// "-o DIR" of an option declared "-o,--output": the first name it has.
std::string ShortestName(const CLI::Option* option) {
  if (!option->get_snames().empty()) return "-" + option->get_snames()[0];
  return "--" + option->get_lnames()[0];
}

std::string AllNames(const CLI::Option* option) {
  std::string names;
  for (const std::string& name : option->get_snames()) names += (names.empty() ? "-" : ", -") + name;
  for (const std::string& name : option->get_lnames()) names += (names.empty() ? "--" : ", --") + name;
  return names;
}

bool TakesValue(const CLI::Option* option) { return !option->get_type_name().empty(); }

// An option's line of --help: `description` after `names`, wrapped at word
// ends so that no line passes 79 columns, as a terminal and the manual page
// made from it show them.
std::string WrappedOption(const std::string& names, const std::string& description) {
  constexpr size_t kWidth = 79;
  std::string text = names, line = names;
  size_t start = 0;
  while (start < description.size()) {
    size_t end = description.find(' ', start);
    if (end == std::string::npos) end = description.size();
    const std::string word = description.substr(start, end - start);
    if (line.size() > names.size() && line.size() + 1 + word.size() > kWidth) {
      text += "\n" + std::string(names.size(), ' ');
      line.assign(names.size(), ' ');
    } else if (line.size() > names.size()) {
      text += ' ';
      line += ' ';
    }
    text += word;
    line += word;
    start = end + 1;
  }
  return text + "\n";
}

}  // namespace

VerbParser::VerbParser(const char* verb, const char* description)
    : verb_(verb), description_(description), app_(description, std::string("quorvel-pack ") + verb) {
  // Options begin with "-" on every platform: "/Content/..." is a path,
  // which CLI11 by itself takes for an option on Windows.
  app_.allow_windows_style_options(false);
  app_.set_help_flag("--help", "print this help and exit");
  app_.set_version_flag("--version", kVersionLine, "print the program's version and exit");
}

void VerbParser::AddCodePage(unsigned* codePage) {
  app_.add_option("--code-page", *codePage, "Windows code page of the names in the package, 1 to 65535")
      ->type_name("N")
      ->transform(kDecimal)
      ->check(CLI::Range(1u, 65535u).description(""));
}

void VerbParser::AddJson(bool* json) {
  app_.add_flag("--json", *json, "one JSON document on standard output instead of text");
}

CLI::Option* VerbParser::AddPath(const char* name, std::string* path, const char* description) {
  return app_.add_option(name, *path, description)->check(kNotEmpty);
}

CLI::Option* VerbParser::AddPaths(const char* name, std::vector<std::string>* paths,
                                  const char* description) {
  return app_.add_option(name, *paths, description)->check(kNotEmpty);
}

CLI::Option* VerbParser::AddFolder(const char* names, std::string* folder, const char* description) {
  return app_.add_option(names, *folder, description)->type_name("DIR")->check(kNotEmpty);
}

std::string VerbParser::Usage() const {
  std::string usage = "usage: quorvel-pack " + verb_;
  for (const CLI::Option* option : app_.get_options()) {
    if (option->get_positional() || IsOwnFlag(option)) continue;
    usage += " [" + ShortestName(option);
    if (TakesValue(option)) usage += " " + option->get_type_name();
    usage += "]";
  }
  for (const CLI::Option* option : app_.get_options()) {
    if (!option->get_positional()) continue;
    std::string name = option->get_name(true);
    if (option->get_items_expected_max() > 1) name += "...";
    usage += " " + (option->get_required() ? name : "[" + name + "]");
  }
  return usage + "\n";
}

std::string VerbParser::Help() const {
  std::string help = Usage() + description_ + "Options:\n";
  for (const CLI::Option* option : app_.get_options()) {
    if (option->get_positional()) continue;
    std::string names = AllNames(option);
    if (TakesValue(option)) names += " " + option->get_type_name();
    names.resize(std::max<size_t>(names.size() + 2, 22), ' ');
    help += WrappedOption("  " + names, option->get_description());
  }
  return help;
}

bool VerbParser::Parse(int argc, char** argv, std::FILE* out, std::FILE* err, int* exitCode) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> arguments(argv, argv + argc);
  std::reverse(arguments.begin(), arguments.end());
  try {
    app_.parse(arguments);
    return true;
  } catch (const CLI::CallForHelp&) {
    std::fputs(Help().c_str(), out);
    *exitCode = kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::fprintf(out, "%s\n", version.what());
    *exitCode = kExitOk;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "%squorvel-pack %s: %s\n", Usage().c_str(), verb_.c_str(), error.what());
    *exitCode = kExitFailed;
  }
  return false;
}

}  // namespace cli
