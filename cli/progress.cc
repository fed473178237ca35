/*
 * Keeps counters and a list of running items that callers update, and redraws one status line from
 * them on a thread of its own. The counters are atomics, changed without the lock; the items, the
 * stop flag and the line share one mutex. Finish ends the thread, and the destructor calls it.
 */
#include "cli/progress.h"

#include <algorithm>

#include "package/display_text.h"

namespace cli {

namespace {

std::string MiB(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

Progress::Progress(std::FILE* err, bool wanted, std::chrono::milliseconds delay)
    : line_(err), wanted_(wanted), delay_(delay) {
  if (active()) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() { Finish(); }

// May run twice, as by a caller and then the destructor: the second call finds nothing to join.
void Progress::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    line_.Clear();
  }
  wake_.notify_all();
  // Joined with the mutex released, since Run must take it again to see stop_ and return.
  if (thread_.joinable()) thread_.join();
}

void Progress::AddTotals(uint64_t files, uint64_t bytes) {
  filesTotal_ += files;
  bytesTotal_ += bytes;
}

void Progress::TotalsKnown() { totalsKnown_ = true; }

void Progress::SetTotals(uint64_t files, uint64_t bytes) {
  filesTotal_ = files;
  bytesTotal_ = bytes;
  // Set last, so that a redraw that sees it also sees the totals.
  totalsKnown_ = true;
}

void Progress::AddDone(uint64_t files, uint64_t bytes) {
  filesDone_ += files;
  bytesDone_ += bytes;
}

void Progress::SetDone(uint64_t files, uint64_t bytes) {
  filesDone_ = files;
  bytesDone_ = bytes;
}

void Progress::StartItem(const std::string& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(item);
}

void Progress::EndItem(const std::string& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes out one entry, so a name begun twice stays until its second end.
  auto found = std::find(items_.begin(), items_.end(), item);
  if (found != items_.end()) items_.erase(found);
}

// `print` runs under the mutex, so it must not call StartItem, EndItem, Text, Finish or Interrupt,
// which would lock it again.
void Progress::Interrupt(const std::function<void()>& print) {
  std::lock_guard<std::mutex> lock(mutex_);
  line_.Clear();
  print();
}

std::string Progress::Text() {
  std::lock_guard<std::mutex> lock(mutex_);
  return TextOf(items_);
}

std::string Progress::TextOf(const std::vector<std::string>& items) const {
  const uint64_t files = filesDone_, bytes = bytesDone_;
  std::string text;
  if (totalsKnown_) {
    // A count passes its total when files grow meanwhile.
    text = std::to_string(files) + " of " + std::to_string(std::max<uint64_t>(filesTotal_, files)) +
           " files, " + MiB(bytes) + " of " + MiB(std::max<uint64_t>(bytesTotal_, bytes)) + " MiB";
  } else {
    // A total still being counted would read as one that is too small.
    text = std::to_string(files) + " files, " + MiB(bytes) + " MiB done (counting...)";
  }
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? ": " : ", ") + package::DisplayText(items[i]);
  return text;
}

void Progress::Run() {
  auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  // Waiting releases the mutex, so items can change meanwhile; a run that finishes within the
  // delay never draws.
  if (wake_.wait_until(lock, start + delay_, [this] { return stop_; })) return;
  while (!stop_) {
    line_.Show(TextOf(items_));
    wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; });
  }
}

}  // namespace cli
