// The dialogs of quorvel.exe as its resources must hold them, stated once:
// the resource tests compare the templates with this, the end-to-end tests
// the windows the program makes from them. Ids come from res/resource.h.
#ifndef QUORVEL_TESTS_E2E_EXPECTED_RESOURCES_H_
#define QUORVEL_TESTS_E2E_EXPECTED_RESOURCES_H_

#include <windows.h>

#include <vector>

namespace e2e {

struct ExpectedControl {
  int id;
  const char* className;  // "Button", "Edit", "Static", "SysListView32"
  const char* text;       // "#n" for a resource number (an icon's)
  int x, y, width, height;
  DWORD style;
};

struct ExpectedDialog {
  int id;
  const char* caption;
  DWORD style;
  DWORD exStyle;
  int width, height;  // every dialog stands at 0, 0
  const char* typeface;
  int pointSize;
  // In template order, which is also the order of the windows.
  std::vector<ExpectedControl> controls;
};

extern const ExpectedDialog kPackagerDialog;
extern const ExpectedDialog kAboutDialog;
extern const ExpectedDialog kLeftOutDialog;
extern const ExpectedDialog kPackageDialog;
extern const ExpectedDialog kPreviewDialog;
extern const ExpectedDialog kBuildSummaryDialog;

// The system menu's About item.
constexpr char kAboutMenuText[] = "&About quorvel...";

}  // namespace e2e

#endif  // QUORVEL_TESTS_E2E_EXPECTED_RESOURCES_H_
