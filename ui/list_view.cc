/*
 * Fills report-style list views and turns their rows back into text for the clipboard. The list
 * view control holds all the state: AddColumns must come before AddRow, whose second cell needs a
 * second column, and RowsAsText reads the cells back out of the control. Its result can go
 * straight to CopyToClipboard.
 */
#include "ui/list_view.h"

// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <cstring>

#include "platform/wide_text.h"

void AddColumns(HWND list, const std::vector<std::pair<const wchar_t*, int>>& columns) {
  ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  for (size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // The structure has no const pointer, but an insert only reads the text.
    column.pszText = const_cast<wchar_t*>(columns[i].first);
    column.cx = columns[i].second;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
}

void AddRow(HWND list, const std::string& first, const std::string& second) {
  std::wstring texts[2];
  platform::Utf8ToWide(first, &texts[0]);
  platform::Utf8ToWide(second, &texts[1]);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = texts[0].data();
  // The index the control returns, not the one asked for, is where the row went, so the second
  // cell is set there.
  item.iItem = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  item.iSubItem = 1;
  item.pszText = texts[1].data();
  ::SendMessageW(list, LVM_SETITEMTEXTW, item.iItem, reinterpret_cast<LPARAM>(&item));
}

std::wstring RowsAsText(HWND list, int columns) {
  const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  const bool selectedOnly = ::SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
  std::wstring text;
  for (int row = 0; row < count; ++row) {
    if (selectedOnly && ::SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) == 0) continue;
    for (int column = 0; column < columns; ++column) {
      // A cell holds at most a path and its reason; the list view cuts
      // what does not fit its buffer, so the buffer grows until it fits.
      std::wstring cell(256, L'\0');
      for (;;) {
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = cell.data();
        item.cchTextMax = static_cast<int>(cell.size());
        const size_t length =
            static_cast<size_t>(::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
        // The length leaves out the closing null, so a cut text gives 255 in a buffer of 256. 254
        // is taken as whole; 255 may be cut, so the cell is read again with 512.
        if (length + 1 < cell.size()) {
          cell.resize(length);
          break;
        }
        cell.assign(cell.size() * 2, L'\0');
      }
      text += (column == 0 ? L"" : L"\t") + cell;
    }
    text += L"\r\n";
  }
  return text;
}

bool CopyToClipboard(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return false;
  ::EmptyClipboard();
  // CF_UNICODETEXT ends at a null, so the terminator is counted and copied too.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool copied = false;
  if (memory != nullptr) {
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    copied = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    // Once SetClipboardData succeeds the system owns the memory, and freeing it here would break
    // the clipboard; only a refused block is still ours.
    if (!copied) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  return copied;
}
