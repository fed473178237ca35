#include "cli/json_output.h"

namespace cli {

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, code = c & 0x07;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

namespace {

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

void PutBytes(Json& object, const std::string& key, std::string_view bytes) {
  object[key] = nullptr;
  object[key + "Bytes"] = Hex(bytes);
}

}  // namespace

void PutText(Json& object, const std::string& key, std::string_view text) {
  if (IsValidUtf8(text)) {
    object[key] = std::string(text);
  } else {
    PutBytes(object, key, text);
  }
}

void PutStored(Json& object, const std::string& key, std::string_view stored,
               const platform::CodePage& codePage) {
  std::string text;
  if (codePage.ToUtf8(stored, &text)) {
    PutText(object, key, text);
  } else {
    PutBytes(object, key, stored);
  }
}

JsonObjectWriter::JsonObjectWriter(std::FILE* out) : out_(out) { Put("{"); }

void JsonObjectWriter::Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

void JsonObjectWriter::Key(const std::string& key) {
  Put(first_ ? "" : ",");
  first_ = false;
  Put(Json(key).dump() + ":");
}

void JsonObjectWriter::Field(const std::string& key, const Json& value) {
  Key(key);
  Put(value.dump());
}

void JsonObjectWriter::Fields(const Json& object) {
  for (auto it = object.begin(); it != object.end(); ++it) Field(it.key(), it.value());
}

void JsonObjectWriter::BeginArray(const std::string& key) {
  Key(key);
  Put("[");
  firstElement_ = true;
}

void JsonObjectWriter::Element(const Json& value) {
  Put(firstElement_ ? "\n" : ",\n");
  firstElement_ = false;
  Put(value.dump());
}

void JsonObjectWriter::EndArray() { Put(firstElement_ ? "]" : "\n]"); }

void JsonObjectWriter::End() { Put("}\n"); }

}  // namespace cli
