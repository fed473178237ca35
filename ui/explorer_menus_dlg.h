// The Explorer Menus box, from the system menu: what Explorer's menus for
// this user hold and start now, as register --check shows it, with Add and
// Remove for those who never open a console.
#ifndef QUORVEL_UI_EXPLORER_MENUS_DLG_H_
#define QUORVEL_UI_EXPLORER_MENUS_DLG_H_

#include <string>

#include "framework/dialog.h"

class CExplorerMenusDlg : public CDialog {
 public:
  explicit CExplorerMenusDlg(CWnd* parent);
  ~CExplorerMenusDlg() override = default;

 protected:
  BOOL OnInitDialog() override;
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void OnAdd();
  void OnRemove();

 private:
  // Reads the menus again and shows them under what was last done.
  void Refresh();

  // What Add or Remove did last, shown above the check; empty before.
  std::string m_outcome;
};

#endif  // QUORVEL_UI_EXPLORER_MENUS_DLG_H_
