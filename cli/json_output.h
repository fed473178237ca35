// What the verbs print with --json: one JSON document on standard output.
// Names are UTF-8 text; a name that is not valid text (a Linux file name
// that is not UTF-8, a header line outside the code page) is null, with
// its bytes in hex beside it under the same key plus "Bytes".
#ifndef QUORVEL_CLI_JSON_OUTPUT_H_
#define QUORVEL_CLI_JSON_OUTPUT_H_

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "shell/explorer_menus.h"

namespace cli {

// Fields come out in the order they were set.
using Json = nlohmann::ordered_json;

// object[key] = text when it is valid UTF-8; otherwise null, and
// object[key + "Bytes"] its bytes as lower-case hex.
void PutText(Json& object, const std::string& key, std::string_view text);
// A line as a package stores it: converted from the code page when it
// converts, otherwise null and the stored bytes.
void PutStored(Json& object, const std::string& key, std::string_view stored,
               const platform::CodePage& codePage);

// `value` as JSON text. A string that is not UTF-8 should never get this
// far (PutText and PutStored keep such text apart); if one does, its bad
// bytes come out as U+FFFD rather than ending the program with no output.
std::string JsonText(const Json& value);

// register --check as one JSON document: each value of Explorer's menus
// with its state, what it holds and the program it starts, then the verdict.
Json MenuCheckJson(const shell::MenuCheck& check);

// One JSON object written field by field, so that a list of records never
// has to fit in memory at once. Arrays put one element on a line.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::FILE* out);
  void Field(const std::string& key, const Json& value);
  // Every field of `object`, in its order.
  void Fields(const Json& object);
  void BeginArray(const std::string& key);
  void Element(const Json& value);
  void EndArray();
  // Closes the object and ends the line.
  void End();

 private:
  void Key(const std::string& key);
  void Put(const std::string& text);

  std::FILE* out_;
  bool first_ = true;
  bool firstElement_ = true;
};

}  // namespace cli

#endif  // QUORVEL_CLI_JSON_OUTPUT_H_
