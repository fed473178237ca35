/*
 * Shows what Explorer's menus hold now and lets the user add or remove them. Each button handler
 * opens the registry for itself, makes its change, leaves one sentence in m_outcome and ends in
 * Refresh, whether or not the change succeeded. Refresh reads the state anew, puts that sentence
 * above the check's text and sets both buttons from the verdict, so the box does not rely on what
 * a handler believes it did.
 */
#include "ui/explorer_menus_dlg.h"

#include <memory>

#include "platform/this_process.h"
#include "res/resource.h"
#include "shell/explorer_menus.h"

namespace {

// What the reader does to put the menus right, in the check's text.
constexpr char kPressAdd[] = "press Add";

// An edit box breaks lines at CR LF only.
std::string WithCarriageReturns(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // "a\n\nb" becomes "a\r\n\r\nb". A CR already in the text is kept, so callers must pass bare
    // LF or the line would end in CR CR LF.
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

}  // namespace

CExplorerMenusDlg::CExplorerMenusDlg(CWnd* parent) : CDialog(IDD_EXPLORER_MENUS, parent) {}

BOOL CExplorerMenusDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Refresh();
  GotoDlgCtrl(GetDlgItem(IDCANCEL));
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it on to the
  // first tab stop.
  return FALSE;
}

bool CExplorerMenusDlg::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && IsCommand(wParam, IDC_MENUS_ADD, BN_CLICKED)) {
    OnAdd();
    return true;
  }
  if (message == WM_COMMAND && IsCommand(wParam, IDC_MENUS_REMOVE, BN_CLICKED)) {
    OnRemove();
    return true;
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

void CExplorerMenusDlg::OnAdd() {
  std::string error;
  std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  const std::string folder = platform::ThisProgramFolder();
  if (!registry) {
    m_outcome = error;
  } else if (folder.empty()) {
    // Without a folder there is no path to write into the menus, so AddMenus is not called.
    m_outcome = "Cannot add Explorer's menus: the system does not say where quorvel.exe is";
  } else {
    const shell::MenuChange change = shell::AddMenus(*registry, folder);
    // changed() is asked only once ok holds, so a failure shows its error and not a word on what
    // changed.
    m_outcome = !change.ok         ? change.error
                : change.changed() ? "Added Explorer's menus."
                                   : "Explorer's menus were in place already.";
  }
  Refresh();
}

void CExplorerMenusDlg::OnRemove() {
  std::string error;
  std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  if (!registry) {
    m_outcome = error;
  } else {
    const shell::MenuChange change = shell::RemoveMenus(*registry);
    m_outcome = !change.ok         ? change.error
                : change.changed() ? "Removed Explorer's menus."
                                   : "Explorer's menus were not there: nothing to remove.";
  }
  Refresh();
}

void CExplorerMenusDlg::Refresh() {
  std::string error, text = m_outcome.empty() ? "" : m_outcome + "\n\n";
  std::unique_ptr<shell::RegistryEditor> registry = shell::OpenUserClasses(&error);
  shell::MenuCheck check;
  // In place for another copy of the program, the menus can be pointed at
  // this one.
  bool addChanges = false;
  if (registry) {
    check = shell::CheckMenus(*registry, shell::IsProgramThere);
    text += shell::CheckText(check, kPressAdd);
    const std::string folder = platform::ThisProgramFolder();
    // Any verdict but kInPlace turns Add on. In place, Add is on only when the folder is known and
    // differs from what the menus start: with an empty folder addChanges is false.
    addChanges = check.verdict != shell::MenuCheck::Verdict::kInPlace ||
                 (!folder.empty() && shell::AddingWouldChange(check, folder));
    if (check.verdict == shell::MenuCheck::Verdict::kInPlace && addChanges)
      text += "They start another copy of quorvel.exe: press Add to have them start this one.\n";
  } else {
    text += error;
    check.verdict = shell::MenuCheck::Verdict::kFailed;
  }
  GetDlgItem(IDC_MENUS_CHECK).SetWindowTextUtf8(WithCarriageReturns(text));
  // A button that can change nothing is off; the focus leaves it first.
  const bool canAdd = registry && addChanges;
  // A check that fails with the registry open still leaves Remove on; only kNotAdded or a registry
  // that did not open turns it off.
  const bool canRemove = registry && check.verdict != shell::MenuCheck::Verdict::kNotAdded;
  const HWND add = GetDlgItem(IDC_MENUS_ADD).GetSafeHwnd(),
             remove = GetDlgItem(IDC_MENUS_REMOVE).GetSafeHwnd();
  const HWND focus = ::GetFocus();
  // After a Remove that worked, the focus is still on Remove while canRemove is false, so Close
  // takes it before the button goes off.
  if ((!canAdd && focus == add) || (!canRemove && focus == remove)) GotoDlgCtrl(GetDlgItem(IDCANCEL));
  ::EnableWindow(add, canAdd);
  ::EnableWindow(remove, canRemove);
}
