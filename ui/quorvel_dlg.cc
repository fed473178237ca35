#include "ui/quorvel_dlg.h"

#include <string>
#include <vector>

#include "framework/drop_files.h"
#include "framework/file_dialog.h"
#include "framework/menu.h"
#include "framework/paint_dc.h"
#include "framework/string_resource.h"
#include "package/display_text.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/left_out_dlg.h"

namespace {

// The status when a folder is dropped: only a file names an item.
constexpr char kDropFileStatus[] = "Drop a file inside the item folder";

// Each left-out entry with the item folder taken off its front: the author
// knows the item, and whole paths would fill the box with one prefix.
std::vector<std::string> InItemFolder(const std::vector<std::string>& leftOut, const std::string& folder) {
  const std::string prefix = package::DisplayText(folder);
  std::vector<std::string> shown;
  for (const std::string& entry : leftOut) {
    const bool inside = !prefix.empty() && entry.compare(0, prefix.size(), prefix) == 0;
    shown.push_back(inside ? entry.substr(prefix.size()) : entry);
  }
  return shown;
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
  CMenu systemMenu = GetSystemMenu(FALSE);
  if (systemMenu.m_hMenu == nullptr) return;
  std::string aboutText = LoadResourceString(IDS_ABOUT_MENU);
  if (aboutText.empty()) return;
  systemMenu.AppendMenu(MF_SEPARATOR);
  systemMenu.AppendMenu(MF_STRING, IDM_ABOUT, aboutText.c_str());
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
  // No default extension, file name or filter; the main dialog owns it.
  CFileDialog fileDialog(TRUE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  fileDialog.DoModal();  // after Cancel the path is empty, and so is the box

  GetDlgItem(IDC_SOURCE_PATH).SetWindowTextUtf8(fileDialog.GetPathName());
}

// Several files: the first counts. A folder, or a path that the build
// would refuse for its length or its code page, leaves the box as it is and
// says why in the status line.
void CQuorvelDlg::OnDropFiles(HDROP drop) {
  CDropFiles dropped(drop);
  if (dropped.GetFileCount() == 0) return;
  if (dropped.IsFolder(0)) {
    GetDlgItem(IDC_STATUS).SetWindowTextUtf8(kDropFileStatus);
    return;
  }
  const std::string sourcePath = dropped.GetFilePathUtf8(0);
  package::BuildPlan plan = package::PlanBuild(sourcePath);
  if (plan.status == package::PlanStatus::kTextRefused) {
    GetDlgItem(IDC_STATUS).SetWindowTextUtf8(plan.refusal);
    return;
  }
  CWnd sourceBox = GetDlgItem(IDC_SOURCE_PATH);
  sourceBox.SetWindowTextUtf8(sourcePath);
  GotoDlgCtrl(sourceBox);
}

// The whole text: a build of the first part of a longer path would pack
// another item than the one shown, so a path too long is the build's to
// refuse.
void CQuorvelDlg::OnOK() {
  package::BuildPlan plan = package::PlanBuild(GetDlgItem(IDC_SOURCE_PATH).GetWindowTextUtf8());
  package::BuildResult result = package::BuildPackage(plan);
  if (result.hasStatus()) GetDlgItem(IDC_STATUS).SetWindowTextUtf8(result.statusText);
  if (result.outcome == package::BuildOutcome::kIncomplete) ShowLeftOut(plan, result);
  // Unlike a plain dialog's OK, the dialog stays open for the next build.
}

// The box disables the dialog while it is open; once it closes, the dialog
// manager gives the focus back to the control that had it.
void CQuorvelDlg::ShowLeftOut(const package::BuildPlan& plan, const package::BuildResult& result) {
  CLeftOutDlg leftOutDlg(GetWindowTextUtf8(), result.statusText, InItemFolder(result.leftOut, plan.folder),
                         this);
  leftOutDlg.DoModal();
}
