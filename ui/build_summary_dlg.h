// The box that several builds end with: how many packages were made, then
// each package with its status line, those that did not go cleanly first.
#ifndef QUORVEL_UI_BUILD_SUMMARY_DLG_H_
#define QUORVEL_UI_BUILD_SUMMARY_DLG_H_

#include <string>
#include <vector>

#include "framework/dialog.h"

class CBuildSummaryDlg : public CDialog {
 public:
  // One build: the package it makes (or the path, when it names none) and
  // its status line, UTF-8.
  struct Row {
    std::string package;
    std::string status;
  };
  // The rows in the order the box lists them.
  CBuildSummaryDlg(std::string caption, std::string summary, std::vector<Row> rows, CWnd* parent);
  ~CBuildSummaryDlg() override = default;

 protected:
  BOOL OnInitDialog() override;
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // The selected rows, or all of them, onto the clipboard (Ctrl+C).
  void OnCopy();

  std::string m_caption;
  std::string m_summary;
  std::vector<Row> m_rows;
};

#endif  // QUORVEL_UI_BUILD_SUMMARY_DLG_H_
