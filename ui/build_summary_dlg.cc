/*
 * Shows the results of several builds in a two-column list and copies rows on Ctrl+C. The
 * constructor only stores the texts; OnInitDialog puts them into the controls, which do not exist
 * earlier. RouteMessage picks out the list's key notification and leaves the rest to CDialog.
 */
#include "ui/build_summary_dlg.h"

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <utility>

#include "res/resource.h"
#include "ui/list_view.h"

CBuildSummaryDlg::CBuildSummaryDlg(std::string caption, std::string summary, std::vector<Row> rows,
                                   CWnd* parent)
    : CDialog(IDD_BUILD_SUMMARY, parent),
      m_caption(std::move(caption)),
      m_summary(std::move(summary)),
      m_rows(std::move(rows)) {}

BOOL CBuildSummaryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextUtf8(m_caption);
  GetDlgItem(IDC_SUMMARY_STATUS).SetWindowTextUtf8(m_summary);
  CWnd list = GetDlgItem(IDC_SUMMARY_LIST);
  RECT area;
  list.GetClientRect(&area);
  // Room for a vertical scroll bar stays free. Of 301 pixels left, the columns take 100 and 201,
  // so rounding loses none.
  const int width = area.right - ::GetSystemMetrics(SM_CXVSCROLL);
  AddColumns(list.m_hWnd, {{L"Package", width / 3}, {L"Status", width - width / 3}});
  for (const Row& row : m_rows) AddRow(list.m_hWnd, row.package, row.status);
  // The list has the focus, for Ctrl+C; Enter and Esc still close the box.
  GotoDlgCtrl(list);
  // FALSE tells Windows that the focus is already set; after TRUE it would set the focus itself.
  return FALSE;
}

bool CBuildSummaryDlg::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom == IDC_SUMMARY_LIST && header->code == LVN_KEYDOWN &&
        reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == 'C' && (::GetKeyState(VK_CONTROL) & 0x8000)) {
      OnCopy();
      return true;
    }
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

void CBuildSummaryDlg::OnCopy() {
  CopyToClipboard(m_hWnd, RowsAsText(GetDlgItem(IDC_SUMMARY_LIST).m_hWnd, 2));
}
