// The progress line of build and extract: once a run has gone on for half
// a second, one line of standard error, redrawn in place a few times a
// second, shows the files and bytes done, of how many ("counting..." until
// that is known), and every item being worked on. Nothing is shown when
// standard error is not a terminal, or with --quiet.
#ifndef QUORVEL_CLI_PROGRESS_H_
#define QUORVEL_CLI_PROGRESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/status_line.h"

namespace cli {

class Progress {
 public:
  // Shows nothing unless `wanted` and `err` is a terminal.
  Progress(std::FILE* err, bool wanted, std::chrono::milliseconds delay = std::chrono::milliseconds(500));
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // False when nothing will ever be shown: callers may then spare the work
  // of counting.
  bool active() const { return line_.available() && wanted_; }

  // Totals grow as they are counted; until TotalsKnown the line shows none
  // and says it is counting. SetTotals gives them whole.
  void AddTotals(uint64_t files, uint64_t bytes);
  void TotalsKnown();
  void SetTotals(uint64_t files, uint64_t bytes);
  // From any thread.
  void AddDone(uint64_t files, uint64_t bytes);
  void SetDone(uint64_t files, uint64_t bytes);
  // An item being worked on, from its start to its end; several at once
  // are shown together, in the order they began.
  void StartItem(const std::string& item);
  void EndItem(const std::string& item);

  // Runs `print` with the line cleared, so that other output to the same
  // terminal never mixes with it; the line comes back at the next redraw.
  void Interrupt(const std::function<void()>& print);

  // Stops the redraws and clears the line, for the results.
  void Finish();

  // The line's text as it would be shown now.
  std::string Text();

 private:
  void Run();
  std::string TextOf(const std::vector<std::string>& items) const;

  platform::StatusLine line_;
  bool wanted_;
  std::chrono::milliseconds delay_;
  std::atomic<uint64_t> filesDone_{0}, bytesDone_{0}, filesTotal_{0}, bytesTotal_{0};
  std::atomic<bool> totalsKnown_{false};
  std::mutex mutex_;  // guards items_, stop_ and the line
  std::condition_variable wake_;
  std::vector<std::string> items_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace cli

#endif  // QUORVEL_CLI_PROGRESS_H_
