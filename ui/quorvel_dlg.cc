#include "ui/quorvel_dlg.h"

#include <string>

#include "framework/drop_files.h"
#include "framework/file_dialog.h"
#include "framework/menu.h"
#include "framework/paint_dc.h"
#include "framework/string_resource.h"
#include "res/resource.h"
#include "ui/about_dlg.h"

namespace {

// A source path: at most 259 UTF-16 units and the terminator.
constexpr int kSourcePathSize = 260;

// The dialog's caption, which the message boxes over it take as theirs.
constexpr int kCaptionSize = 256;

// The status when a folder is dropped: only a file names an item.
constexpr char kDropFileStatus[] = "Drop a file inside the item folder";

// The message box lists this many left-out items, and how many more.
constexpr size_t kLeftOutShown = 20;

// The status line, then each left-out item as the command line names it.
std::string LeftOutText(const package::BuildResult& result) {
  std::string text = result.statusText + ":\n";
  const size_t shown = result.leftOut.size() < kLeftOutShown ? result.leftOut.size() : kLeftOutShown;
  for (size_t i = 0; i < shown; ++i) text += "\n" + result.leftOut[i];
  if (result.leftOut.size() > shown)
    text += "\n... and " + std::to_string(result.leftOut.size() - shown) + " more";
  return text;
}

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
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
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

  DragAcceptFiles();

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

// Several files: the first counts. A folder, or a path that the build
// would refuse for its code page, leaves the box as it is and says why in
// the status line.
void CQuorvelDlg::OnDropFiles(HDROP drop) {
  CDropFiles dropped(drop);
  if (dropped.GetFileCount() == 0) return;
  if (dropped.IsFolder(0)) {
    GetDlgItem(IDC_STATUS).SetWindowTextUtf8(kDropFileStatus);
    return;
  }
  const std::string sourcePath = dropped.GetFilePathUtf8(0, kSourcePathSize - 1);
  std::string refusal;
  if (!package::CodePageHoldsSourcePath(sourcePath, package::BuildOptions(), &refusal)) {
    GetDlgItem(IDC_STATUS).SetWindowTextUtf8(refusal);
    return;
  }
  CWnd sourceBox = GetDlgItem(IDC_SOURCE_PATH);
  sourceBox.SetWindowTextUtf8(sourcePath);
  GotoDlgCtrl(sourceBox);
}

void CQuorvelDlg::OnOK() {
  std::string sourcePath = GetDlgItem(IDC_SOURCE_PATH).GetWindowTextUtf8(kSourcePathSize - 1);

  package::BuildResult result = package::BuildPackage(sourcePath);
  if (result.hasStatus()) GetDlgItem(IDC_STATUS).SetWindowTextUtf8(result.statusText);
  if (result.outcome == package::BuildOutcome::kIncomplete) ShowLeftOut(result);
  // Unlike a plain dialog's OK, the dialog stays open for the next build.
}

// The box disables the dialog while it is open; once it closes, the dialog
// manager gives the focus back to the control that had it.
void CQuorvelDlg::ShowLeftOut(const package::BuildResult& result) {
  MessageBoxUtf8(LeftOutText(result), GetWindowTextUtf8(kCaptionSize - 1), MB_OK | MB_ICONWARNING);
}
