#include "ui/quorvel_dlg.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/counted.h"
#include "framework/drop_files.h"
#include "framework/file_dialog.h"
#include "framework/menu.h"
#include "framework/paint_dc.h"
#include "framework/string_resource.h"
#include "package/display_text.h"
#include "platform/file_names.h"
#include "platform/wide_text.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/build_summary_dlg.h"
#include "ui/explorer_menus_dlg.h"
#include "ui/left_out_dlg.h"
#include "ui/package_dlg.h"
#include "ui/preview_dlg.h"

namespace {

// Each left-out entry named from the item folder.
std::vector<std::string> InItemFolder(const std::vector<std::string>& leftOut, const std::string& folder) {
  std::vector<std::string> shown;
  for (const std::string& entry : leftOut) shown.push_back(package::InFolder(entry, folder));
  return shown;
}

// Sent by the building thread when its builds have ended.
constexpr UINT kBuildDoneMessage = WM_APP + 1;
// Posted to itself when the dialog shows, to start the builds of --build.
constexpr UINT kStartBuildsMessage = WM_APP + 2;
// The progress shown while a build runs, first after one tick.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTickMs = 200;

constexpr wchar_t kEllipsis[] = L"...";

// `word` with its middle given up for the ellipsis, `kept` characters in
// all: a third from its front, the rest from its end, where a path's file
// name and a message's reason stand. A surrogate pair is never split.
std::wstring WithoutMiddle(const std::wstring& word, size_t kept) {
  size_t head = kept / 3;
  size_t tail = kept - head;
  if (head > 0 && IS_HIGH_SURROGATE(word[head - 1])) --head;
  size_t tailStart = word.size() - tail;
  if (tailStart < word.size() && IS_LOW_SURROGATE(word[tailStart])) ++tailStart;
  return word.substr(0, head) + kEllipsis + word.substr(tailStart);
}

// The most of `text` that `fits`, by the fewest characters given up: the
// longest words (paths) lose their middles first, one after another, and
// only when that is not enough the text as a whole. `fits` is monotone in
// the length given up.
std::wstring ShortenedToFit(std::wstring text, const std::function<bool(const std::wstring&)>& fits) {
  constexpr size_t kShortestWord = 16;
  auto shortenWithin = [&](size_t begin, size_t length) {
    const std::wstring word = text.substr(begin, length);
    auto replaced = [&](size_t kept) {
      return text.substr(0, begin) + WithoutMiddle(word, kept) + text.substr(begin + length);
    };
    // The most characters kept that fit, or the fewest when none do.
    size_t low = kShortestWord / 2, high = length - 1;
    while (low < high) {
      const size_t middle = (low + high + 1) / 2;
      if (fits(replaced(middle))) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    text = replaced(low);
  };
  while (!fits(text)) {
    size_t best = 0, bestLength = 0;
    for (size_t begin = 0; begin < text.size();) {
      size_t end = text.find(L' ', begin);
      if (end == std::wstring::npos) end = text.size();
      const bool shortened =
          text.compare(begin, end - begin, kEllipsis) != 0 && text.find(kEllipsis, begin) < end;
      if (!shortened && end - begin > bestLength) {
        best = begin;
        bestLength = end - begin;
      }
      begin = end + 1;
    }
    if (bestLength > kShortestWord) {
      shortenWithin(best, bestLength);
      continue;
    }
    if (text.size() > kShortestWord) shortenWithin(0, text.size());
    break;
  }
  return text;
}

// "Building NAME: 12 of 300 files, 4% (Esc stops)", with "(2 of 5)" after
// the name when the builds are several.
std::string ProgressText(const std::string& packageName, size_t job, size_t jobs, uint64_t files,
                         uint64_t filesExpected, uint64_t bytes, uint64_t bytesExpected) {
  std::string text = "Building " + packageName;
  if (jobs > 1) text += " (" + std::to_string(job + 1) + " of " + std::to_string(jobs) + ")";
  text += ": " + std::to_string(files);
  if (filesExpected >= files) text += " of " + std::to_string(filesExpected);
  text += files == 1 && filesExpected <= 1 ? " file" : " files";
  if (bytesExpected > 0 && bytes <= bytesExpected)
    text += ", " + std::to_string(bytes * 100 / bytesExpected) + "%";
  return text + " (Esc stops)";
}

// The order of the summary: what did not go cleanly first, each group in
// the order built.
int SummaryRank(package::BuildOutcome outcome) {
  switch (outcome) {
    case package::BuildOutcome::kComplete:
      return 2;
    case package::BuildOutcome::kIncomplete:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

CQuorvelDlg::CQuorvelDlg(CWnd* parent)
    : CDialog(IDD_PACKAGER, parent),
      m_hIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_MAIN))) {}

void CQuorvelDlg::SetStartRequest(bool build, std::vector<std::string> paths, std::string refusal) {
  m_startBuild = build;
  m_startPaths = std::move(paths);
  m_startRefusal = std::move(refusal);
}

CQuorvelDlg::~CQuorvelDlg() {
  if (m_build && m_build->thread.joinable()) {
    m_build->cancel = true;
    m_build->thread.join();
  }
}

std::string CQuorvelDlg::SourcePathOf(const std::string& boxText) {
  if (boxText.size() >= 2 && boxText.front() == '"' && boxText.back() == '"')
    return boxText.substr(1, boxText.size() - 2);
  return boxText;
}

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
    case WM_TIMER:
      if (wParam == kProgressTimer) {
        OnBuildProgress();
        return true;
      }
      break;
    case kBuildDoneMessage:
      OnBuildDone();
      return true;
    case kStartBuildsMessage:
      StartBuilds(m_startPaths, true);
      return true;
    case WM_COMMAND:
      if (IsCommand(wParam, IDC_BROWSE, BN_CLICKED)) {
        OnBrowse();
        return true;
      }
      if (IsCommand(wParam, IDC_OPEN_PACKAGE, BN_CLICKED)) {
        OnOpenPackage();
        return true;
      }
      if (IsCommand(wParam, IDC_PREVIEW, BN_CLICKED)) {
        OnPreview();
        return true;
      }
      if (IsCommand(wParam, IDC_STATUS, STN_CLICKED)) {
        OnStatusClicked();
        return true;
      }
      break;
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

BOOL CQuorvelDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  AppendSystemMenuItems();

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  DragAcceptFiles();
  // As long as any path: the build refuses one longer than it takes, where
  // a box that cut it would build another item.
  GetDlgItem(IDC_SOURCE_PATH).SendMessage(EM_SETLIMITTEXT, 0);

  if (!m_startPaths.empty()) {
    if (m_startBuild) {
      GetDlgItem(IDC_SOURCE_PATH).SetWindowTextUtf8(m_startPaths.back());
    } else {
      TakePath(m_startPaths.back());
    }
  }
  if (!m_startRefusal.empty()) SetStatus(m_startRefusal);
  if (m_startBuild) ::PostMessageW(m_hWnd, kStartBuildsMessage, 0, 0);

  return TRUE;  // the focus goes to the first tab stop, the source path
}

void CQuorvelDlg::AppendSystemMenuItems() {
  CMenu systemMenu = GetSystemMenu(FALSE);
  if (systemMenu.m_hMenu == nullptr) return;
  // Each item whose text is there, after one separator; none, no separator.
  bool separated = false;
  const struct {
    UINT id, textId;
  } items[] = {{IDM_ABOUT, IDS_ABOUT_MENU}, {IDM_EXPLORER_MENUS, IDS_EXPLORER_MENUS_MENU}};
  for (const auto& item : items) {
    std::string text = LoadResourceString(item.textId);
    if (text.empty()) continue;
    if (!separated) systemMenu.AppendMenu(MF_SEPARATOR);
    separated = true;
    systemMenu.AppendMenu(MF_STRING, item.id, text.c_str());
  }
}

void CQuorvelDlg::OnSysCommand(UINT id, LPARAM) {
  if ((id & 0xFFF0) == IDM_ABOUT) {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
  } else if ((id & 0xFFF0) == IDM_EXPLORER_MENUS) {
    CExplorerMenusDlg menusDlg(this);
    menusDlg.DoModal();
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
  CFileDialog fileDialog(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  fileDialog.DoModal();  // after Cancel the path is empty, and so is the box

  GetDlgItem(IDC_SOURCE_PATH).SetWindowTextUtf8(fileDialog.GetPathName());
}

// One file or folder fills the box; several are built at once, into the
// working folder.
void CQuorvelDlg::OnDropFiles(HDROP drop) {
  std::vector<std::string> paths;
  {
    CDropFiles dropped(drop);
    for (UINT i = 0; i < dropped.GetFileCount(); ++i) paths.push_back(dropped.GetFilePathUtf8(i));
  }
  if (paths.empty()) return;
  if (paths.size() > 1) {
    StartBuilds(paths, false);
    return;
  }
  TakePath(paths.front());
}

void CQuorvelDlg::TakePath(const std::string& sourcePath) {
  package::BuildPlan plan = package::PlanBuild(sourcePath);
  if (plan.status == package::PlanStatus::kTextRefused) {
    SetStatus(plan.refusal);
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
  if (m_build) return;
  CWnd sourceBox = GetDlgItem(IDC_SOURCE_PATH);
  const std::string boxText = sourceBox.GetWindowTextUtf8();
  const std::string sourcePath = SourcePathOf(boxText);
  if (sourcePath != boxText) sourceBox.SetWindowTextUtf8(sourcePath);
  StartBuilds({sourcePath}, false);
}

// The builds run on a thread of their own, so that the dialog shows their
// progress and Esc can stop them; builds asked for meanwhile wait for them.
// Paths that name an item already listed are built once; of two items
// whose packages take one name in one folder only the first is built, as
// the second would overwrite it.
void CQuorvelDlg::StartBuilds(const std::vector<std::string>& paths, bool besideItem) {
  if (m_build) return;
  m_build = std::make_unique<Build>();
  Build* build = m_build.get();
  build->summary = paths.size() > 1;
  for (const std::string& source : paths) {
    package::BuildPlan plan = package::PlanBuild(source, {});
    bool known = false;
    for (const Job& job : build->jobs) known = known || package::SameItem(job.plan, plan);
    if (known) continue;
    std::string outputFolder = besideItem ? package::FolderBesideItem(plan) : std::string();
    Job job{source, std::move(plan), std::move(outputFolder), {}};
    for (const Job& earlier : build->jobs) {
      if (!job.plan.ready() || !earlier.plan.ready() || earlier.outputFolder != job.outputFolder ||
          !platform::SameFileName(earlier.plan.packageFileName, job.plan.packageFileName))
        continue;
      job.result.outcome = package::BuildOutcome::kFailed;
      job.result.packageFileName = job.plan.packageFileName;
      job.result.statusText = "Cannot build: " + package::DisplayText(source) + " would overwrite package " +
                              job.plan.packageFileName + ", which " + package::DisplayText(earlier.source) +
                              " builds";
      break;
    }
    build->jobs.push_back(std::move(job));
  }
  build->thread = std::thread(RunBuilds, build, m_hWnd);
  ::SetTimer(m_hWnd, kProgressTimer, kProgressTickMs, nullptr);
}

// On the building thread. After Esc, the builds not begun are not written
// either.
void CQuorvelDlg::RunBuilds(Build* build, HWND dialog) {
  for (size_t i = 0; i < build->jobs.size(); ++i) {
    Job& job = build->jobs[i];
    build->filesPacked = 0;
    build->bytesPacked = 0;
    build->filesExpected = 0;
    build->bytesExpected = 0;
    build->current = i;
    // Refused before the builds began.
    if (job.result.hasStatus()) continue;
    package::BuildOptions options;
    options.outputFolder = job.outputFolder;
    if (build->cancel && job.plan.ready()) {
      job.result.outcome = package::BuildOutcome::kCancelled;
      job.result.statusText = "Stopped: package " + job.plan.packageFileName + " was not written";
      job.result.packageFileName = job.plan.packageFileName;
      continue;
    }
    const package::BuildSize expected = package::EstimateBuildSize(job.plan, options);
    build->filesExpected = expected.files;
    build->bytesExpected = expected.bytes;
    options.cancel = &build->cancel;
    options.filePacked = [build](uint64_t size) {
      build->filesPacked += 1;
      build->bytesPacked += size;
    };
    job.result = package::BuildPackage(job.plan, options);
  }
  ::PostMessageW(dialog, kBuildDoneMessage, 0, 0);
}

void CQuorvelDlg::OnCancel() {
  if (!m_build) {
    CDialog::OnCancel();
    return;
  }
  m_build->cancel = true;
}

void CQuorvelDlg::OnBuildProgress() {
  if (!m_build) return;
  const Build& build = *m_build;
  const size_t current = build.current;
  const package::BuildPlan& plan = build.jobs[current].plan;
  if (!plan.ready()) return;
  SetStatus(build.cancel ? "Stopping the build of " + plan.packageFileName
                         : ProgressText(plan.packageFileName, current, build.jobs.size(), build.filesPacked,
                                        build.filesExpected, build.bytesPacked, build.bytesExpected));
}

void CQuorvelDlg::OnBuildDone() {
  if (!m_build) return;
  ::KillTimer(m_hWnd, kProgressTimer);
  m_build->thread.join();
  const std::unique_ptr<Build> build = std::move(m_build);
  if (build->summary) {
    ShowSummary(*build);
    return;
  }
  const Job& job = build->jobs.front();
  // No status (an empty box) leaves the line as it was.
  if (job.result.hasStatus()) SetStatus(job.result.statusText);
  if (job.result.outcome == package::BuildOutcome::kIncomplete) ShowLeftOut(job.plan, job.result);
  // Unlike a plain dialog's OK, the dialog stays open for the next build.
}

// "3 packages: 1 created, 1 with items left out, 1 not written", as the
// command line sums several builds up.
void CQuorvelDlg::ShowSummary(const Build& build) {
  size_t counts[3] = {0, 0, 0};  // by SummaryRank: not written, left out, created
  std::vector<CBuildSummaryDlg::Row> rows[3];
  for (const Job& job : build.jobs) {
    const int rank = SummaryRank(job.result.outcome);
    ++counts[rank];
    std::string package = job.result.packageFileName;
    if (package.empty()) package = job.plan.packageFileName;
    if (package.empty()) package = package::DisplayText(job.source);
    std::string status = job.result.statusText;
    if (status.empty()) status = "Cannot build: no path";
    rows[rank].push_back({package, status});
  }
  const std::string summary = base::Counted(build.jobs.size(), "package", "packages") + ": " +
                              std::to_string(counts[2]) + " created, " + std::to_string(counts[1]) +
                              " with items left out, " + std::to_string(counts[0]) + " not written";
  SetStatus(summary);
  std::vector<CBuildSummaryDlg::Row> shown;
  for (const auto& group : rows) shown.insert(shown.end(), group.begin(), group.end());
  CBuildSummaryDlg summaryDlg(GetWindowTextUtf8(), summary, std::move(shown), this);
  summaryDlg.DoModal();
}

void CQuorvelDlg::SetStatus(const std::string& text) {
  m_status = text;
  CWnd status = GetDlgItem(IDC_STATUS);
  RECT area;
  status.GetClientRect(&area);
  HDC dc = ::GetDC(status.m_hWnd);
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(status.SendMessage(WM_GETFONT)));
  // The rules the static control draws its text by.
  auto fits = [&](const std::wstring& shown) {
    RECT needed = area;
    ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &needed,
                DT_CALCRECT | DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    return needed.bottom - needed.top <= area.bottom - area.top && needed.right - needed.left <= area.right;
  };
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  const std::wstring shown = ShortenedToFit(wide, fits);
  ::SelectObject(dc, oldFont);
  ::ReleaseDC(status.m_hWnd, dc);
  m_statusShortened = shown != wide;
  ::SetWindowTextW(status.m_hWnd, shown.c_str());
}

// The whole status, in a box of its own that wraps it.
void CQuorvelDlg::OnStatusClicked() {
  if (!m_statusShortened) return;
  std::wstring text, caption;
  platform::Utf8ToWide(m_status, &text);
  platform::Utf8ToWide(GetWindowTextUtf8(), &caption);
  ::MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

// The preview's Build is the dialog's own, on the path the preview showed.
void CQuorvelDlg::OnPreview() {
  if (m_build) return;
  CWnd sourceBox = GetDlgItem(IDC_SOURCE_PATH);
  const std::string sourcePath = SourcePathOf(sourceBox.GetWindowTextUtf8());
  sourceBox.SetWindowTextUtf8(sourcePath);
  CPreviewDlg previewDlg(sourcePath, this);
  if (previewDlg.DoModal() == IDOK) OnOK();
}

// Packages are read where they are: OFN_NOCHANGEDIR keeps the working
// directory, where builds write, as it was.
void CQuorvelDlg::OnOpenPackage() {
  CFileDialog fileDialog(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR,
                         L"Packages (*.dat)\0*.dat\0All files (*.*)\0*.*\0");
  if (fileDialog.DoModal() != IDOK) return;
  CPackageDlg packageDlg(fileDialog.GetPathName(), this);
  packageDlg.DoModal();
  if (!packageDlg.GetBuildAgainPath().empty()) {
    CWnd sourceBox = GetDlgItem(IDC_SOURCE_PATH);
    sourceBox.SetWindowTextUtf8(packageDlg.GetBuildAgainPath());
    GotoDlgCtrl(sourceBox);
  }
}

// The box disables the dialog while it is open; once it closes, the dialog
// manager gives the focus back to the control that had it.
void CQuorvelDlg::ShowLeftOut(const package::BuildPlan& plan, const package::BuildResult& result) {
  CLeftOutDlg leftOutDlg(GetWindowTextUtf8(), result.statusText, InItemFolder(result.leftOut, plan.folder),
                         this);
  leftOutDlg.DoModal();
}
