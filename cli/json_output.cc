/*
 * Builds JSON values from text that may not be UTF-8, and streams one large object to a file as
 * its parts become known. Text that cannot be shown goes out as null with its bytes in hex, so the
 * document stays valid and loses nothing. The writer sends each piece at once, so calls must
 * follow the document's order: fields and arrays after construction, EndArray before the next key,
 * End last.
 */
#include "cli/json_output.h"

#include "base/utf8.h"

namespace cli {

namespace {

// The loop variable is unsigned so that bytes from 0x80 up give indexes 0 to 15 rather than
// negative ones: 0xE9 gives 14 and 9, hence "e9".
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The null is set first, so the key comes out just before its "Bytes" partner.
void PutBytes(Json& object, const std::string& key, std::string_view bytes) {
  object[key] = nullptr;
  object[key + "Bytes"] = Hex(bytes);
}

}  // namespace

void PutText(Json& object, const std::string& key, std::string_view text) {
  if (base::IsValidUtf8(text)) {
    object[key] = std::string(text);
  } else {
    PutBytes(object, key, text);
  }
}

void PutStored(Json& object, const std::string& key, std::string_view stored,
               const platform::CodePage& codePage) {
  std::string text;
  // When conversion fails, the hex is of the stored bytes, not of whatever `text` then holds.
  if (codePage.ToUtf8(stored, &text)) {
    PutText(object, key, text);
  } else {
    PutBytes(object, key, stored);
  }
}

// An indent of -1 keeps the value on one line; the replace handler stops dump from throwing on bad
// UTF-8.
std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

JsonObjectWriter::JsonObjectWriter(std::FILE* out) : out_(out) { Put("{"); }

void JsonObjectWriter::Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

// Fields and arrays share first_, so a comma precedes every key but the object's first.
void JsonObjectWriter::Key(const std::string& key) {
  Put(first_ ? "" : ",");
  first_ = false;
  Put(JsonText(Json(key)) + ":");
}

void JsonObjectWriter::Field(const std::string& key, const Json& value) {
  Key(key);
  Put(JsonText(value));
}

void JsonObjectWriter::Fields(const Json& object) {
  for (auto it = object.begin(); it != object.end(); ++it) Field(it.key(), it.value());
}

void JsonObjectWriter::BeginArray(const std::string& key) {
  Key(key);
  Put("[");
  // One flag serves every array in turn, so it is reset here, and arrays cannot be nested through
  // this writer.
  firstElement_ = true;
}

void JsonObjectWriter::Element(const Json& value) {
  Put(firstElement_ ? "\n" : ",\n");
  firstElement_ = false;
  Put(JsonText(value));
}

// An empty array closes as "[]"; otherwise the bracket gets its own line.
void JsonObjectWriter::EndArray() { Put(firstElement_ ? "]" : "\n]"); }

void JsonObjectWriter::End() { Put("}\n"); }

namespace {

const char* StateName(shell::CheckedValue::State state) {
  switch (state) {
    case shell::CheckedValue::State::kInPlace:
      return "in place";
    case shell::CheckedValue::State::kAbsent:
      return "absent";
    case shell::CheckedValue::State::kDiffers:
      return "differs";
    case shell::CheckedValue::State::kProgramMissing:
      return "program missing";
  }
  return "";
}

const char* VerdictName(shell::MenuCheck::Verdict verdict) {
  switch (verdict) {
    case shell::MenuCheck::Verdict::kInPlace:
      return "in place";
    case shell::MenuCheck::Verdict::kNotAdded:
      return "not added";
    case shell::MenuCheck::Verdict::kPartly:
      return "partly";
    case shell::MenuCheck::Verdict::kProgramMissing:
      return "program missing";
    case shell::MenuCheck::Verdict::kFailed:
      return "failed";
  }
  return "";
}

}  // namespace

Json MenuCheckJson(const shell::MenuCheck& check) {
  Json document;
  document["classes"] = shell::kUserClasses;
  Json values = Json::array();
  for (const shell::CheckedValue& value : check.values) {
    Json entry;
    PutText(entry, "key", value.key);
    PutText(entry, "name", value.name);
    entry["state"] = StateName(value.state);
    // Null without "dataBytes" marks an absent value; one that is present but empty gives "".
    if (value.state == shell::CheckedValue::State::kAbsent) {
      entry["data"] = nullptr;
    } else {
      PutText(entry, "data", value.data);
    }
    if (value.program.empty()) {
      entry["program"] = nullptr;
    } else {
      PutText(entry, "program", value.program);
    }
    values.push_back(entry);
  }
  document["values"] = values;
  document["verdict"] = VerdictName(check.verdict);
  document["error"] = check.error.empty() ? Json(nullptr) : Json(check.error);
  return document;
}

}  // namespace cli
