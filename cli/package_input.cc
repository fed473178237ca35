#include "cli/package_input.h"

#include <cstring>

#include "package/entry_name.h"

namespace cli {

namespace {

// A code page number: decimal digits, not zero.
bool ParseCodePage(const char* text, unsigned* number) {
  unsigned long value = 0;
  if (*text == '\0' || *text == '0') return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9' || value > 65535) return false;
    value = value * 10 + static_cast<unsigned long>(*text - '0');
  }
  if (value > 65535) return false;
  *number = static_cast<unsigned>(value);
  return true;
}

}  // namespace

bool ParsePackageArguments(int argc, char** argv, bool takesForce, size_t minPositional, size_t maxPositional,
                           PackageArguments* arguments) {
  for (int i = 0; i < argc; ++i) {
    if (takesForce && std::strcmp(argv[i], "--force") == 0) {
      arguments->force = true;
    } else if (std::strcmp(argv[i], "--code-page") == 0) {
      if (i + 1 == argc || !ParseCodePage(argv[++i], &arguments->codePage)) return false;
    } else if (argv[i][0] == '\0' || argv[i][0] == '-') {
      return false;
    } else {
      arguments->positional.push_back(argv[i]);
    }
  }
  return arguments->positional.size() >= minPositional && arguments->positional.size() <= maxPositional;
}

bool StartSinglePackageVerb(int argc, char** argv, const VerbText& text, std::FILE* out, std::FILE* err,
                            PackageInput* input, int* exitCode) {
  if (AnswerHelp(argc, argv, text, out)) {
    *exitCode = kExitOk;
    return false;
  }
  *exitCode = kExitFailed;
  PackageArguments arguments;
  if (!ParsePackageArguments(argc, argv, false, 1, 1, &arguments)) {
    std::fputs(text.usage, err);
    return false;
  }
  input->path = arguments.positional[0];
  unsigned number = arguments.codePage != 0 ? arguments.codePage : platform::CodePage::DefaultNumber();
  std::string error;
  if (!input->codePage.Open(number, &error)) {
    std::fprintf(err, "quorvel-pack: code page %u: %s\n", number, error.c_str());
    return false;
  }
  if (!input->source.Open(input->path, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return false;
  }
  input->reader = std::make_unique<package::PackageReader>(&input->source, &input->codePage);
  return true;
}

void PrintFault(const PackageInput& input, std::FILE* err) {
  const package::ReadFault& fault = input.reader->fault();
  std::fprintf(err, "quorvel-pack: %s: fault at byte %llu: %s\n", package::DisplayText(input.path).c_str(),
               static_cast<unsigned long long>(fault.offset), fault.message.c_str());
}

}  // namespace cli
