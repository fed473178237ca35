#include "tests/e2e/dialog_template.h"

#include <commctrl.h>

#include <cstring>

namespace e2e {

namespace {

// Reads little-endian fields one after another and notes a read past the end.
class Reader {
 public:
  Reader(const void* bytes, size_t size) : bytes_(static_cast<const unsigned char*>(bytes)), size_(size) {}

  bool failed() const { return failed_; }

  DWORD Dword() { return Take(4); }
  WORD Word() { return static_cast<WORD>(Take(2)); }
  BYTE Byte() { return static_cast<BYTE>(Take(1)); }
  int Short() { return static_cast<short>(Word()); }
  void AlignToDword() { offset_ = (offset_ + 3) & ~static_cast<size_t>(3); }

  // A terminated UTF-16 text, kept as ASCII (every text here is).
  std::string Text() {
    std::string text;
    for (WORD c = Word(); c != 0 && !failed_; c = Word()) text += static_cast<char>(c);
    return text;
  }
  // A text, or 0xFFFF and a number ("#n"), or an empty 0.
  std::string TextOrNumber() {
    WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    if (first == 0) return "";
    return static_cast<char>(first) + Text();
  }
  void Skip(size_t count) { offset_ += count; }

 private:
  DWORD Take(size_t count) {
    if (offset_ + count > size_) {
      failed_ = true;
      return 0;
    }
    DWORD value = 0;
    for (size_t i = 0; i < count; ++i) value |= static_cast<DWORD>(bytes_[offset_ + i]) << (8 * i);
    offset_ += count;
    return value;
  }

  const unsigned char* bytes_;
  size_t size_;
  size_t offset_ = 0;
  bool failed_ = false;
};

// A predefined class comes as its number or as its name in any case.
std::string ClassName(const std::string& textOrNumber) {
  if (textOrNumber == "#128" || _stricmp(textOrNumber.c_str(), "Button") == 0) return "Button";
  if (textOrNumber == "#129" || _stricmp(textOrNumber.c_str(), "Edit") == 0) return "Edit";
  if (textOrNumber == "#130" || _stricmp(textOrNumber.c_str(), "Static") == 0) return "Static";
  // A class of the common controls comes as its name, which the resource
  // compiler may write in capitals.
  if (_stricmp(textOrNumber.c_str(), WC_LISTVIEWA) == 0) return WC_LISTVIEWA;
  return textOrNumber;
}

// The styles and the place, laid out alike in a dialog's header and in each
// item; the header holds the count of items between them.
template <typename Target>
void ReadStylesAndPlace(Reader& in, bool extended, Target* target, WORD* count) {
  if (extended) {
    in.Dword();  // help id
    target->exStyle = in.Dword();
    target->style = in.Dword();
  } else {
    target->style = in.Dword();
    target->exStyle = in.Dword();
  }
  if (count != nullptr) *count = in.Word();
  target->x = in.Short();
  target->y = in.Short();
  target->width = in.Short();
  target->height = in.Short();
}

}  // namespace

bool ParseDialogTemplate(const void* bytes, size_t size, DialogTemplate* result, std::string* error) {
  Reader in(bytes, size);
  DialogTemplate& dialog = *result;
  WORD count = 0;
  if (size >= 4 && std::memcmp(static_cast<const char*>(bytes) + 2, "\xFF\xFF", 2) == 0) {
    dialog.extended = true;
    in.Word();  // version
    in.Word();  // signature
  }
  ReadStylesAndPlace(in, dialog.extended, &dialog, &count);
  dialog.menu = in.TextOrNumber();
  dialog.windowClass = in.TextOrNumber();
  dialog.caption = in.Text();
  if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
    dialog.pointSize = in.Word();
    if (dialog.extended) {
      dialog.weight = in.Word();
      dialog.italic = in.Byte();
      dialog.charSet = in.Byte();
    }
    dialog.typeface = in.Text();
  }
  for (WORD i = 0; i < count && !in.failed(); ++i) {
    in.AlignToDword();
    TemplateItem item;
    ReadStylesAndPlace(in, dialog.extended, &item, nullptr);
    item.id = dialog.extended ? static_cast<int>(in.Dword()) : in.Short();
    item.className = ClassName(in.TextOrNumber());
    item.text = in.TextOrNumber();
    in.Skip(in.Word());  // creation data
    dialog.items.push_back(item);
  }
  if (in.failed()) *error = "the dialog template is cut short";
  return !in.failed();
}

}  // namespace e2e
