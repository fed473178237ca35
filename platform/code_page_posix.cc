// Code pages through glibc's iconv, which knows the Windows code pages as
// "CP1252", "CP932" and so on. iconv without //TRANSLIT refuses what it
// cannot convert exactly, and every result is converted back and compared, so
// no near match ever passes.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/code_page.h"

namespace platform {

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Converts all of `in` with `cd`; false on any sequence it cannot convert.
bool Convert(iconv_t cd, std::string_view in, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out->assign(in.size() * 4 + 16, '\0');
  char* from = const_cast<char*>(in.data());
  size_t fromLeft = in.size();
  char* to = &(*out)[0];
  size_t toLeft = out->size();
  if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1)) return false;
  if (iconv(cd, nullptr, nullptr, &to, &toLeft) == static_cast<size_t>(-1)) return false;
  out->resize(out->size() - toLeft);
  return true;
}

// `in` converted with `there`, only when `back` gives `in` again from the
// result.
bool RoundTrip(iconv_t there, iconv_t back, std::string_view in, std::string* out) {
  std::string again;
  return Convert(there, in, out) && Convert(back, *out, &again) && again == in;
}

}  // namespace

struct CodePage::Impl {
  iconv_t toPage = reinterpret_cast<iconv_t>(-1);
  iconv_t fromPage = reinterpret_cast<iconv_t>(-1);
  ~Impl() {
    if (toPage != reinterpret_cast<iconv_t>(-1)) iconv_close(toPage);
    if (fromPage != reinterpret_cast<iconv_t>(-1)) iconv_close(fromPage);
  }
};

CodePage::CodePage() = default;
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

unsigned CodePage::DefaultNumber() { return 1252; }
const char* CodePage::DefaultDescription() { return "1252"; }

bool CodePage::Open(unsigned number, std::string* error) {
  std::string name = "CP" + std::to_string(number);
  auto impl = std::make_unique<Impl>();
  impl->toPage = iconv_open(name.c_str(), "UTF-8");
  impl->fromPage = iconv_open("UTF-8", name.c_str());
  if (impl->toPage == reinterpret_cast<iconv_t>(-1) || impl->fromPage == reinterpret_cast<iconv_t>(-1)) {
    *error = "code page " + std::to_string(number) + " is not known here";
    return false;
  }
  // Checked once here, so that names may skip iconv when they are ASCII.
  const std::string ascii = AsciiCharacters();
  std::string bytes;
  if (!Convert(impl->toPage, ascii, &bytes) || bytes != ascii) {
    *error = NotAsciiRefusal(number);
    return false;
  }
  impl_ = std::move(impl);
  number_ = number;
  return true;
}

bool CodePage::FromUtf8(std::string_view text, std::string* bytes) const {
  // Every Windows code page keeps ASCII as it is, and most names are ASCII.
  if (IsAscii(text)) {
    bytes->assign(text);
    return true;
  }
  return impl_ && RoundTrip(impl_->toPage, impl_->fromPage, text, bytes);
}

bool CodePage::ToUtf8(std::string_view bytes, std::string* text) const {
  if (IsAscii(bytes)) {
    text->assign(bytes);
    return true;
  }
  return impl_ && RoundTrip(impl_->fromPage, impl_->toPage, bytes, text);
}

}  // namespace platform
