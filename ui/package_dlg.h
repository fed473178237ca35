// The package window: a package's header, every record in a list that
// fills while a thread of its own reads the package, whether the package
// is sound as verify judges it, and the item or chosen records extracted.
#ifndef QUORVEL_UI_PACKAGE_DLG_H_
#define QUORVEL_UI_PACKAGE_DLG_H_

#include <windows.h>
// commctrl.h needs windows.h first.
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "package/extract_package.h"

class CPackageDlg : public CDialog {
 public:
  // `packagePath` is UTF-8.
  CPackageDlg(std::string packagePath, CWnd* parent);
  ~CPackageDlg() override;

  // After Build It Again: the source path that builds the extracted item
  // again, for the packager's box; empty otherwise.
  const std::string& GetBuildAgainPath() const { return m_buildAgainPath; }

  // One record as the list shows it.
  struct Row {
    uint64_t number = 0;  // in package order, from 1
    uint64_t offset = 0;
    uint64_t size = 0;
    std::wstring path;
    std::wstring folded;  // the path in lower case, for the filter
  };

 protected:
  BOOL OnInitDialog() override;
  // Enter in the filter box keeps the window open.
  void OnOK() override {}
  // Esc, the close box or Close: ends the reading and the window.
  void OnCancel() override;
  bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // What the reading thread hands over; guarded by `mutex` but for the flags.
  struct Reading {
    std::mutex mutex;
    std::vector<Row> arrived;
    std::string info;     // the header, once read
    std::string verdict;  // once the end or a fault is reached
    bool finished = false;
    std::atomic<bool> stop{false};
    // A hand-over message is on its way; the thread posts no second.
    std::atomic<bool> posted{false};
    std::thread thread;
  };
  static void ReadPackage(const std::string& path, Reading* reading, HWND window);

  // Extract Item on a thread of its own; the counts are the extracting
  // thread's, the result is read once it has ended.
  struct Extraction {
    std::atomic<uint64_t> filesDone{0}, fileCount{0};
    std::atomic<size_t> leftAlone{0};
    package::ExtractResult result;
    std::thread thread;
  };
  void OnExtractProgress();
  // The extracting thread has ended: its result in the item line.
  void OnExtractDone();
  void EndExtraction();

  void OnRecordsArrived();
  void OnFilterChange();
  void OnColumnClick(int column);
  void OnGetDispInfo(NMLVDISPINFOW* info);
  void OnExtractItem();
  void OnExtractSelected();
  void OnBuildAgain();
  void OnSize();
  // The rows that pass the filter, in the order the author asked for.
  void ShowRows(bool keepSelection);
  bool Passes(const Row& row) const;
  void SortShown();
  // Record numbers of the selected rows, in package order.
  std::vector<uint64_t> SelectedNumbers() const;
  void SetItemLine(const std::string& text);

  std::string m_packagePath;
  std::unique_ptr<Reading> m_reading;
  std::unique_ptr<Extraction> m_extraction;
  std::vector<Row> m_rows;
  std::vector<size_t> m_shown;  // indices into m_rows
  std::wstring m_filter;        // folded
  int m_sortColumn = -1;        // -1: package order
  bool m_sortDescending = false;
  std::wstring m_cellText;
  std::string m_buildAgainPath, m_itemSourcePath;
  // The client size and the controls' places the template gave, for sizing.
  SIZE m_initialClient{};
  SIZE m_initialWindow{};
  std::vector<std::pair<int, RECT>> m_initialPlaces;
};

#endif  // QUORVEL_UI_PACKAGE_DLG_H_
