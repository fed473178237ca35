// quorvel-pack watch [--code-page N] [-o DIR] SOURCE_PATH: the package
// follows the item as the author saves.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/build_output.h"
#include "cli/commands.h"
#include "cli/verb_parser.h"
#include "package/display_text.h"
#include "package/ignore_rules.h"
#include "package/paths.h"
#include "package/watch_loop.h"
#include "platform/file_system.h"
#include "platform/file_watcher.h"

namespace cli {

namespace {

const std::string kWatchDescription =
    "Builds the package of the item that SOURCE_PATH lies in, as build does, then\n"
    "watches the item folder's whole tree (for a sound, the one file) and builds\n"
    "again each time changes have stopped for " +
    std::to_string(package::kSettleMilliseconds) +
    " ms. One line per build: the time,\n"
    "the status text, files and bytes; a failed build's line goes to standard\n"
    "error. A build whose bytes equal the package in place leaves that file\n"
    "untouched. The package goes into DIR (default: the current directory; made\n"
    "when missing), which may be the item folder itself. If the item folder\n"
    "or a folder above it is removed or renamed away, the package stays as it is\n"
    "until a folder is at the path again, and is then built from that one; an\n"
    "emptied item folder never replaces a package that holds files. A folder that\n"
    "cannot be watched is named once and the rest is watched.\n"
    "Ctrl+C (also SIGTERM and SIGHUP; Ctrl+Break or the console's close on\n"
    "Windows) ends the watch, also in the middle of a build, with no file left over.\n"
    "An item folder that is not there at the start is refused at once.\n"
    "Exit status: 0 ended by Ctrl+C, 2 wrong usage, a path that can make no\n"
    "package, an item folder that is not there, or a watch that broke.\n";

// The verb's one declaration: its arguments and how they are parsed.
struct WatchVerb {
  std::string sourcePath, outputFolder;
  package::PlanOptions planOptions;
  package::BuildOptions options;
  VerbParser parser{"watch", kWatchDescription};

  WatchVerb() {
    parser.AddCodePage(&planOptions.codePage);
    parser.AddFolder("-o,--output", &outputFolder, "write the package into DIR, not the current directory");
    parser.AddPath("SOURCE_PATH", &sourcePath, "a file inside the item folder, or the item folder")
        ->required();
  }
};

// "14:03:27.412", local time.
std::string TimeOfDay() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char text[32] = "";
  if (const std::tm* local = std::localtime(&seconds)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  char withMs[40];
  std::snprintf(withMs, sizeof withMs, "%s.%03d", text, static_cast<int>(ms));
  return withMs;
}

// The real world: the platform's watcher, the disk and the terminal.
class ProgramEnvironment : public package::WatchEnvironment {
 public:
  ProgramEnvironment(std::FILE* out, std::FILE* err, std::string outputFolder)
      : out_(out), err_(err), outputFolder_(std::move(outputFolder)) {}

  bool StartWatching(const std::string& folder, bool wholeTree, std::string* error) override {
    // An -o folder inside the item, made by the build, would be a change
    // that starts another: it is made before the item is watched. (A
    // failure is the build's to tell.)
    std::string ignored;
    if (wholeTree) MakeOutputFolder(outputFolder_, &ignored);
    return watcher_.Start(folder, wholeTree, error);
  }
  void FollowIgnoreFile(const std::string& folder) override {
    std::vector<std::string> names;
    std::string path;
    if (platform::ListNames(folder, &names)) {
      for (const std::string& name : names) {
        // With two, the build refuses until one is gone, which is a change.
        if (package::IsIgnoreFileName(name)) path = folder + name;
      }
    }
    watcher_.Follow(path);
  }
  platform::WaitOutcome WaitForChanges(int timeoutMs, std::vector<platform::FileChange>* changes,
                                       std::string* error) override {
    // Lines nobody can read end the watch; the program says why as it
    // does for every verb.
    if (outputError_ != 0) return platform::WaitOutcome::kStopped;
    return watcher_.Wait(timeoutMs, changes, error);
  }
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool FindFolder(const std::string& folder, platform::FileIdentity* identity) override {
    // With the separator at its end the path names a folder or nothing.
    return platform::IdentifyFile(folder, identity);
  }
  package::BuildResult Build(std::string_view sourcePath, const package::PlanOptions& planOptions,
                             const package::BuildOptions& options) override {
    // The package this build replaces goes only after the line about the
    // new one is out: freeing a large file's blocks takes a while.
    package::BuildPlan plan = package::PlanBuild(sourcePath, planOptions);
    // -o DIR is made once the item is there to watch, not before the watch
    // could start, and again should it go away meanwhile.
    std::string error;
    if (plan.ready() && !MakeOutputFolder(outputFolder_, &error)) {
      package::BuildResult result;
      result.outcome = package::BuildOutcome::kFailed;
      result.packageFileName = plan.packageFileName;
      result.statusText =
          "Cannot create package " + package::DisplayText(plan.packageFileName) + ": " + error;
      return result;
    }
    if (plan.pathPlanned()) replaced_.Hold(options.outputFolder + plan.packageFileName);
    return package::BuildPackage(plan, options);
  }
  void Built(const package::BuildResult& result, const std::string& line) override {
    // A failed build is an error: its line goes to standard error alone.
    Print(ExitCodeOf(result) == kExitFailed ? err_ : out_, line);
    replaced_.Release();
    PrintLeftOut(result, err_);
  }
  void Note(const std::string& line) override { Print(out_, line); }
  void Ended(const std::string& line) override { ended_ = line; }
  // Printed by the caller, once, as every verb's error.
  const std::string& ended() const { return ended_; }
  // The errno of the first line that could not be written to standard
  // output (a closed pipe, a full disk); 0 while every one was.
  int outputError() const { return outputError_; }

 private:
  // Flushed line by line: whoever reads the output wants each build as it ends.
  void Print(std::FILE* stream, const std::string& line) {
    std::fprintf(stream, "%s %s\n", TimeOfDay().c_str(), line.c_str());
    if ((std::fflush(stream) != 0 || std::ferror(stream)) && stream == out_ && outputError_ == 0)
      outputError_ = errno != 0 ? errno : EIO;
  }

  std::FILE* out_;
  std::FILE* err_;
  std::string outputFolder_;
  platform::FileWatcher watcher_;
  platform::ReplacedFileHold replaced_;
  std::string ended_;
  int outputError_ = 0;
};

}  // namespace

std::string WatchUsage() { return WatchVerb().parser.Usage(); }

int RunWatch(int argc, char** argv, std::FILE* out, std::FILE* err) {
  WatchVerb arguments;
  int exitCode;
  if (!arguments.parser.Parse(argc, argv, out, err, &exitCode)) return exitCode;
  arguments.options.outputFolder = package::AsFolderPrefix(arguments.outputFolder);
  std::string error;
  arguments.options.cancel = platform::CatchStopRequests(&error);
  if (!arguments.options.cancel) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!OutputFolderCouldBeMade(arguments.outputFolder, &error)) {
    std::fprintf(err, "quorvel-pack: %s\n", error.c_str());
    return kExitFailed;
  }
  ProgramEnvironment environment(out, err, arguments.outputFolder);
  switch (package::RunWatch(arguments.sourcePath, arguments.planOptions, arguments.options, environment)) {
    case package::WatchEnd::kStopped:
      // The failed write is reported once, with the program's other
      // output failures, from its own errno: later calls have changed it.
      if (environment.outputError() != 0) errno = environment.outputError();
      return kExitOk;
    case package::WatchEnd::kRefused:
    case package::WatchEnd::kFailed:
      break;
  }
  std::fprintf(err, "quorvel-pack: %s\n", environment.ended().c_str());
  return kExitFailed;
}

}  // namespace cli
