#include "ui/quorvel_dlg.h"

#include <string>

#include "framework/file_dialog.h"
#include "framework/menu.h"
#include "framework/paint_dc.h"
#include "framework/string_resource.h"
#include "package/build_package.h"
#include "res/resource.h"
#include "ui/about_dlg.h"

namespace {

// A source path: at most 259 UTF-16 units and the terminator.
constexpr int kSourcePathSize = 260;

}  // namespace

CQuorvelDlg::CQuorvelDlg(CWnd* parent)
    : CDialog(IDD_PACKAGER, parent),
      m_hIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN))) {}

bool CQuorvelDlg::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_SYSCOMMAND:
      OnSysCommand(static_cast<UINT>(wParam), lParam);
      return true;
    case WM_PAINT:
      OnPaint();
      return true;
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
      return true;
    case WM_COMMAND:
      if (IsCommand(wParam, IDC_BROWSE, BN_CLICKED)) {
        OnBrowse();
        return true;
      }
      break;
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

BOOL CQuorvelDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  AppendAboutItem();

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  return TRUE;  // the focus goes to the first tab stop, the source path
}

void CQuorvelDlg::AppendAboutItem() {
  CMenu* systemMenu = GetSystemMenu(FALSE);
  if (systemMenu == nullptr) return;
  std::string aboutText = LoadResourceString(IDS_ABOUT_MENU);
  if (aboutText.empty()) return;
  systemMenu->AppendMenu(MF_SEPARATOR);
  systemMenu->AppendMenu(MF_STRING, IDM_ABOUT, aboutText.c_str());
}

void CQuorvelDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == IDM_ABOUT) {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
  } else {
    Default();
  }
}

void CQuorvelDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(&client);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  ::DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
}

HCURSOR CQuorvelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CQuorvelDlg::OnBrowse() {
  CFileDialog fileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, nullptr, 0,
                         TRUE);
  fileDialog.DoModal();  // after Cancel the path is empty, and so is the box

  GetDlgItem(IDC_SOURCE_PATH).SetWindowTextUtf8(fileDialog.GetPathName(), kSourcePathSize - 1);
}

void CQuorvelDlg::OnOK() {
  std::string sourcePath = GetDlgItem(IDC_SOURCE_PATH).GetWindowTextUtf8(kSourcePathSize - 1);

  package::BuildResult result = package::BuildPackage(sourcePath);
  if (result.hasStatus()) GetDlgItem(IDC_STATUS).SetWindowTextUtf8(result.statusText);
  // Unlike a plain dialog's OK, the dialog stays open for the next build.
}
