// The report-style list views of the dialogs: columns, rows of text, and
// the rows as text for the clipboard.
#ifndef QUORVEL_UI_LIST_VIEW_H_
#define QUORVEL_UI_LIST_VIEW_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Adds the columns, each a heading and a width in pixels, with rows
// selected whole.
void AddColumns(HWND list, const std::vector<std::pair<const wchar_t*, int>>& columns);

// Appends a row of two cells; texts are UTF-8.
void AddRow(HWND list, const std::string& first, const std::string& second);

// The selected rows, or every row when none is selected, a line each with
// its cells between tabs; lines end in CR LF, as the clipboard's text does.
std::wstring RowsAsText(HWND list, int columns);

// Puts `text` on the clipboard for `owner`; false when the clipboard cannot
// be had.
bool CopyToClipboard(HWND owner, const std::wstring& text);

#endif  // QUORVEL_UI_LIST_VIEW_H_
