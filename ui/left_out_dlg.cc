#include "ui/left_out_dlg.h"

#include <utility>

#include "res/resource.h"

CLeftOutDlg::CLeftOutDlg(std::string caption, std::string status, std::vector<std::string> leftOut,
                         CWnd* parent)
    : CDialog(IDD_LEFT_OUT, parent),
      m_caption(std::move(caption)),
      m_status(std::move(status)),
      m_leftOut(std::move(leftOut)) {}

// An edit box breaks lines at CR LF only.
std::string CLeftOutDlg::ListText(const std::vector<std::string>& leftOut) {
  std::string text;
  const size_t shown = leftOut.size() < kShown ? leftOut.size() : kShown;
  for (size_t i = 0; i < shown; ++i) text += (i == 0 ? "" : "\r\n") + leftOut[i];
  if (leftOut.size() > shown) text += "\r\n... and " + std::to_string(leftOut.size() - shown) + " more";
  return text;
}

BOOL CLeftOutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextUtf8(m_caption);
  GetDlgItem(IDC_LEFT_OUT_ICON)
      .SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconA(nullptr, IDI_WARNING)));
  GetDlgItem(IDC_LEFT_OUT_STATUS).SetWindowTextUtf8(m_status + ":");
  GetDlgItem(IDC_LEFT_OUT_LIST).SetWindowTextUtf8(ListText(m_leftOut));
  ::MessageBeep(MB_ICONWARNING);
  // On OK, so that Enter and Space close the box and the list's text is not
  // selected as the edit box would select it when it takes the focus.
  GotoDlgCtrl(GetDlgItem(IDOK));
  return FALSE;
}
