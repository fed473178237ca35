/*
 * Declares a verb's options on a CLI11 app, writes its usage and help from those declarations, and
 * parses its arguments. Parse first runs Misuse, which finds errors in the form of the options and
 * words them itself, and only then CLI11, whose exceptions become text and an exit code. The Add
 * methods hand CLI11 references to the caller's variables, so these must outlive Parse.
 */
#include "cli/verb_parser.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/commands.h"
#include "package/display_text.h"
#include "platform/code_page.h"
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

// A number from `low` to `high`, decimal also with leading zeros: CLI11 by
// itself reads "01252" as octal and "0x4E4" as hexadecimal.
CLI::Validator NumberIn(unsigned low, unsigned high) {
  // "01252" becomes "1252" and "000" becomes "0". An empty text would also become "0", so it is
  // refused by itself. The limit of nine digits is tested before std::stoul, which then cannot
  // overflow: 999999999 fits in 32 bits.
  return CLI::Validator(
      [low, high](std::string& text) {
        const size_t digits = text.find_first_not_of('0');
        const std::string number = digits == std::string::npos ? "0" : text.substr(digits);
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || number.size() > 9 ||
            std::stoul(number) < low || std::stoul(number) > high) {
          return text + " is not a number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        // Replaces what CLI11 goes on to convert, which is why the options attach this with
        // transform and not with check.
        text = number;
        return std::string();
      },
      "");
}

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

// Flags have no type name in CLI11, so the name shown for a value, such as N or DIR, also tells
// the two kinds apart.
bool TakesValue(const CLI::Option* option) { return !option->get_type_name().empty(); }

// An option's line of --help: `description` after `names`, wrapped at word
// ends so that no line passes 79 columns, as a terminal and the manual page
// made from it show them.
std::string WrappedOption(const std::string& names, const std::string& description) {
  // `line` mirrors the last line of `text` to measure it. While it is only as long as `names`, no
  // word stands on it yet, and the next one goes there however long it is. Otherwise a space and
  // the word must fit: after 60 columns a word of 18 ends at 79 and stays, one of 19 moves down.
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

VerbParser::VerbParser(const char* verb, const std::string& description)
    : verb_(verb), description_(description), app_(description, std::string("quorvel-pack ") + verb) {
  // Options begin with "-" on every platform: "/Content/..." is a path,
  // which CLI11 by itself takes for an option on Windows.
  app_.allow_windows_style_options(false);
  app_.set_help_flag("--help", "print this help and exit");
  app_.set_version_flag("--version", kVersionLine, "print the program's version and exit");
}

// The variable keeps its value when the option is not given, so the caller sets the default
// beforehand.
void VerbParser::AddCodePage(unsigned* codePage) {
  app_.add_option("--code-page", *codePage,
                  std::string("Windows code page of the names in the package, 1 to 65535 (default: ") +
                      platform::CodePage::DefaultDescription() + ")")
      ->type_name("N")
      ->transform(NumberIn(1, 65535));
}

void VerbParser::AddNumber(const char* names, unsigned* number, unsigned low, unsigned high,
                           const std::string& description) {
  app_.add_option(names, *number, description)->type_name("N")->transform(NumberIn(low, high));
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

// Options come first and positionals last, whatever order they were declared in. The register verb
// gives "usage: quorvel-pack register [--check] [--json]".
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
    // Leaves at least two spaces before the description and lines up short names: "--json" is
    // padded from 6 to 22, and with the indent of 2 its text begins after 24 columns.
    names.resize(std::max<size_t>(names.size() + 2, 22), ' ');
    help += WrappedOption("  " + names, option->get_description());
  }
  return help;
}

// Checks only the form of the options; an empty result leaves the rest, such as numbers out of
// range and missing paths, to app_.parse.
std::string VerbParser::Misuse(const std::vector<std::string>& arguments) const {
  // Each option that takes a value takes one: a second would silently
  // replace the first.
  std::vector<const CLI::Option*> given;
  // Also records the option, so each occurrence may ask only once. Flags are not passed here, and
  // may repeat.
  auto givenBefore = [&given](const CLI::Option* option) {
    if (std::find(given.begin(), given.end(), option) != given.end()) return true;
    given.push_back(option);
    return false;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") break;
    if (argument.size() < 2 || argument[0] != '-') continue;
    // "--name=VALUE", "-xVALUE" or the name alone.
    const bool isLong = argument[1] == '-';
    // "--output=DIR" gives 8 with a value attached; without '=' find returns npos, which min turns
    // into the whole length.
    const size_t nameEnd = isLong ? std::min(argument.find('='), argument.size()) : 2;
    const std::string name = argument.substr(0, nameEnd);
    const bool valueAttached = nameEnd < argument.size();
    const CLI::Option* option = app_.get_option_no_throw(name);
    if (option == nullptr) {
      // A negative number is a value (refused as one), not an option.
      if (std::isdigit(static_cast<unsigned char>(argument[1]))) continue;
      return "unknown option " + package::DisplayText(name);
    }
    if (!TakesValue(option)) {
      if (valueAttached && isLong) return name + " takes no value";
      // "-qn": short flags together, the last of which may take a value.
      for (size_t k = 2; valueAttached && k < argument.size(); ++k) {
        const std::string next = std::string("-") + argument[k];
        const CLI::Option* flag = app_.get_option_no_throw(next);
        if (flag == nullptr) {
          return "unknown option " + package::DisplayText(next) + " in " + package::DisplayText(argument);
        }
        if (TakesValue(flag)) {
          // With text left, as in "-qn5", that text is the value. With none, as in "-qn", the next
          // argument has to be it, and the check after the loop records the option; asking
          // givenBefore here too would report its first use as a repeat.
          if (k + 1 < argument.size() && givenBefore(flag)) return next + " given more than once";
          if (k + 1 < argument.size()) break;
          option = flag;
        }
      }
      if (!TakesValue(option)) continue;
    } else if (valueAttached) {
      // "--output=" gives no value; CLI11 would take the next argument.
      if (isLong && argument.size() == nameEnd + 1)
        return "missing " + option->get_type_name() + " after " + argument;
      if (givenBefore(option)) return name + " given more than once";
      continue;
    }
    // An empty argument, a lone "-" and "-5" count as values; "-o" or "--json" does not, so a
    // forgotten value is reported instead of swallowing the next option.
    const bool nextIsValue =
        i + 1 < arguments.size() && (arguments[i + 1].size() < 2 || arguments[i + 1][0] != '-' ||
                                     std::isdigit(static_cast<unsigned char>(arguments[i + 1][1])));
    // For "-qn" `name` is "-q", while the value is missing after "-n".
    const std::string typed = option->check_name(name) ? name : ShortestName(option);
    if (!nextIsValue) return "missing " + option->get_type_name() + " after " + typed;
    if (givenBefore(option)) return typed + " given more than once";
    ++i;
  }
  return "";
}

// True once the declared variables are filled in. False means the caller is done: the help, the
// version or the error has been printed and *exitCode set.
bool VerbParser::Parse(int argc, char** argv, std::FILE* out, std::FILE* err, int* exitCode) {
  std::vector<std::string> arguments(argv, argv + argc);
  // Runs over the arguments first, so an unknown option beside --help is an error and prints no
  // help.
  std::string misuse = Misuse(arguments);
  if (misuse.empty()) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
      // CLI11 reports --help and --version by exceptions as well. The other types caught here
      // derive from CLI::ParseError, so its handler has to stay last.
      app_.parse(reversed);
      return true;
    } catch (const CLI::CallForHelp&) {
      std::fputs(Help().c_str(), out);
      *exitCode = kExitOk;
      return false;
    } catch (const CLI::CallForVersion& version) {
      std::fprintf(out, "%s\n", version.what());
      *exitCode = kExitOk;
      return false;
    } catch (const CLI::ExtrasError&) {
      misuse = "unexpected argument " + package::DisplayText(app_.remaining().front());
    } catch (const CLI::RequiredError& error) {
      misuse = error.what();
      // Names the first required argument not given; CLI11's own text stays if none is found.
      for (const CLI::Option* option : app_.get_options()) {
        if (option->get_required() && option->count() == 0) {
          misuse = "missing " + option->get_name(true);
          break;
        }
      }
    } catch (const CLI::ParseError& error) {
      misuse = error.what();
    }
  }
  std::fprintf(err, "%squorvel-pack %s: %s\n", Usage().c_str(), verb_.c_str(), misuse.c_str());
  *exitCode = kExitFailed;
  return false;
}

}  // namespace cli
