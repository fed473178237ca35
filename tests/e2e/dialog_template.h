// Reads a dialog template, as a program's resources hold it, into plain
// values that tests compare.
#ifndef QUORVEL_TESTS_E2E_DIALOG_TEMPLATE_H_
#define QUORVEL_TESTS_E2E_DIALOG_TEMPLATE_H_

#include <windows.h>

#include <string>
#include <vector>

namespace e2e {

struct TemplateItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  int id = 0;
  // "Button", "Edit", "Static" for the predefined classes.
  std::string className;
  // The text, or "#n" for a resource number (an icon's, say).
  std::string text;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string menu, windowClass, caption;
  int pointSize = 0, weight = 0, italic = 0, charSet = 0;
  std::string typeface;
  std::vector<TemplateItem> items;
};

// Parses the template in `bytes`; false, with `error` filled, when it is
// cut short.
bool ParseDialogTemplate(const void* bytes, size_t size, DialogTemplate* result, std::string* error);

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_DIALOG_TEMPLATE_H_
