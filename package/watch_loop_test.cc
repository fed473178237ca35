/*
 * Runs the watch loop against a scripted world with a fake clock, so that exact build times, watch
 * calls and user lines can be compared without sleeping or watching a real disk. A test gives
 * ScriptedEnvironment a list of steps and calls RunWatch; the loop's waits move the clock, apply
 * the steps and hand back changes, while the fake records what the loop does in public vectors.
 * The vectors are read after RunWatch returns. Because a wait with nothing left to come reports a
 * stop, a script needs no stop step of its own. Expected build times mostly follow from the 300 ms
 * settle time.
 */
#include "package/watch_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "tests/test_tree.h"

namespace package {
namespace {

using platform::FileChange;
using platform::WaitOutcome;

const char kSep = platform::kPathSeparator;

// "a/b/" with the platform's separator; a path from the root on drive C:
// where paths have drives, as a plan resolves it.
std::string P(std::string path) {
  // Converting twice does no harm: once the separator is a backslash and the drive is in front,
  // the path no longer starts with a slash. Tests rely on this when they pass a folder through
  // here and WaitForChanges converts it again.
  if (kSep == '\\' && !path.empty() && path[0] == '/') path = "C:" + path;
  for (char& c : path) {
    if (c == '/') c = kSep;
  }
  return path;
}

// One thing that happens at a time on the fake clock: changes reported, a
// folder removed or made, or the stop.
struct Step {
  // Steps are taken in list order, so these times should not decrease from one step to the next.
  int64_t atMs = 0;
  std::vector<FileChange> changes = {};
  std::vector<std::string> remove = {}, add = {};  // folders, before the changes are reported
  // Ends the wait with a stop before the step's changes are handed over, though its folder edits
  // are still made.
  bool stop = false;
  std::vector<std::string> watchable = {};  // no longer unwatchable, from this step on
};

// A scripted world: the clock moves only when the loop waits; every folder
// it asks about is in `folders` or is not there.
class ScriptedEnvironment : public WatchEnvironment {
 public:
  // Each folder below gets its own identity. The working folder is then given the identity of the
  // Lake folder under another path, so a check that compared path text instead of identities would
  // fail the working-folder case.
  explicit ScriptedEnvironment(std::vector<Step> steps) : steps_(std::move(steps)) {
    for (const char* folder :
         {"/", "/c/", "/c/outings/", "/c/outings/Lake/", "/c/outings/Lake/maps/", "/out/", "/c/sound/"}) {
      Add(P(folder));
    }
    // The working directory, after a browse, is the item folder.
    folders_[P("./")] = folders_[P("/c/outings/Lake/")];
  }

  bool StartWatching(const std::string& folder, bool wholeTree, std::string* error) override {
    // Recorded before the refusal below, so `watches` lists failed attempts too; the tests of
    // unwatchable folders count on that.
    watches.push_back(folder + (wholeTree ? " (tree)" : ""));
    if (unwatchable.count(folder) == 0) return true;
    *error = "Cannot watch " + folder + ": Permission denied";
    return false;
  }
  void FollowIgnoreFile(const std::string& folder) override {
    // The time is part of the record so that a test can tell a follow made at the change from one
    // made 300 ms later with the build.
    follows.push_back(std::to_string(now_) + " " + folder);
  }
  // Plays the next step or lets the timeout pass, whichever comes first on the fake clock. Once
  // the script is over, a wait without a timeout could only last forever, so it counts as the
  // stop; waits with a timeout still run, which lets a pending build happen before the end.
  WaitOutcome WaitForChanges(int timeoutMs, std::vector<FileChange>* changes, std::string*) override {
    ++waits;
    // The script is over; a minute on, a watch that still wakes is spinning.
    if (next_ == steps_.size() && (timeoutMs < 0 || now_ > kScriptEndMs)) return WaitOutcome::kStopped;
    // The comparison is strict, so a step due at the very moment a timer runs out is delivered
    // first. With a build due at 1300, a step at 1350 lets the build go ahead, while a step at
    // 1300 arrives before it and pushes it back to 1600 if it counts as a change.
    if (timeoutMs >= 0 && (next_ == steps_.size() || now_ + timeoutMs < steps_[next_].atMs)) {
      now_ += timeoutMs;
      return WaitOutcome::kTimedOut;
    }
    const Step& step = steps_[next_++];
    // Keeps the clock from running backwards if a step's time is already past.
    now_ = std::max(now_, step.atMs);
    // Removal comes before adding, so a folder named in both lists ends up present with a new
    // identity: that is how a script replaces a folder at its path.
    for (const std::string& folder : step.remove) folders_.erase(P(folder));
    for (const std::string& folder : step.add) Add(P(folder));
    // Unlike the two lists above, these names are not converted here, so they must already be in
    // the form P returns, as must the entries of `unwatchable`.
    for (const std::string& folder : step.watchable) unwatchable.erase(folder);
    if (step.stop) return WaitOutcome::kStopped;
    // Copied, since the step is const and the folder has to be converted to the platform's form.
    for (FileChange change : step.changes) {
      change.folder = P(change.folder);
      changes->push_back(change);
    }
    // Also returned for a step without changes, such as one that only removes a folder: the loop
    // wakes, finds nothing to take and waits again for what is left of its timeout.
    return WaitOutcome::kChanged;
  }
  int64_t NowMs() override { return now_; }
  bool FindFolder(const std::string& folder, platform::FileIdentity* identity) override {
    // The lookup is by exact text, so a folder has to be asked for with its trailing separator and
    // in the platform's form.
    auto found = folders_.find(folder);
    if (found == folders_.end()) return false;
    *identity = found->second;
    return true;
  }
  // Packs nothing and takes no time on the clock; the result is put together from the fields the
  // test has set. The two expectations hold for every build in this file, since no test sets these
  // options itself and the loop has to turn them on.
  BuildResult Build(std::string_view, const PlanOptions&, const BuildOptions& options) override {
    EXPECT_TRUE(options.keepIdenticalPackage);
    EXPECT_TRUE(options.keepFilledPackage);
    BuildResult result;
    result.outcome = cancelBuilds ? BuildOutcome::kCancelled : BuildOutcome::kComplete;
    result.statusText = "Created package outing_Lake.dat";
    result.ignoreRules = rules;
    // Must be read before the push below: the size of `builds` is still the index of the current
    // build. Builds past the end of `keptFilled` count as not kept.
    result.keptFilled = builds.size() < keptFilled.size() && keptFilled[builds.size()];
    // A cancelled build is recorded too, so a test can see that it was started.
    builds.push_back(now_);
    return result;
  }
  void Built(const BuildResult&, const std::string& line) override { lines.push_back(line); }
  void Note(const std::string& line) override { lines.push_back(line); }
  void Ended(const std::string& line) override { ended.push_back(line); }
  void AddFolder(const std::string& folder) { Add(folder); }

  // In fake milliseconds. It only matters for a loop that keeps setting timers after its script;
  // without it the retry timer would keep RunWatch from returning.
  static constexpr int64_t kScriptEndMs = 60000;

  std::vector<int64_t> builds;
  std::vector<std::string> lines, watches;
  // What ended the watch, said apart from the lines.
  std::vector<std::string> ended;
  // "TIME FOLDER" for each time the ignore file was followed.
  std::vector<std::string> follows;
  bool cancelBuilds = false;
  std::set<std::string> unwatchable;
  // For each build in turn: whether it held no file and kept the package in place.
  std::vector<bool> keptFilled;
  // Counts every wait, so zero shows that RunWatch refused before its loop began.
  int waits = 0;
  // What each build reports of the item's ignore file.
  std::shared_ptr<const IgnoreRules> rules;

 private:
  // The counter is not reset or reused, so adding a path again gives it an identity that differs
  // from the one it had. The loop tells a replaced folder from an unchanged one by that alone.
  void Add(const std::string& folder) { folders_[folder] = {1, ++lastIndex_}; }

  std::vector<Step> steps_;
  size_t next_ = 0;
  int64_t now_ = 0;
  std::map<std::string, platform::FileIdentity> folders_;
  uint64_t lastIndex_ = 0;
};

const std::string kOuting = P("/c/outings/Lake/outing.def");

// An output folder outside the item, so that no change inside the item can be taken for the
// build's own output.
BuildOptions ToOut() {
  BuildOptions options;
  options.outputFolder = P("/out/");
  return options;
}

// An ordinary change: nothing lost and no problem text. An empty name stands for a change of the
// folder at that path itself. The folder may be written with plain slashes, since WaitForChanges
// converts it.
FileChange In(const char* folder, const char* name) { return {folder, name, false}; }

struct TimingCase {
  const char* name;
  std::string source;
  BuildOptions options;
  std::vector<Step> steps;
  std::vector<int64_t> builds;  // when each build started
};

// The first build is at 0, and each later one comes 300 ms after the last change that counts. In
// the burst case the changes at 1000, 1100 and 1350 set the due time to 1300, 1400 and then 1650,
// and only the last is reached.
TEST(WatchLoopTest, BuildsOnceAtStartThenWhenChangesHaveSettled) {
  BuildOptions intoItem;
  intoItem.outputFolder = P("/c/outings/Lake/");
  // Left without an output folder, which makes the loop fall back to the working folder. The fake
  // knows that folder by another path but with the item's identity, so the package must be
  // recognised there by identity.
  BuildOptions intoWorkingFolder;
  const TimingCase cases[] = {
      {"one save", kOuting, ToOut(), {{1000, {In("/c/outings/Lake/", "readme.txt")}}}, {0, 1300}},
      {"a burst gives one build, 300 ms after its last save",
       kOuting,
       ToOut(),
       {{1000, {In("/c/outings/Lake/", "a.txt")}},
        {1100, {In("/c/outings/Lake/maps/", "b.bin"), In("/c/outings/Lake/", "a.txt")}},
        {1350, {In("/c/outings/Lake/", "a.txt")}}},
       {0, 1650}},
      {"saves further apart than the settle time give a build each",
       kOuting,
       ToOut(),
       {{1000, {In("/c/outings/Lake/", "a.txt")}}, {1400, {In("/c/outings/Lake/", "a.txt")}}},
       {0, 1300, 1700}},
      {"the package and temporary packages in the item folder start nothing",
       kOuting,
       intoItem,
       {{100, {In("/c/outings/Lake/", "quorvel-7-0123456789abcdef.tmp")}},
        {110,
         {In("/c/outings/Lake/", "outing_Lake.dat"),
          In("/c/outings/Lake/", "quorvel-7-0123456789abcdef.tmp")}}},
       {0}},
      {"a file named like the package elsewhere in the item is content",
       kOuting,
       intoItem,
       {{100, {In("/c/outings/Lake/maps/", "outing_Lake.dat")}}},
       {0, 400}},
      {"the package in the working folder, which is the item folder, starts nothing",
       kOuting,
       intoWorkingFolder,
       {{100, {In("/c/outings/Lake/", "outing_Lake.dat")}},
        {200, {In("/c/outings/Lake/", "quorvel-1-fedcba9876543210.tmp")}}},
       {0}},
      {"the package's name in the item folder, written elsewhere, is content",
       kOuting,
       ToOut(),
       {{100, {In("/c/outings/Lake/", "outing_Lake.dat")}}},
       {0, 400}},
      {"dropped changes give a build",
       kOuting,
       ToOut(),
       {{1000, {{"/c/outings/Lake/", "", true}}}},
       {0, 1300}},
      {"a sound rebuilds for its own file only",
       P("/c/sound/splash.wav"),
       ToOut(),
       {{1000, {In("/c/sound/", "other.wav")}}, {2000, {In("/c/sound/", "splash.wav")}}},
       {0, 2300}},
  };
  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEnvironment environment(c.steps);
    EXPECT_EQ(WatchEnd::kStopped, RunWatch(c.source, {}, c.options, environment));
    EXPECT_EQ(c.builds, environment.builds);
  }
}

// Only a path that can make no package ends the watch at its start; an
// ignore file that cannot be read refuses the builds until it is mended.
TEST(WatchLoopTest, AnIgnoreFileThatCannotBeReadDoesNotEndTheWatch) {
  // Real files are needed here because RunWatch plans from the disk, while the fake answers only
  // for folders it was given; the item folder is therefore made in both. The fake build does not
  // read the ignore file, so this shows only that the watch starts and is not ended by it.
  testing_support::TestTree tree;
  tree.AddFile("c/outings/Lake/outing.def", "def");
  tree.AddFile("c/outings/Lake/.quorvelignore", "[\n");
  ScriptedEnvironment environment({});
  environment.AddFolder(tree.Path("c/outings/Lake", true));
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(tree.Path("c/outings/Lake/outing.def"), {}, ToOut(), environment));
  EXPECT_TRUE(environment.ended.empty());
  ScriptedEnvironment refused({});
  EXPECT_EQ(WatchEnd::kRefused, RunWatch("/outing.def", {}, ToOut(), refused));
  EXPECT_EQ(std::vector<std::string>{"Cannot build: select a file inside the item folder"}, refused.ended);
  EXPECT_TRUE(refused.lines.empty());
}

// An item is watched with everything below it, since files at any depth are packed. A sound is one
// file, so its folder is watched without the tree.
TEST(WatchLoopTest, WatchesTheItemTreeOrTheSoundsFolder) {
  ScriptedEnvironment item({});
  RunWatch(kOuting, {}, ToOut(), item);
  EXPECT_EQ(std::vector<std::string>{P("/c/outings/Lake/") + " (tree)"}, item.watches);
  ScriptedEnvironment sound({});
  RunWatch(P("/c/sound/splash.wav"), {}, ToOut(), sound);
  EXPECT_EQ(std::vector<std::string>{P("/c/sound/")}, sound.watches);
}

// With the item and its parent gone, the loop watches the nearest folder left, /c/, then moves
// down to /c/outings/ when that returns, and then to the item itself. Its return at 3000 schedules
// a build for 3300, and the change at 3100 moves it to 3400.
TEST(WatchLoopTest, AVanishedItemFolderIsWaitedForAboveItAndBuiltWhenBack) {
  ScriptedEnvironment environment({
      {1000, {In("/c/outings/Lake/", "")}, {"/c/outings/Lake/maps/", "/c/outings/Lake/", "/c/outings/"}},
      {2000, {In("/c/", "outings")}, {}, {"/c/outings/"}},
      {3000, {In("/c/outings/", "Lake")}, {}, {"/c/outings/Lake/"}},
      {3100, {In("/c/outings/Lake/", "outing.def")}},
  });
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 3400}), environment.builds);
  const std::string lake = P("/c/outings/Lake/");
  EXPECT_EQ((std::vector<std::string>{lake + " (tree)", P("/c/"), P("/c/outings/"), lake + " (tree)"}),
            environment.watches);
  ASSERT_EQ(4u, environment.lines.size());
  EXPECT_EQ("The item folder " + lake + " is gone: waiting for it; the package stays as it is",
            environment.lines[1]);
  EXPECT_EQ("The item folder " + lake + " is back", environment.lines[2]);
}

// The removal at 1100 is reported by no change, so the loop still expects to build at 1300. Only
// the check of the folder just before the build finds it gone; the build is dropped and the next
// look says so.
TEST(WatchLoopTest, AFolderThatGoesBeforeItsBuildIsNotBuilt) {
  ScriptedEnvironment environment({
      {1000, {In("/c/outings/Lake/", "a.txt")}},
      {1100, {}, {"/c/outings/Lake/maps/", "/c/outings/Lake/"}},
  });
  RunWatch(kOuting, {}, ToOut(), environment);
  EXPECT_EQ(std::vector<int64_t>{0}, environment.builds);
  EXPECT_NE(std::string::npos, environment.lines.back().find("is gone"));
}

// Waiting is for a folder that went away; one missing at the start is a
// mistyped path, refused before anything is watched or built.
TEST(WatchLoopTest, AFolderMissingAtStartRefusesTheWatch) {
  const struct {
    std::string source, ended;
  } cases[] = {
      {P("/c/outings/Pike/outing.def"),
       "Cannot watch: the item folder " + P("/c/outings/Pike/") + " is not there"},
      {P("/c/noises/splash.wav"), "Cannot watch: the sound's folder " + P("/c/noises/") + " is not there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The step that would create the folder at 500 shows that the refusal does not wait for it:
    // the script is not even begun.
    ScriptedEnvironment environment({{500, {In("/c/outings/", "Pike")}, {}, {"/c/outings/Pike/"}}});
    EXPECT_EQ(WatchEnd::kRefused, RunWatch(c.source, {}, ToOut(), environment));
    EXPECT_EQ(std::vector<std::string>{c.ended}, environment.ended);
    EXPECT_TRUE(environment.lines.empty());
    EXPECT_TRUE(environment.builds.empty());
    EXPECT_TRUE(environment.watches.empty());
    EXPECT_EQ(0, environment.waits);
  }
}

// At 1000 the path exists again by the time the loop looks, so only the new identity reveals the
// replacement. Both lines are then said in the same look, and the tree watch is set up anew. The
// change at 1100 moves the build from 1300 to 1400.
TEST(WatchLoopTest, AFolderReplacedAtItsPathIsGoneThenBackAndBuiltFromTheNewOne) {
  // A folder above the item renamed away and a new item made at the path:
  // the watcher tells it as a change of the path (an empty name).
  ScriptedEnvironment environment({
      {1000,
       {In("/c/outings/Lake/", "")},
       {"/c/outings/", "/c/outings/Lake/"},
       {"/c/outings/", "/c/outings/Lake/"}},
      {1100, {In("/c/outings/Lake/", "outing.def")}},
  });
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 1400}), environment.builds);
  const std::string lake = P("/c/outings/Lake/");
  EXPECT_EQ((std::vector<std::string>{lake + " (tree)", lake + " (tree)"}), environment.watches);
  ASSERT_EQ(4u, environment.lines.size());
  EXPECT_EQ("The item folder " + lake + " is gone: waiting for it; the package stays as it is",
            environment.lines[1]);
  EXPECT_EQ("The item folder " + lake + " is back", environment.lines[2]);
}

// The identity is the same as before, so the loop watches again and builds at 1300 but says
// neither that the folder is gone nor that it is back. The two lines are the two builds.
TEST(WatchLoopTest, AChangeAboveThatLeavesTheFolderInPlaceIsOneQuietBuild) {
  ScriptedEnvironment environment({{1000, {In("/c/outings/Lake/", "")}}});
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 1300}), environment.builds);
  EXPECT_EQ(2u, environment.lines.size());
}

// The step at 0 ties with the first build and is delivered before it. A change that carries a
// problem is only noted: its empty name does not count as the item folder having changed, which is
// why there is a single watch. The build at 1300 comes from the plain change beside the second
// report.
TEST(WatchLoopTest, FoldersThatCannotBeWatchedAreNamedOnceAndTheWatchGoesOn) {
  const FileChange locked{P("/c/outings/Lake/locked/"), "", false,
                          "Cannot watch " + P("/c/outings/Lake/locked/") + ": Permission denied"};
  ScriptedEnvironment environment({
      {0, {locked}},
      {1000, {In("/c/outings/Lake/", "locked"), locked}},
      {3000, {In("/c/outings/Lake/", "a.txt")}},
  });
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 1300, 3300}), environment.builds);
  EXPECT_EQ(1, std::count(environment.lines.begin(), environment.lines.end(), locked.problem));
  EXPECT_EQ(1u, environment.watches.size());
}

// Each look tries the item and then falls back to its parent, so the first look and the three
// changes make four pairs of watches. The item is built only at the first of them; otherwise every
// change above it would start a build of the same folder.
TEST(WatchLoopTest, AnItemFolderThatCannotBeWatchedIsBuiltOnceAndLookedAtOnChangesAbove) {
  ScriptedEnvironment environment({
      {1000, {In("/c/outings/", "Lake")}},
      {2000, {In("/c/outings/", "Lake")}},
      {3000, {In("/c/outings/Lake/", "outing.def")}},
  });
  const std::string lake = P("/c/outings/Lake/");
  environment.unwatchable = {lake};
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ(std::vector<int64_t>{0}, environment.builds);
  const std::string outings = P("/c/outings/");
  EXPECT_EQ((std::vector<std::string>{lake + " (tree)", outings, lake + " (tree)", outings, lake + " (tree)",
                                      outings, lake + " (tree)", outings}),
            environment.watches);
  EXPECT_EQ((std::vector<std::string>{"Cannot watch " + lake + ": Permission denied",
                                      "Created package outing_Lake.dat: 0 files, 0 bytes"}),
            environment.lines);
  // Once it can be watched again, it is watched as before.
  Step mend{1000, {In("/c/outings/", "Lake")}};
  mend.watchable = {lake};
  ScriptedEnvironment mended({mend, {2000, {In("/c/outings/Lake/", "a")}}});
  mended.unwatchable = {lake};
  RunWatch(kOuting, {}, ToOut(), mended);
  EXPECT_EQ((std::vector<int64_t>{0, 1300, 2300}), mended.builds);
  EXPECT_EQ((std::vector<std::string>{lake + " (tree)", outings, lake + " (tree)"}), mended.watches);
}

TEST(WatchLoopTest, WithNothingWatchableATimerLooksAgainAFewTimesAMinute) {
  ScriptedEnvironment environment({});
  for (const char* folder : {"/c/outings/Lake/", "/c/outings/", "/out/"})
    environment.unwatchable.insert(P(folder));
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ(std::vector<int64_t>{0}, environment.builds);
  // Each look is one watch of the item and one of its parent, every 2 s.
  const size_t looks = ScriptedEnvironment::kScriptEndMs / 2000 + 1;
  EXPECT_GE(environment.watches.size(), 2 * looks);
  EXPECT_LE(environment.watches.size(), 2 * looks + 2);
  EXPECT_EQ(3u, environment.lines.size()) << "each folder named once, and the first build";
}

TEST(WatchLoopTest, AnEmptyItemKeepsAPackageWithFilesUntilFilesArrive) {
  ScriptedEnvironment environment({
      {1000,
       {In("/c/outings/Lake/", "")},
       {"/c/outings/Lake/maps/", "/c/outings/Lake/"},
       {"/c/outings/Lake/"}},
      {1500, {In("/c/outings/Lake/", "maps")}},
      {2500, {In("/c/outings/Lake/", "outing.def")}},
  });
  // One entry for each build below. The builds at 1300 and 1800 both find nothing to pack, but the
  // waiting line is said only for the first; the build at 2800 packs files and is reported as
  // usual.
  environment.keptFilled = {false, true, true, false};
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 1300, 1800, 2800}), environment.builds);
  const std::string lake = P("/c/outings/Lake/");
  EXPECT_EQ((std::vector<std::string>{
                "Created package outing_Lake.dat: 0 files, 0 bytes",
                "The item folder " + lake + " is gone: waiting for it; the package stays as it is",
                "The item folder " + lake + " is back",
                "The item folder " + lake + " holds no files yet: waiting; the package stays as it is",
                "Created package outing_Lake.dat: 0 files, 0 bytes",
            }),
            environment.lines);
}

// A cancelled build is how a stop reaches the loop while it builds. The loop returns before it
// reports the result, so the change at 1000 is not waited for.
TEST(WatchLoopTest, AStopDuringABuildEndsTheWatchWithoutALine) {
  ScriptedEnvironment environment({{1000, {In("/c/outings/Lake/", "a.txt")}}});
  environment.cancelBuilds = true;
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ(std::vector<int64_t>{0}, environment.builds);
  EXPECT_TRUE(environment.lines.empty());
}

// The change at 1000 sets a build for 1300, and the stop at 1200 comes first. The last step is not
// reached.
TEST(WatchLoopTest, AStopWhileChangesSettleEndsTheWatchWithoutABuild) {
  Step stop{1200, {}};
  stop.stop = true;
  ScriptedEnvironment environment({{1000, {In("/c/outings/Lake/", "a.txt")}}, stop, {5000, {}}});
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ(std::vector<int64_t>{0}, environment.builds);
}

// The refusal comes from the plan, before any folder is looked for, and is told through Ended
// alone, so the ordinary lines stay empty.
TEST(WatchLoopTest, APathThatCanMakeNoPackageIsRefusedAtOnce) {
  ScriptedEnvironment environment({});
  EXPECT_EQ(WatchEnd::kRefused, RunWatch("/outing.def", {}, {}, environment));
  EXPECT_EQ(std::vector<std::string>{"Cannot build: select a file inside the item folder"},
            environment.ended);
  EXPECT_TRUE(environment.lines.empty());
  EXPECT_TRUE(environment.watches.empty());
}

TEST(WatchLoopTest, DescribeBuildTable) {
  BuildResult one;
  one.outcome = BuildOutcome::kComplete;
  one.statusText = "Created package a.dat";
  one.filesPacked = 1;
  one.bytesPacked = 1;
  BuildResult kept = one;
  kept.filesPacked = 3;
  kept.bytesPacked = 1200;
  kept.unchanged = true;
  // Any outcome other than complete or incomplete gives the status text alone, without counts of
  // files that were not packed.
  BuildResult failed;
  failed.outcome = BuildOutcome::kFailed;
  failed.statusText = "Cannot build: x";
  EXPECT_EQ("Created package a.dat: 1 file, 1 byte", DescribeBuild(one));
  EXPECT_EQ(
      "Created package a.dat: 3 files, 1,200 bytes (1.2 KiB) (same bytes: the package in place was left as "
      "it was)",
      DescribeBuild(kept));
  EXPECT_EQ("Cannot build: x", DescribeBuild(failed));
  BuildResult ignoring = one;
  // Only the number of ignored entries goes into the line, so empty ones will do.
  ignoring.ignored.resize(3);
  EXPECT_EQ("Created package a.dat: 1 file, 1 byte, 3 ignored", DescribeBuild(ignoring));
}

// The loop has rules to apply only once the build at 0 has returned them. At 3000 the step makes
// art a folder, so the folder-only pattern covers it and the file below it; the art in maps at
// 5000 is not a folder, so it counts and gives 5300. At 6000 one change that counts is enough,
// whatever is ignored beside it.
TEST(WatchLoopTest, ChangesTheIgnoreFileKeepsOutStartNoBuild) {
  ScriptedEnvironment environment({
      {1000, {In("/c/outings/Lake/", "cover.psd")}},
      {2000, {In("/c/outings/Lake/maps/", "sketch.PSD")}},
      {3000, {In("/c/outings/Lake/", "art")}, {}, {"/c/outings/Lake/art/"}},
      {3500, {In("/c/outings/Lake/art/", "x.png")}},
      // The ignore file itself counts, even where a rule matches it.
      {4000, {In("/c/outings/Lake/", ".quorvelignore")}},
      // A file named like an ignored folder is content.
      {5000, {In("/c/outings/Lake/maps/", "art")}},
      {6000, {In("/c/outings/Lake/", "readme.txt"), In("/c/outings/Lake/", "cover.psd")}},
  });
  auto rules = std::make_shared<IgnoreRules>();
  std::string error;
  ASSERT_TRUE(IgnoreRules::Parse("*.psd\nart/\n.*\n", ".quorvelignore", rules.get(), &error)) << error;
  environment.rules = rules;
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<int64_t>{0, 4300, 5300, 6300}), environment.builds);

  // Without rules from the last build, every change counts.
  ScriptedEnvironment without({{1000, {In("/c/outings/Lake/", "cover.psd")}}});
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), without));
  EXPECT_EQ((std::vector<int64_t>{0, 1300}), without.builds);
}

// Where the ignore file is a link, its target is watched too: followed
// when the tree watch starts, again at once (before the build) when the
// ignore file in the item folder changes, and after anything was lost.
TEST(WatchLoopTest, TheIgnoreFileIsFollowedWhenTheWatchStartsAndWhenItChanges) {
  const std::string lake = P("/c/outings/Lake/");
  ScriptedEnvironment environment({
      {1000, {In("/c/outings/Lake/", ".QuorvelIgnore")}},
      // One in a subfolder is content, and a change elsewhere leaves the follow alone.
      {2000, {In("/c/outings/Lake/maps/", ".quorvelignore"), In("/c/outings/Lake/", "outing.def")}},
      {3000, {{P("/c/outings/Lake/"), "", true}}},
      // The item folder replaced: followed again once the new one is watched.
      {4000, {In("/c/outings/Lake/", "")}},
  });
  EXPECT_EQ(WatchEnd::kStopped, RunWatch(kOuting, {}, ToOut(), environment));
  EXPECT_EQ((std::vector<std::string>{"0 " + lake, "1000 " + lake, "3000 " + lake, "4000 " + lake}),
            environment.follows);
  EXPECT_EQ((std::vector<int64_t>{0, 1300, 2300, 3300, 4300}), environment.builds);

  // A sound reads no ignore file; an unwatchable item folder has no tree to follow from.
  ScriptedEnvironment sound({{1000, {In("/c/sound/", ".quorvelignore")}}});
  RunWatch(P("/c/sound/splash.wav"), {}, ToOut(), sound);
  EXPECT_TRUE(sound.follows.empty());
  ScriptedEnvironment unwatched({{1000, {In("/c/outings/", "Lake")}}});
  unwatched.unwatchable.insert(lake);
  RunWatch(kOuting, {}, ToOut(), unwatched);
  EXPECT_TRUE(unwatched.follows.empty());
}

}  // namespace
}  // namespace package
