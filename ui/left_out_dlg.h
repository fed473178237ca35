// The box of what a build left out: the build's status, then each left-out
// file or folder with its reason, in a list that wraps and scrolls.
#ifndef QUORVEL_UI_LEFT_OUT_DLG_H_
#define QUORVEL_UI_LEFT_OUT_DLG_H_

#include <string>
#include <vector>

#include "framework/dialog.h"

class CLeftOutDlg : public CDialog {
 public:
  // Texts are UTF-8; each of `leftOut` is one "path: reason" line.
  CLeftOutDlg(std::string caption, std::string status, std::vector<std::string> leftOut, CWnd* parent);
  ~CLeftOutDlg() override = default;

  // The list as the box shows it: at most kShown lines, then how many more.
  static std::string ListText(const std::vector<std::string>& leftOut);
  static constexpr size_t kShown = 20;

 protected:
  BOOL OnInitDialog() override;

 private:
  std::string m_caption;
  std::string m_status;
  std::vector<std::string> m_leftOut;
};

#endif  // QUORVEL_UI_LEFT_OUT_DLG_H_
