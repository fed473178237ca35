#include "ui/quorvel_app.h"

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <string>
#include <vector>

#include "package/package_reader.h"
#include "platform/code_page.h"
#include "platform/command_line.h"
#include "ui/package_dlg.h"
#include "ui/quorvel_dlg.h"
#include "ui/start_request.h"

// The one application object; the entry point runs it.
CQuorvelApp theApp;

namespace {

// Whether `path` is a file whose header reads as a package's, as "Open
// with" on a package gives it.
bool ReadsAsPackage(const std::string& path) {
  package::FileSource source;
  std::string error;
  platform::CodePage codePage;
  if (!codePage.OpenOrDefault(0, &error) || !source.Open(path, &error)) return false;
  package::PackageReader reader(&source, &codePage, 4096);
  package::PackageHeader header;
  return reader.ReadHeader(&header);
}

}  // namespace

bool CQuorvelApp::RouteCommand(UINT id) {
  if (id == ID_HELP) {
    CWinApp::OnHelp();
    return true;
  }
  return CWinApp::RouteCommand(id);
}

BOOL CQuorvelApp::InitInstance() {
  AfxEnableControlContainer();
  // The package window's list.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&controls);

  // The wide command line, so that every name of a path arrives whole.
  std::vector<std::string> arguments = platform::CommandLineArguments(0, nullptr);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  StartRequest request = ReadStartArguments(arguments);
  // Explorer starts a verb once per selected item: one process builds them all.
  if (request.mode == StartRequest::Mode::kBuild && HandOverOrGather(&request.paths)) return FALSE;

  std::string boxText;
  if (request.mode == StartRequest::Mode::kOpen) {
    const std::string& path = request.paths.front();
    if (!ReadsAsPackage(path)) {
      request.mode = StartRequest::Mode::kDialog;
    } else {
      CPackageDlg packageDlg(path, nullptr);
      m_pMainWnd = &packageDlg;
      packageDlg.DoModal();
      m_pMainWnd = nullptr;
      // Build It Again goes on in the packager, with the item's path.
      if (packageDlg.GetBuildAgainPath().empty()) return FALSE;
      request.paths = {packageDlg.GetBuildAgainPath()};
    }
  }

  CQuorvelDlg dlg;
  dlg.SetStartRequest(request.mode == StartRequest::Mode::kBuild, request.paths, request.refusal);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;

  // The dialog has ended, and with it the program.
  return FALSE;
}
