// Code pages through MultiByteToWideChar and WideCharToMultiByte. A name
// converts only when no best-fit letter and no default character was used,
// and converting it back gives the same text.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/wide_text.h"

namespace platform {

// Empty because the Win32 calls take the page number itself; a non-null impl_ only marks that Open
// has succeeded.
struct CodePage::Impl {};

CodePage::CodePage() = default;
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

unsigned CodePage::DefaultNumber() { return GetACP(); }
const char* CodePage::DefaultDescription() { return "the system's ANSI code page"; }

namespace {

bool WideToPage(unsigned page, const std::wstring& wide, std::string* bytes) {
  bytes->clear();
  // WideCharToMultiByte treats a length of 0 as an error, yet empty text has a valid, empty
  // result.
  if (wide.empty()) return true;
  BOOL usedDefault = FALSE;
  // The first call only measures, but already reports a default character: Ł under 1252 stops
  // here, while é measures 1 byte and goes on.
  int n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                              0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  bytes->resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                          &(*bytes)[0], n, nullptr, &usedDefault);
  return n == static_cast<int>(bytes->size()) && !usedDefault;
}

}  // namespace

bool CodePage::Open(unsigned number, std::string* error) {
  CPINFO info;
  // WideCharToMultiByte fails for UTF-8 and UTF-7 when given a used-default pointer, which
  // WideToPage always passes.
  if (number == CP_UTF8 || number == CP_UTF7 || !IsValidCodePage(number) || !GetCPInfo(number, &info)) {
    *error = "code page " + std::to_string(number) + " is not known here";
    return false;
  }
  const std::string ascii = AsciiCharacters();
  std::string bytes;
  if (!WideToPage(number, std::wstring(ascii.begin(), ascii.end()), &bytes) || bytes != ascii) {
    *error = NotAsciiRefusal(number);
    return false;
  }
  // Set only after every check, so a failed Open leaves an earlier page in use.
  impl_ = std::make_unique<Impl>();
  number_ = number;
  return true;
}

bool CodePage::FromUtf8(std::string_view text, std::string* bytes) const {
  std::wstring wide, back;
  if (!impl_ || !Utf8ToWide(text, &wide) || !WideToPage(number_, wide, bytes)) return false;
  return CodePageToWide(number_, *bytes, &back) && back == wide;
}

bool CodePage::ToUtf8(std::string_view bytes, std::string* text) const {
  std::wstring wide;
  std::string back;
  // Some pages, such as 932, have several byte sequences for one character; only the one
  // WideToPage produces passes, so the bytes can be rebuilt from the text.
  if (!impl_ || !CodePageToWide(number_, bytes, &wide) || !WideToPage(number_, wide, &back) ||
      back != bytes) {
    return false;
  }
  return WideToUtf8(wide, text);
}

}  // namespace platform
