/*
 * Lists a package's records while they are being read, and extracts them. ReadPackage runs on its
 * own thread and hands rows, header text and verdict through Reading; a posted message has
 * OnRecordsArrived take them over on the window's thread. m_rows only grows, in package order,
 * while m_shown holds the indices that pass the filter, sorted, so a list position has meaning
 * only through m_shown. Extracting the item takes a second thread, a timer and a closing message;
 * selected records are extracted on the window's thread. Both threads hold raw pointers and must
 * be joined before their structures go.
 */
#include "ui/package_dlg.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/counted.h"
#include "framework/folder_dialog.h"
#include "package/extract_package.h"
#include "package/package_kind.h"
#include "package/package_reader.h"
#include "platform/code_page.h"
#include "platform/extract_target.h"
#include "platform/wide_text.h"
#include "res/resource.h"

namespace {

// Sent by the reading thread when it has handed over rows or finished.
constexpr UINT kRecordsMessage = WM_APP + 2;
// Sent by the extracting thread when Extract Item has ended.
constexpr UINT kExtractDoneMessage = WM_APP + 3;
// The extraction's progress, shown while it runs.
constexpr UINT_PTR kExtractTimer = 1;
constexpr UINT kExtractTickMs = 200;
// The reading thread hands over at least this often, so that the list
// fills as the package is read.
constexpr auto kHandOverEvery = std::chrono::milliseconds(50);

// The values are the columns' positions as OnInitDialog inserts them, and come back as iSubItem in
// the list's messages; the two orders must stay the same.
enum Column { kPathColumn, kSizeColumn, kOffsetColumn };

std::wstring Wide(const std::string& text) {
  std::wstring wide;
  platform::Utf8ToWide(text, &wide);
  return wide;
}

// Rows and filter both go through here, which is what makes the filter ignore case. CharLowerBuffW
// works in place on the given length; an empty text is returned as it is.
std::wstring Folded(std::wstring text) {
  if (!text.empty()) ::CharLowerBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// The kind a package's file name tells: the word before its first '_'.
std::string KindOf(const std::string& packagePath) {
  const size_t slash = packagePath.find_last_of("\\/");
  const std::string name = packagePath.substr(slash == std::string::npos ? 0 : slash + 1);
  // "a_b_c.x" gives the word "a". A name without '_' gives npos, so the whole name with its
  // extension is compared and normally matches no kind.
  const std::string word = name.substr(0, name.find('_'));
  for (package::PackageKind kind :
       {package::PackageKind::outing, package::PackageKind::fish, package::PackageKind::sound,
        package::PackageKind::food, package::PackageKind::combo}) {
    if (word == package::PackageKindName(kind)) return word;
  }
  return "unknown (the file name tells none)";
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes of the reader's current record, for the extract target.
class RecordContent : public platform::FileContent {
 public:
  // The reader is borrowed and must stand on the record to write: a further Next on it would
  // change what ReadData returns.
  explicit RecordContent(package::PackageReader* reader) : m_reader(reader) {}
  bool Next(std::string_view* piece) override { return m_reader->ReadData(piece); }
  bool failed() const override { return m_reader->failed(); }

 private:
  package::PackageReader* m_reader;
};

}  // namespace

CPackageDlg::CPackageDlg(std::string packagePath, CWnd* parent)
    : CDialog(IDD_PACKAGE, parent), m_packagePath(std::move(packagePath)) {}

CPackageDlg::~CPackageDlg() {
  // Destroying a thread that is still joinable ends the program, so both are joined here in case
  // the box went without OnCancel. After OnCancel neither is joinable and this does nothing.
  if (m_extraction && m_extraction->thread.joinable()) m_extraction->thread.join();
  if (m_reading && m_reading->thread.joinable()) {
    m_reading->stop = true;
    m_reading->thread.join();
  }
}

BOOL CPackageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowTextUtf8(FileNameOf(m_packagePath) + " - Package");

  RECT client, window;
  GetClientRect(&client);
  ::GetWindowRect(m_hWnd, &window);
  // A client area starts at 0,0, so its right and bottom are its width and height. OnSize measures
  // its changes from this size.
  m_initialClient = {client.right, client.bottom};
  m_initialWindow = {window.right - window.left, window.bottom - window.top};
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT place;
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    // The places are kept in client coordinates, as DeferWindowPos takes them for child windows.
    // Until the first one is stored OnSize does nothing, so an early WM_SIZE does no harm.
    m_initialPlaces.emplace_back(::GetDlgCtrlID(child), place);
  }

  CWnd list = GetDlgItem(IDC_PACKAGE_LIST);
  list.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  RECT listArea;
  list.GetClientRect(&listArea);
  // The path column gets what the two number columns and a vertical scroll bar leave: a list 600
  // wide with a bar of 17 gives 600 - 180 - 17 = 403. Without room for the bar, a horizontal one
  // would appear once the rows overflow.
  const int numberWidth = 90;
  struct {
    const wchar_t* title;
    int width, format;
  } columns[] = {{L"Path", listArea.right - 2 * numberWidth - ::GetSystemMetrics(SM_CXVSCROLL), LVCFMT_LEFT},
                 {L"Size", numberWidth, LVCFMT_RIGHT},
                 {L"Offset", numberWidth, LVCFMT_RIGHT}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.pszText = const_cast<wchar_t*>(columns[i].title);
    column.cx = columns[i].width;
    column.fmt = columns[i].format;
    ::SendMessageW(list.m_hWnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }

  GetDlgItem(IDC_PACKAGE_INFO).SetWindowTextUtf8("Package: " + m_packagePath);
  GetDlgItem(IDC_PACKAGE_VERDICT).SetWindowTextUtf8("Reading the package...");
  m_reading = std::make_unique<Reading>();
  // std::thread copies the path, so the thread's reference is to its own copy. The Reading pointer
  // is not copied in depth: m_reading must live until the join.
  m_reading->thread = std::thread(ReadPackage, m_packagePath, m_reading.get(), m_hWnd);
  return TRUE;  // the filter box, the first tab stop, takes the focus
}

// On the reading thread: the reader that list and verify use, its rows
// handed over in batches.
void CPackageDlg::ReadPackage(const std::string& path, Reading* reading, HWND window) {
  std::vector<Row> batch;
  // Moves the batch over under the lock, and with it the header text or verdict when given; null
  // leaves those as they were. The verdict also sets finished, so the window cannot see one
  // without the other.
  auto handOver = [&](std::string* info, std::string* verdict) {
    {
      std::lock_guard<std::mutex> lock(reading->mutex);
      if (reading->arrived.empty()) {
        reading->arrived.swap(batch);
      } else {
        std::move(batch.begin(), batch.end(), std::back_inserter(reading->arrived));
      }
      // After the move the batch still holds emptied rows, which would go over again as blanks
      // with the next hand-over.
      batch.clear();
      if (info != nullptr) reading->info = std::move(*info);
      if (verdict != nullptr) {
        reading->verdict = std::move(*verdict);
        reading->finished = true;
      }
    }
    // exchange returns the old value, so only the first hand-over since the window last cleared
    // the flag posts a message. Later ones add to arrived and are taken along by that message,
    // which keeps a fast reader from flooding the queue.
    if (!reading->posted.exchange(true)) ::PostMessageW(window, kRecordsMessage, 0, 0);
  };

  platform::CodePage codePage;
  package::FileSource source;
  std::string error;
  // The first step to fail stops the others, and its error goes over as the verdict, so the window
  // shows it in place of a result.
  if (!codePage.OpenOrDefault(0, &error) || !source.Open(path, &error)) {
    handOver(nullptr, &error);
    return;
  }
  package::PackageReader reader(&source, &codePage);
  package::PackageHeader header;
  if (reader.ReadHeader(&header)) {
    std::string info = "Package: " + FileNameOf(path) + "    Kind: " + KindOf(path) +
                       "    Code page: " + std::to_string(codePage.number()) +
                       "\r\nHeader line 2: " + reader.Shown(header.fileName) +
                       "\r\nContent path: " + reader.Shown(header.contentPath);
    handOver(&info, nullptr);
    package::PackageRecord record;
    auto lastHandOver = std::chrono::steady_clock::now();
    // Ends on a stop, at the package's end or at a fault; the lines below tell the three apart.
    // The stop flag is looked at between records.
    while (!reading->stop && reader.Next(&record)) {
      Row row;
      row.number = record.number;
      row.offset = record.offset;
      row.size = record.size;
      row.path = Wide(record.ShownPath());
      row.folded = Folded(row.path);
      batch.push_back(std::move(row));
      // Batches follow the speed of reading: at 1 ms a record, about 50 rows go over at a time.
      // What is left at the end goes with the verdict.
      if (std::chrono::steady_clock::now() - lastHandOver >= kHandOverEvery) {
        handOver(nullptr, nullptr);
        lastHandOver = std::chrono::steady_clock::now();
      }
    }
  }
  // A stopped reading has met no fault but has not seen the whole package either, so without this
  // return it would be reported as OK.
  if (reading->stop) return;
  std::string verdict = reader.failed()
                            ? package::FaultText(path, reader.fault())
                            : "OK: " + base::FilesAndBytes(reader.fileCount(), reader.byteTotal());
  handOver(nullptr, &verdict);
}

bool CPackageDlg::RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case kRecordsMessage:
      OnRecordsArrived();
      return true;
    case kExtractDoneMessage:
      OnExtractDone();
      return true;
    case WM_TIMER:
      // A break here and below leaves the message to the base class; returning true marks it as
      // handled.
      if (wParam != kExtractTimer) break;
      OnExtractProgress();
      return true;
    case WM_SIZE:
      OnSize();
      return true;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      // The window cannot be made smaller than the template's size, so OnSize need not deal with
      // controls pushed over each other. Before OnInitDialog the size is still zero and sets no
      // limit.
      limits->ptMinTrackSize = {m_initialWindow.cx, m_initialWindow.cy};
      return true;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != IDC_PACKAGE_LIST) break;
      if (header->code == LVN_GETDISPINFOW) {
        OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
        return true;
      }
      if (header->code == LVN_COLUMNCLICK) {
        OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return true;
      }
      break;
    }
    case WM_COMMAND:
      if (IsCommand(wParam, IDC_PACKAGE_FILTER, EN_CHANGE)) {
        OnFilterChange();
        return true;
      }
      if (IsCommand(wParam, IDC_EXTRACT_ITEM, BN_CLICKED)) {
        OnExtractItem();
        return true;
      }
      if (IsCommand(wParam, IDC_EXTRACT_SELECTED, BN_CLICKED)) {
        OnExtractSelected();
        return true;
      }
      if (IsCommand(wParam, IDC_BUILD_AGAIN, BN_CLICKED)) {
        OnBuildAgain();
        return true;
      }
      break;
  }
  return CDialog::RouteMessage(message, wParam, lParam, result);
}

// An extraction cannot be stopped half-way: closing waits for it to end.
void CPackageDlg::OnCancel() {
  // The flag goes first, or the join would wait for the whole package. Both threads post their
  // messages and do not send them, so neither can be waiting for this thread while it waits for
  // them. They are joined before the base class ends the box, whose window they post to.
  m_reading->stop = true;
  if (m_reading->thread.joinable()) m_reading->thread.join();
  if (m_extraction) EndExtraction();
  CDialog::OnCancel();
}

void CPackageDlg::OnRecordsArrived() {
  // The flag must be cleared before the rows are taken. Cleared afterwards, rows handed over in
  // between would find it still set, post no message and stay unseen until a later hand-over. In
  // this order the worst case is one more message that finds nothing.
  m_reading->posted = false;
  std::vector<Row> arrived;
  std::string info, verdict;
  bool finished;
  {
    std::lock_guard<std::mutex> lock(m_reading->mutex);
    arrived.swap(m_reading->arrived);
    info.swap(m_reading->info);
    // Copied where the header is swapped out: a further message after the end still finds the
    // verdict to show, while an empty info leaves the header line alone.
    verdict = m_reading->verdict;
    finished = m_reading->finished;
  }
  if (!info.empty()) GetDlgItem(IDC_PACKAGE_INFO).SetWindowTextUtf8(info);
  // Only the new rows are filtered: with 300 held and 50 arriving, i runs from 300 to 349. Indices
  // already in m_shown stay right because rows are only appended.
  const size_t first = m_rows.size();
  std::move(arrived.begin(), arrived.end(), std::back_inserter(m_rows));
  for (size_t i = first; i < m_rows.size(); ++i) {
    if (Passes(m_rows[i])) m_shown.push_back(i);
  }
  if (m_sortColumn >= 0) SortShown();
  // In package order new rows come after the old ones, so neither a full repaint nor a scroll is
  // needed. Under a sort they may land anywhere among the visible rows, hence the repaint that
  // follows.
  ListView_SetItemCountEx(GetDlgItem(IDC_PACKAGE_LIST).m_hWnd, static_cast<int>(m_shown.size()),
                          LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  if (m_sortColumn >= 0) ::InvalidateRect(GetDlgItem(IDC_PACKAGE_LIST).m_hWnd, nullptr, FALSE);
  GetDlgItem(IDC_PACKAGE_VERDICT)
      .SetWindowTextUtf8(finished ? verdict
                                  : "Reading the package... " + std::to_string(m_rows.size()) + " records");
}

bool CPackageDlg::Passes(const Row& row) const {
  return m_filter.empty() || row.folded.find(m_filter) != std::wstring::npos;
}

void CPackageDlg::SortShown() {
  auto key = [this](size_t index) -> const Row& { return m_rows[index]; };
  auto less = [&](size_t a, size_t b) {
    // Sorting down swaps the operands and does not negate the result: negated, equal rows would
    // each come before the other, which std::sort does not allow.
    const Row& left = key(m_sortDescending ? b : a);
    const Row& right = key(m_sortDescending ? a : b);
    switch (m_sortColumn) {
      case kPathColumn:
        if (left.folded != right.folded) return left.folded < right.folded;
        break;
      case kSizeColumn:
        if (left.size != right.size) return left.size < right.size;
        break;
      default:
        break;
    }
    // Equal keys, and the offset column, fall back to the record number, so the order is always
    // definite. Records 3 and 7 of equal size show as 3, 7 going up and 7, 3 going down.
    return left.number < right.number;
  };
  std::sort(m_shown.begin(), m_shown.end(), less);
}

void CPackageDlg::ShowRows(bool keepSelection) {
  HWND list = GetDlgItem(IDC_PACKAGE_LIST).m_hWnd;
  // The list keeps its selection by position, and after a new filter or sort the same position may
  // hold another record. Index -1 means all items.
  if (!keepSelection) ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Built anew from m_rows, the list is in package order already, so a sort column of -1 needs no
  // sorting.
  m_shown.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (Passes(m_rows[i])) m_shown.push_back(i);
  }
  if (m_sortColumn >= 0) SortShown();
  ListView_SetItemCountEx(list, static_cast<int>(m_shown.size()), 0);
  ::InvalidateRect(list, nullptr, FALSE);
}

void CPackageDlg::OnFilterChange() {
  std::wstring filter;
  platform::Utf8ToWide(GetDlgItem(IDC_PACKAGE_FILTER).GetWindowTextUtf8(), &filter);
  m_filter = Folded(filter);
  ShowRows(false);
}

// A first click sorts up, a second on the same column down; the offset
// column is package order.
void CPackageDlg::OnColumnClick(int column) {
  // Package order is held as -1 so that it costs no sort. Path clicked twice from the start goes
  // up, then down. Offset clicked at the start matches -1 at once, so it turns to descending and
  // is stored as kOffsetColumn; the next click does not match that value and returns to -1,
  // package order.
  const int sortColumn = column == kOffsetColumn ? -1 : column;
  const int current = m_sortColumn;
  m_sortDescending = sortColumn == current && !m_sortDescending;
  m_sortColumn = sortColumn;
  if (m_sortDescending && m_sortColumn < 0) m_sortColumn = kOffsetColumn;
  ShowRows(false);
}

void CPackageDlg::OnGetDispInfo(NMLVDISPINFOW* info) {
  LVITEMW& item = info->item;
  // The list may ask for other parts of an item, or for a row that is no longer in m_shown; both
  // are left unanswered.
  if ((item.mask & LVIF_TEXT) == 0 || item.iItem < 0 || static_cast<size_t>(item.iItem) >= m_shown.size())
    return;
  const Row& row = m_rows[m_shown[static_cast<size_t>(item.iItem)]];
  switch (item.iSubItem) {
    case kPathColumn:
      m_cellText = row.path;
      break;
    case kSizeColumn:
      m_cellText = std::to_wstring(row.size);
      break;
    default:
      m_cellText = std::to_wstring(row.offset);
      break;
  }
  // The list reads the text after this method has returned, so it lies in a member and not in a
  // local; the next cell asked for overwrites it.
  item.pszText = const_cast<wchar_t*>(m_cellText.c_str());
}

void CPackageDlg::SetItemLine(const std::string& text) {
  GetDlgItem(IDC_PACKAGE_ITEM).SetWindowTextUtf8(text);
}

// The extraction runs beside the window, which keeps answering and shows
// how far it has come; the extract buttons wait until it has ended.
void CPackageDlg::OnExtractItem() {
  // m_extraction doubles as the sign that an extraction runs; OnExtractDone empties it again.
  if (m_extraction) return;
  CFolderDialog picker("Extract the item into", this);
  if (picker.DoModal() != IDOK) return;
  package::ExtractRequest request;
  request.packagePath = m_packagePath;
  request.targetFolder = picker.GetFolderPath();
  request.asItem = true;
  m_extraction = std::make_unique<Extraction>();
  Extraction* extraction = m_extraction.get();
  // Called while the package is extracted, on that thread, so it touches only the atomic counts
  // and not the window. OnExtractProgress reads them at each tick.
  request.progress = [extraction](const package::ExtractProgress& progress) {
    extraction->fileCount = progress.fileCount;
    extraction->filesDone = progress.filesDone;
  };
  // A disabled button cannot keep the focus: the list takes it, so that
  // the keyboard still reaches the window.
  for (int id : {IDC_EXTRACT_ITEM, IDC_EXTRACT_SELECTED, IDC_BUILD_AGAIN}) {
    HWND button = GetDlgItem(id).m_hWnd;
    if (::GetFocus() == button) GotoDlgCtrl(GetDlgItem(IDC_PACKAGE_LIST));
    ::EnableWindow(button, FALSE);
  }
  SetItemLine("Extracting the item...");
  HWND window = m_hWnd;
  // The result is a plain structure, written before the message is posted and read by the window
  // only after the join, so it needs no lock.
  extraction->thread = std::thread([extraction, window, request = std::move(request)] {
    extraction->result =
        package::ExtractPackage(request, [extraction](const std::string&) { ++extraction->leftAlone; });
    ::PostMessageW(window, kExtractDoneMessage, 0, 0);
  });
  ::SetTimer(m_hWnd, kExtractTimer, kExtractTickMs, nullptr);
}

void CPackageDlg::OnExtractProgress() {
  // A tick can come before the number of files is known, or after OnExtractDone has emptied
  // m_extraction; the line then stays as it is.
  if (!m_extraction || m_extraction->fileCount == 0) return;
  SetItemLine("Extracting the item... " + std::to_string(m_extraction->filesDone.load()) + " of " +
              base::Counted(m_extraction->fileCount, "file", "files"));
}

void CPackageDlg::EndExtraction() {
  ::KillTimer(m_hWnd, kExtractTimer);
  // Needs m_extraction to be set. From OnExtractDone the thread has posted its last message and
  // the wait is short; from OnCancel it lasts as long as the extraction does.
  if (m_extraction->thread.joinable()) m_extraction->thread.join();
}

void CPackageDlg::OnExtractDone() {
  if (!m_extraction) return;
  EndExtraction();
  // Taken into a local so that a new extraction may start, while the result stays alive until this
  // method returns.
  const std::unique_ptr<Extraction> extraction = std::move(m_extraction);
  ::EnableWindow(GetDlgItem(IDC_EXTRACT_ITEM).m_hWnd, TRUE);
  ::EnableWindow(GetDlgItem(IDC_EXTRACT_SELECTED).m_hWnd, TRUE);
  const package::ExtractResult& result = extraction->result;
  // Files left alone still make a usable item; other outcomes show the error. Build Again then
  // comes back on only if an earlier extraction in this box left a source path.
  if (result.outcome != package::ExtractOutcome::kComplete &&
      result.outcome != package::ExtractOutcome::kSomeLeftAlone) {
    SetItemLine(result.error);
    ::EnableWindow(GetDlgItem(IDC_BUILD_AGAIN).m_hWnd, !m_itemSourcePath.empty());
    return;
  }
  m_itemSourcePath = result.sourcePath;
  // Cuts the file name off: "D:\out\a\b.x" shows as "D:\out\a".
  std::string line = "The item is in " + result.sourcePath.substr(0, result.sourcePath.find_last_of('\\'));
  const size_t leftAlone = extraction->leftAlone;
  if (leftAlone > 0) line += "; " + base::Counted(leftAlone, "file", "files") + " already there left alone";
  SetItemLine(line);
  ::EnableWindow(GetDlgItem(IDC_BUILD_AGAIN).m_hWnd, TRUE);
}

void CPackageDlg::OnBuildAgain() {
  // Set here only, so a box closed in another way gives its caller an empty path.
  m_buildAgainPath = m_itemSourcePath;
  OnCancel();
}

std::vector<uint64_t> CPackageDlg::SelectedNumbers() const {
  std::vector<uint64_t> numbers;
  HWND list = GetDlgItem(IDC_PACKAGE_LIST).m_hWnd;
  for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED);
       i >= 0 && static_cast<size_t>(i) < m_shown.size(); i = ListView_GetNextItem(list, i, LVNI_SELECTED)) {
    numbers.push_back(m_rows[m_shown[static_cast<size_t>(i)]].number);
  }
  // The selection comes in list order, which may be by size or path; OnExtractSelected walks the
  // package once and needs the numbers ascending.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// The records go below the chosen folder through the extract target, which
// never leads a file outside it; a file already there is replaced only when
// the author says so in a box that names it.
void CPackageDlg::OnExtractSelected() {
  // Taken before the folder is asked for: rows may still arrive and shift under a sort while that
  // box is open, but record numbers stay the same.
  const std::vector<uint64_t> numbers = SelectedNumbers();
  if (numbers.empty()) {
    SetItemLine("Select the records to extract first");
    return;
  }
  CFolderDialog picker("Extract the selected records into", this);
  if (picker.DoModal() != IDOK) return;
  const std::string folder = picker.GetFolderPath();

  std::string error;
  platform::ExtractTarget target;
  platform::CodePage codePage;
  package::FileSource source;
  if (!target.Open(folder, false, &error) || !codePage.OpenOrDefault(0, &error) ||
      !source.Open(m_packagePath, &error)) {
    SetItemLine(error);
    return;
  }
  package::PackageReader reader(&source, &codePage);
  package::PackageHeader header;
  package::PackageRecord record;
  size_t written = 0, leftAlone = 0;
  auto wanted = numbers.begin();
  bool ok = reader.ReadHeader(&header);
  // One pass serves all records. With 3 and 8 wanted, 1 and 2 are passed over, 3 is written, 4 to
  // 7 are passed over, 8 is written, and the loop ends without reading the rest.
  while (ok && wanted != numbers.end() && reader.Next(&record)) {
    if (record.number != *wanted) continue;
    ++wanted;
    RecordContent content(&reader);
    // The first try must not replace anything; kExists is what leads to the question.
    platform::WriteOutcome outcome = target.WriteFile(record.folders, record.name, &content, false, &error);
    if (outcome == platform::WriteOutcome::kExists) {
      const std::wstring question = Wide(folder + "\\" + record.ShownPath() + " exists. Replace it?");
      const std::wstring caption = Wide(GetWindowTextUtf8());
      const int answer = ::MessageBoxW(m_hWnd, question.c_str(), caption.c_str(),
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
      // Cancel ends the run with ok still true: files written so far stay and are reported, and
      // this record is in neither count. No leaves the outcome at kExists, which counts as left
      // alone.
      if (answer == IDCANCEL) break;
      if (answer == IDYES) outcome = target.WriteFile(record.folders, record.name, &content, true, &error);
    }
    if (outcome == platform::WriteOutcome::kFailed) {
      ok = false;
      break;
    }
    ++(outcome == platform::WriteOutcome::kWritten ? written : leftAlone);
  }
  // A fault in the package also ends the loop, through Next, and its text takes the place of any
  // earlier error.
  if (reader.failed()) error = package::FaultText(m_packagePath, reader.fault());
  std::string line = ok && !reader.failed() ? "" : error + "; ";
  line += base::Counted(written, "file", "files") + " extracted into " + folder;
  if (leftAlone > 0) line += ", " + std::to_string(leftAlone) + " left as they were";
  SetItemLine(line);
}

// The list takes what the window gains; the lines below it and the buttons
// keep to the bottom, Close to the bottom right.
void CPackageDlg::OnSize() {
  if (m_initialPlaces.empty()) return;
  RECT client;
  GetClientRect(&client);
  // Measured from the template's size and not from the last one, so repeated sizing adds up no
  // drift. A client width going from 600 to 700 gives dx 100, and a Close button ending at 590
  // then ends at 690.
  const int dx = client.right - m_initialClient.cx;
  const int dy = client.bottom - m_initialClient.cy;
  HDWP moves = ::BeginDeferWindowPos(static_cast<int>(m_initialPlaces.size()));
  for (const auto& [id, place] : m_initialPlaces) {
    RECT now = place;
    switch (id) {
      case IDC_PACKAGE_INFO:
        now.right += dx;
        break;
      case IDC_PACKAGE_LIST:
        now.right += dx;
        now.bottom += dy;
        break;
      case IDC_PACKAGE_VERDICT:
      case IDC_PACKAGE_ITEM:
        now.right += dx;
        ::OffsetRect(&now, 0, dy);
        break;
      case IDC_EXTRACT_ITEM:
      case IDC_EXTRACT_SELECTED:
      case IDC_BUILD_AGAIN:
        ::OffsetRect(&now, 0, dy);
        break;
      case IDCANCEL:
        ::OffsetRect(&now, dx, dy);
        break;
      default:
        // Controls not named above keep the place the template gave them.
        continue;
    }
    if (moves != nullptr)
      moves = ::DeferWindowPos(moves, ::GetDlgItem(m_hWnd, id), nullptr, now.left, now.top,
                               now.right - now.left, now.bottom - now.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // DeferWindowPos may return a new handle, or null when it fails; after a null the whole set of
  // moves is dropped and must not be ended.
  if (moves != nullptr) ::EndDeferWindowPos(moves);
}
