/*
 * Shows the outcome of a dry run in two list views and lets the user turn a hint into a line of
 * the ignore file. OnInitDialog sets up the columns and then calls Refresh, which plans the build,
 * runs it dry and fills the lists, the totals line and the state of the Ignore button. Refresh
 * also stores m_hints and m_ignoreFile, and OnIgnore relies on both matching what is on screen.
 * After a successful append OnIgnore calls Refresh again, so the lists reflect the changed file.
 */
#include "ui/preview_dlg.h"

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <utility>

#include "base/counted.h"
#include "package/build_plan.h"
#include "package/display_text.h"
#include "package/ignore_rules.h"
#include "platform/wide_text.h"
#include "res/resource.h"
#include "ui/list_view.h"

namespace {

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  return wide;
}

// The last line of a preview: the package, and the counts as build --dry-run gives them.
std::string Totals(const package::DryRun& run) {
  const package::BuildResult& result = run.build;
  return package::DryRunTotals(package::DisplayText(result.packageFileName), result.filesPacked,
                               result.bytesPacked, result.ignored.size(), result.leftOut.size());
}

}  // namespace

CPreviewDlg::CPreviewDlg(std::string sourcePath, CWnd* parent)
    : CDialog(IDD_PREVIEW, parent), m_sourcePath(std::move(sourcePath)) {}

BOOL CPreviewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND entries = GetDlgItem(IDC_PREVIEW_LIST).m_hWnd;
  RECT area;
  ::GetClientRect(entries, &area);
  // A client rectangle starts at 0, so its right edge is its width. Space for a vertical scroll
  // bar is taken off before halving: 420 wide with a 17 pixel bar gives two columns of 201.
  const int pathWidth = (area.right - ::GetSystemMetrics(SM_CXVSCROLL)) / 2;
  AddColumns(entries, {{L"Entry", pathWidth}, {L"What the build does", pathWidth}});
  HWND hints = GetDlgItem(IDC_PREVIEW_HINTS).m_hWnd;
  ::GetClientRect(hints, &area);
  AddColumns(hints, {{L"Consider ignoring", (area.right - ::GetSystemMetrics(SM_CXVSCROLL)) / 2},
                     {L"Why, and the pattern", (area.right - ::GetSystemMetrics(SM_CXVSCROLL)) / 2}});
  Refresh();
  return TRUE;
}

bool CPreviewDlg::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && IsCommand(wParam, IDC_PREVIEW_IGNORE, BN_CLICKED)) {
    OnIgnore();
    return true;
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

// Plans anew on each call, because OnIgnore may just have changed the ignore file. Both lists are
// emptied before filling, or a second call would add its rows to the old ones.
void CPreviewDlg::Refresh() {
  package::BuildOptions options;
  options.reportOmissions = true;
  const package::BuildPlan plan = package::PlanBuild(m_sourcePath);
  const package::DryRun run = package::DryRunBuild(plan, options);
  const package::BuildResult& result = run.build;
  // The name is joined on without a separator, so plan.folder has to end in one. An empty
  // m_ignoreFile means there is nowhere to add a pattern: it disables the button here and stops
  // OnIgnore.
  m_ignoreFile = plan.pathPlanned() && plan.packsFolder() ? plan.folder + package::kIgnoreFileName : "";

  HWND entries = GetDlgItem(IDC_PREVIEW_LIST).m_hWnd;
  HWND hints = GetDlgItem(IDC_PREVIEW_HINTS).m_hWnd;
  ::SendMessageW(entries, LVM_DELETEALLITEMS, 0, 0);
  ::SendMessageW(hints, LVM_DELETEALLITEMS, 0, 0);
  for (const package::DryRunRecord& record : run.records)
    AddRow(entries, record.path, base::Counted(record.size, "byte", "bytes"));
  for (const package::Omission& omission : result.omissions)
    AddRow(entries, package::InFolder(omission.path, plan.folder),
           (omission.passedOver ? "passed over: " : "left out: ") + omission.reason);
  for (const package::IgnoredEntry& ignored : result.ignored)
    AddRow(entries, package::InFolder(ignored.path, plan.folder),
           std::string("ignored: ") + package::kIgnoreFileName + " line " + std::to_string(ignored.line) +
               ": " + package::DisplayFileLine(ignored.rule));
  // Hint rows go in by the order of m_hints, since OnIgnore uses the selected row number as an
  // index into it.
  m_hints = result.hints;
  for (const package::WorkFileHint& hint : m_hints)
    AddRow(hints, package::InFolder(hint.path, plan.folder), hint.what + " (pattern " + hint.pattern + ")");
  if (!m_hints.empty())
    ListView_SetItemState(hints, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ::EnableWindow(GetDlgItem(IDC_PREVIEW_IGNORE).m_hWnd, !m_hints.empty() && !m_ignoreFile.empty());
  // A build that cannot begin says why, as the packager's status line would.
  const bool planned = run.kind != nullptr && result.outcome != package::BuildOutcome::kFailed;
  GetDlgItem(IDC_PREVIEW_TOTALS).SetWindowTextUtf8(planned ? Totals(run) : result.statusText);
}

void CPreviewDlg::OnIgnore() {
  HWND hints = GetDlgItem(IDC_PREVIEW_HINTS).m_hWnd;
  const int selected = ListView_GetNextItem(hints, -1, LVNI_SELECTED);
  // The selection is -1 when no row is selected, so the sign is tested before the cast to size_t.
  if (selected < 0 || static_cast<size_t>(selected) >= m_hints.size() || m_ignoreFile.empty()) return;
  std::string error;
  if (!AppendIgnoreLine(m_ignoreFile, m_hints[static_cast<size_t>(selected)].pattern, &error)) {
    const std::wstring text = Wide(error);
    const std::wstring caption = Wide(GetWindowTextUtf8());
    ::MessageBoxW(m_hWnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  Refresh();
}

namespace {

// The system's words for a failure, without the line break it ends with.
std::string FailureText(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a buffer of its own in this pointer,
  // which LocalFree must release. It stays null if the call fails, and the result is then the
  // number, such as "error 5".
  wchar_t* text = nullptr;
  ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = text != nullptr ? text : L"";
  if (text != nullptr) ::LocalFree(text);
  // Drops a closing full stop as well: "Access is denied.\r\n" becomes "Access is denied".
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
    wide.pop_back();
  return wide.empty() ? "error " + std::to_string(code) : platform::WideToUtf8Keeping(wide);
}

}  // namespace

// Opened for appending only: every write goes to the end, so nothing the
// file holds is truncated or rewritten, even when it changes meanwhile.
bool CPreviewDlg::AppendIgnoreLine(const std::string& path, const std::string& pattern, std::string* error) {
  const std::wstring wide = platform::ExtendedLengthPath(Wide(path));
  // Read access is needed for the look at the last byte below. Without FILE_WRITE_DATA, append
  // access puts writes at the end wherever the file pointer stands, so moving it to read does no
  // harm.
  HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "Cannot add to " + path + ": " + FailureText(::GetLastError());
    return false;
  }
  std::string line = pattern + "\r\n";
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    // Starts as a line break so that a failed read adds no extra one. For a file holding just "a",
    // the byte at offset 0 is 'a', and the pattern *.obj is written as "\r\n*.obj\r\n".
    char last = '\n';
    DWORD read = 0;
    LARGE_INTEGER at;
    at.QuadPart = size.QuadPart - 1;
    if (::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, &last, 1, &read, nullptr) &&
        read == 1 && last != '\n')
      line = "\r\n" + line;
  }
  DWORD written = 0;
  const bool ok = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                  written == line.size();
  // Taken before CloseHandle, which may replace the thread's last error.
  const DWORD code = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) *error = "Cannot add to " + path + ": " + FailureText(code);
  return ok;
}
