// The Windows code page that names inside a package are written in, and the
// exact conversion between it and the program's own text, UTF-8. One
// implementation per platform (code_page_posix.cc with iconv,
// code_page_win32.cc with the Win32 conversion functions); what both share
// is in code_page.cc.
#ifndef QUORVEL_PLATFORM_CODE_PAGE_H_
#define QUORVEL_PLATFORM_CODE_PAGE_H_

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The characters 0x01 to 0x7F in order, which every code page a package
// can use writes as these very bytes.
std::string AsciiCharacters();
// The refusal of Open for a code page that writes AsciiCharacters() as
// other bytes.
std::string NotAsciiRefusal(unsigned number);

class CodePage {
 public:
  CodePage();
  ~CodePage();
  CodePage(CodePage&&) noexcept;
  CodePage& operator=(CodePage&&) noexcept;

  // The code page a package gets unless one is asked for: Windows-1252 on
  // Linux, the system's ANSI code page on Windows.
  static unsigned DefaultNumber();
  // DefaultNumber in words, as --help states it: "1252", "the system's
  // ANSI code page".
  static const char* DefaultDescription();

  // Prepares the conversions for Windows code page `number` (1252, 1250,
  // 932, ...). False with `error` when the platform has no such code page,
  // or when the code page does not write ASCII as ASCII (the EBCDIC ones,
  // 500, 875, 1026, ...): a package's lines, digits and separators are
  // ASCII, so only a code page that keeps it can hold the package's names.
  // Both platforms refuse the same numbers.
  bool Open(unsigned number, std::string* error);
  // Open(number), or Open(DefaultNumber()) when `number` is 0, as every
  // --code-page option reads it.
  bool OpenOrDefault(unsigned number, std::string* error) {
    return Open(number != 0 ? number : DefaultNumber(), error);
  }
  unsigned number() const { return number_; }

  // `text` (UTF-8) in the code page. False when any character has no exact
  // counterpart there (no best-fit letter, no default character) or `text`
  // is not valid UTF-8: such a name cannot travel in a package.
  bool FromUtf8(std::string_view text, std::string* bytes) const;
  // The code page's `bytes` as UTF-8; false when a byte sequence has no
  // character in the code page.
  bool ToUtf8(std::string_view bytes, std::string* text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  unsigned number_ = 0;
};

}  // namespace platform

#endif  // QUORVEL_PLATFORM_CODE_PAGE_H_
