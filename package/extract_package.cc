#include "package/extract_package.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "package/display_text.h"
#include "package/entry_name.h"
#include "package/ignore_rules.h"
#include "package/name_case.h"
#include "package/package_kind.h"
#include "package/package_reader.h"
#include "package/paths.h"
#include "package/source_path.h"
#include "platform/code_page.h"
#include "platform/extract_target.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace package {

namespace {

// The plan keeps one 64-bit key per file and per folder met, so its memory
// grows with the number of paths; past this many the package is refused
// rather than let extract's memory grow without end (8 MiB of keys).
constexpr size_t kMaxPlannedPaths = size_t{1} << 20;
// Folders met lately, by key, so that records that go back and forth
// between folders do not add their keys again and again.
constexpr size_t kRecentFolders = 4096;

// A path's key: a hash of its components with their letter case folded
// (paths that differ only in case are one file on Windows), the lowest bit
// telling a folder from a file.
struct PathHasher {
  uint64_t hash = 14695981039346656037ull;
  void Add(std::string_view component) { AddExactly(FoldNameCase(component)); }
  // The component as it is spelt, letter case and all.
  void AddExactly(std::string_view component) {
    for (char c : component) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ '/') * 1099511628211ull;
  }
  uint64_t Key(bool folder) const { return (hash & ~uint64_t{1}) | (folder ? 1 : 0); }
};

uint64_t Group(uint64_t key) { return key >> 1; }
bool IsFolderKey(uint64_t key) { return (key & 1) != 0; }

// Sorts the keys and keeps one of each folder's; files met twice stay
// twice, for the conflict scan to name.
void CompactKeys(std::vector<uint64_t>* keys) {
  std::sort(keys->begin(), keys->end());
  keys->erase(std::unique(keys->begin(), keys->end(),
                          [](uint64_t a, uint64_t b) { return a == b && IsFolderKey(a); }),
              keys->end());
}

// The folders a record shares, from the top, with the one before it.
size_t SharedFolders(const std::vector<std::string>& last, const std::vector<std::string>& folders) {
  size_t shared = 0;
  while (shared < last.size() && shared < folders.size() && last[shared] == folders[shared]) ++shared;
  return shared;
}

// Every key of a record, folders first from the top, leaving out the
// first `skipFolders` folders; with `withFolders` false only the file's.
void RecordKeys(const PackageRecord& record, bool withFolders, std::vector<uint64_t>* keys,
                size_t skipFolders = 0) {
  keys->clear();
  PathHasher hasher;
  for (size_t i = 0; i < record.folders.size(); ++i) {
    hasher.Add(record.folders[i]);
    if (withFolders && i >= skipFolders) keys->push_back(hasher.Key(true));
  }
  hasher.Add(record.name);
  keys->push_back(hasher.Key(false));
}

// The bytes of the reader's current record, for the target.
class RecordContent : public platform::FileContent {
 public:
  explicit RecordContent(PackageReader* reader) : reader_(reader) {}
  bool Next(std::string_view* piece) override { return reader_->ReadData(piece); }
  bool failed() const override { return reader_->failed(); }

 private:
  PackageReader* reader_;
};

// No bytes: an empty file.
class NoContent : public platform::FileContent {
 public:
  bool Next(std::string_view*) override { return false; }
  bool failed() const override { return false; }
};

class Extraction {
 public:
  Extraction(const ExtractRequest& request, const std::function<void(const std::string&)>& leftAlone)
      : request_(request), leftAlone_(leftAlone) {}

  ExtractResult Run();

 private:
  bool Plan();
  bool PlanItem(const PackageHeader& header);
  // The reader's next record, its folders below the item's with asItem.
  bool NextRecord(PackageRecord* record) {
    if (!reader_->Next(record)) return false;
    if (!itemFolders_.empty())
      record->folders.insert(record->folders.begin(), itemFolders_.begin(), itemFolders_.end());
    return true;
  }
  // False, with the refusal made, when a name of the record that the
  // records before it did not have is longer than the file system takes.
  bool CheckNameLengths(const PackageRecord& record, size_t sharedFolders);
  // Why a build of the extracted files would leave the record out or
  // write it otherwise; "" when it writes it as the package has it.
  std::string RebuildDifference(const PackageRecord& record, size_t sharedFolders);
  // With asItem, refused; otherwise told to the result. False when refused.
  bool CheckRebuild(const PackageRecord& record, size_t sharedFolders);
  bool FindConflict();
  bool ResolveCandidates(const std::set<uint64_t>& candidates);
  void Write();
  ExtractResult& Refuse(std::string error) {
    result_.outcome = ExtractOutcome::kRefused;
    result_.error = std::move(error);
    return result_;
  }
  bool RefuseFault() {
    Refuse(FaultText(request_.packagePath, reader_->fault()));
    return false;
  }

  const ExtractRequest& request_;
  const std::function<void(const std::string&)>& leftAlone_;
  ExtractResult result_;
  platform::CodePage codePage_;
  FileSource source_;
  std::unique_ptr<PackageReader> reader_;
  std::vector<uint64_t> keys_;  // sorted after the plan
  std::vector<bool> written_;   // by the index of a file's key in keys_
  uint64_t byteTotal_ = 0;
  ItemLayout item_;
  std::vector<std::string> itemFolders_;  // category and item, with asItem
  // Each folder met, by its key: a hash of its exact spelling and the
  // first record in it, to find folders that differ only in letter case.
  std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> folderSpellings_;
  // With asItem: a record at the item's top holds the header's file.
  bool selectedFileHeld_ = false;
};

// With asItem: where the item goes, from the header.
bool Extraction::PlanItem(const PackageHeader& header) {
  std::string fileName, contentPath, fault;
  if (!codePage_.ToUtf8(header.fileName, &fileName) || !codePage_.ToUtf8(header.contentPath, &contentPath)) {
    Refuse(DisplayText(request_.packagePath) + ": its header does not convert from code page " +
           std::to_string(codePage_.number()));
    return false;
  }
  if (!ItemLayoutFor(fileName, contentPath, request_.packagePath, &item_, &fault)) {
    Refuse(fault);
    return false;
  }
  itemFolders_ = {item_.categoryFolder, item_.itemFolder};
  for (const std::string* name : {&item_.itemFolder, &item_.fileName}) {
    const std::string why = platform::NameLengthFault(*name);
    if (!why.empty()) {
      Refuse(DisplayText(request_.packagePath) + ": the name \"" + DisplayText(*name) + "\" of its header " +
             why + ", so nothing is written");
      return false;
    }
  }
  return true;
}

bool Extraction::Plan() {
  PackageHeader header;
  if (!reader_->ReadHeader(&header)) return RefuseFault();
  if (request_.asItem && !PlanItem(header)) return false;
  const bool sound = request_.asItem && item_.categoryFolder == RowOf(PackageKind::sound).categoryWord;
  PackageRecord record;
  std::vector<std::string> lastFolders;
  std::vector<uint64_t> recordKeys;
  // A folder counts once however often the records come back to it. Its
  // key is kept only when the folder is not the last record's, nor in a
  // small cache of recent folders; the repeats that get past both go when
  // the keys are compacted, before their count is held against the limit.
  std::vector<uint64_t> recentFolders(kRecentFolders, 0);
  bool first = true;
  while (NextRecord(&record) && reader_->SkipRemainingData()) {
    // A sound's one record is the selected file, which its rebuild looks up
    // by the header's name.
    if (sound &&
        (!first || record.folders.size() != 2 || !platform::SameFileName(record.name, item_.fileName))) {
      Refuse(DisplayText(request_.packagePath) + ": " + record.Describe() +
             " is not the one file a sound package holds, the header's " + DisplayText(item_.fileName) +
             ": no build writes this package");
      return false;
    }
    const size_t shared = SharedFolders(lastFolders, record.folders);
    if (!CheckNameLengths(record, shared) || !CheckRebuild(record, shared)) return false;
    RecordKeys(record, true, &recordKeys, shared);
    recordKeys.erase(std::remove_if(recordKeys.begin(), recordKeys.end(),
                                    [&](uint64_t key) {
                                      if (!IsFolderKey(key)) return false;
                                      uint64_t& recent = recentFolders[Group(key) % kRecentFolders];
                                      if (recent == key) return true;
                                      recent = key;
                                      return false;
                                    }),
                     recordKeys.end());
    if (keys_.size() + recordKeys.size() > kMaxPlannedPaths) CompactKeys(&keys_);
    if (keys_.size() + recordKeys.size() > kMaxPlannedPaths) {
      Refuse(DisplayText(request_.packagePath) + ": " + record.Describe() + " at byte " +
             std::to_string(record.offset) + ": the package holds more than " +
             std::to_string(kMaxPlannedPaths) + " files and folders, more than extract checks");
      return false;
    }
    keys_.insert(keys_.end(), recordKeys.begin(), recordKeys.end());
    lastFolders.swap(record.folders);
    first = false;
  }
  if (reader_->failed()) return RefuseFault();
  if (sound && first) {
    Refuse(DisplayText(request_.packagePath) +
           ": a sound package that holds no file, when a build of a sound "
           "always packs the file it names, " +
           DisplayText(item_.fileName) + ": no build writes this package");
    return false;
  }
  result_.fileCount = reader_->fileCount();
  byteTotal_ = reader_->byteTotal();
  CompactKeys(&keys_);
  if (FindConflict()) return false;
  // Only the files are looked up while writing.
  keys_.erase(std::remove_if(keys_.begin(), keys_.end(), IsFolderKey), keys_.end());
  keys_.shrink_to_fit();
  written_.assign(keys_.size(), false);
  return true;
}

std::string Extraction::RebuildDifference(const PackageRecord& record, size_t sharedFolders) {
  // The build passes over a name of one byte in the package's code page.
  const char kOneByte[] = "\" is one byte long, and a build never packs such a name";
  if (record.nameLine.size() <= 1) return "its name \"" + DisplayText(record.name) + kOneByte;
  const size_t depth = itemFolders_.size();
  if (record.folderLine != kRootFolderLine) {
    size_t index = depth;
    for (size_t start = 0; start < record.folderLine.size(); ++index) {
      const size_t end = record.folderLine.find(kFolderLineSeparator, start);
      if (end - start <= 1) return "its folder \"" + DisplayText(record.folders[index]) + kOneByte;
      start = end + 1;
    }
  }
  if (record.folders.size() == depth && SameNameIgnoringCase(record.name, kIgnoreFileName))
    return "it is the item's ignore file, which a build reads and never packs";
  PathHasher folded, exact;
  for (size_t i = 0; i < record.folders.size(); ++i) {
    folded.Add(record.folders[i]);
    exact.AddExactly(record.folders[i]);
    if (i < std::max(sharedFolders, depth)) continue;
    auto [it, inserted] = folderSpellings_.try_emplace(folded.Key(true), exact.hash, record.number);
    if (!inserted && it->second.first != exact.hash) {
      return "its folder \"" +
             DisplayPackageText(RecordPath(record.folders.data() + depth, i - depth, record.folders[i])) +
             "\" differs only in letter case from the folder of record " + std::to_string(it->second.second) +
             ", and a build packs the two as one";
    }
  }
  return "";
}

bool Extraction::CheckRebuild(const PackageRecord& record, size_t sharedFolders) {
  const size_t depth = itemFolders_.size();
  std::string why;
  if (request_.asItem && record.folders.size() == depth && SameNameIgnoringCase(record.name, item_.fileName))
    selectedFileHeld_ = true;
  if (request_.asItem && record.folders.size() > depth &&
      SameNameIgnoringCase(record.folders[depth], item_.fileName))
    why = "its folder \"" + DisplayText(record.folders[depth]) + "\" has the name of the header's file";
  if (why.empty()) why = RebuildDifference(record, sharedFolders);
  if (why.empty()) return true;
  // Named by its path in the package, not below the item.
  const std::string shown = DisplayPackageText(
      RecordPath(record.folders.data() + depth, record.folders.size() - depth, record.name));
  const std::string text = DisplayText(request_.packagePath) + ": record " + std::to_string(record.number) +
                           " (" + shown + "): " + why;
  if (!request_.asItem) {
    result_.rebuildDiffers.push_back(text);
    return true;
  }
  Refuse(text + ": a build of the recreated item would not give this package, so nothing is written");
  return false;
}

bool Extraction::CheckNameLengths(const PackageRecord& record, size_t sharedFolders) {
  auto check = [&](const std::string& name) {
    std::string why = platform::NameLengthFault(name);
    if (why.empty()) return true;
    Refuse(DisplayText(request_.packagePath) + ": " + record.Describe() + " at byte " +
           std::to_string(record.offset) + ": the name \"" + DisplayText(name) + "\" " + why +
           ", so nothing is written");
    return false;
  };
  for (size_t i = sharedFolders; i < record.folders.size(); ++i) {
    if (!check(record.folders[i])) return false;
  }
  return check(record.name);
}

// True, with the refusal made, when two records share a path, differ only
// in letter case, or one needs a folder where another is a file. Equal key
// groups only point at candidates; a scan compares their real names.
bool Extraction::FindConflict() {
  std::set<uint64_t> candidates;
  for (size_t i = 0; i < keys_.size();) {
    size_t end = i, files = 0;
    for (; end < keys_.size() && Group(keys_[end]) == Group(keys_[i]); ++end)
      files += IsFolderKey(keys_[end]) ? 0 : 1;
    if (files >= 2 || (files == 1 && end - i > 1)) candidates.insert(Group(keys_[i]));
    i = end;
    // Each scan compares a bounded number of groups.
    if (candidates.size() == 4096 || (i == keys_.size() && !candidates.empty())) {
      if (ResolveCandidates(candidates)) return true;
      candidates.clear();
    }
  }
  return false;
}

// One path met in the scan: the first folder and every file of a group.
struct SeenPath {
  bool folder;
  std::string path;  // components joined by backslashes, UTF-8
  std::string shown;
  uint64_t number;
};

bool Extraction::ResolveCandidates(const std::set<uint64_t>& candidates) {
  if (!reader_->Rewind()) return RefuseFault(), true;
  PackageHeader header;
  if (!reader_->ReadHeader(&header)) return RefuseFault(), true;
  std::map<uint64_t, std::vector<SeenPath>> seen;
  PackageRecord record;
  std::vector<uint64_t> recordKeys;
  while (NextRecord(&record) && reader_->SkipRemainingData()) {
    RecordKeys(record, true, &recordKeys);
    for (size_t i = 0; i < recordKeys.size(); ++i) {
      auto candidate = candidates.find(Group(recordKeys[i]));
      if (candidate == candidates.end()) continue;
      bool folder = IsFolderKey(recordKeys[i]);
      SeenPath path{folder,
                    folder ? RecordPath(record.folders.data(), i, record.folders[i])
                           : RecordPath(record.folders, record.name),
                    "", record.number};
      std::vector<SeenPath>& earlier = seen[*candidate];
      for (const SeenPath& other : earlier) {
        if ((folder && other.folder) || !SameNameIgnoringCase(path.path, other.path)) continue;
        std::string why;
        if (!folder && !other.folder) {
          why = path.path == other.path ? "repeats the path of " : "differs only in letter case from ";
          why += "record " + std::to_string(other.number) + " (" + other.shown + ")";
        } else if (folder) {
          why = "needs a folder \"" + DisplayPackageText(path.path) + "\" where record " +
                std::to_string(other.number) + " (" + other.shown + ") is a file";
        } else {
          why = "is a file where record " + std::to_string(other.number) + " (" + other.shown +
                ") needs a folder of that name";
        }
        Refuse(FaultText(request_.packagePath, ReadFault{record.offset, record.Describe() + " " + why}));
        return true;
      }
      bool folderKnown = folder && std::any_of(earlier.begin(), earlier.end(), [&](const SeenPath& other) {
                           return other.folder && SameNameIgnoringCase(other.path, path.path);
                         });
      if (folderKnown) continue;
      path.shown = record.ShownPath();
      earlier.push_back(std::move(path));
    }
  }
  if (reader_->failed()) return RefuseFault(), true;
  return false;
}

void Extraction::Write() {
  platform::ExtractTarget target;
  std::string error;
  if (!target.Open(result_.targetFolder, request_.targetFolder.empty(), &error)) {
    result_.outcome = ExtractOutcome::kFailed;
    result_.error = DisplayText(error);
    return;
  }
  const std::string prefix = DisplayText(result_.targetFolder) + platform::kPathSeparator;
  auto stop = [&](std::string why) {
    result_.outcome = ExtractOutcome::kFailed;
    result_.error = std::move(why);
  };
  PackageHeader header;
  PackageRecord record;
  std::vector<uint64_t> recordKeys;
  bool someLeftAlone = false;
  // What one write came to, told on; false when extract stops there.
  auto told = [&](platform::WriteOutcome outcome) {
    if (outcome == platform::WriteOutcome::kExists) {
      someLeftAlone = true;
      leftAlone_(prefix + DisplayText(error));
    } else if (outcome == platform::WriteOutcome::kFailed) {
      stop(prefix + DisplayText(error));
      return false;
    }
    return true;
  };
  if (!reader_->Rewind() || !reader_->ReadHeader(&header)) {
    return stop(FaultText(request_.packagePath, reader_->fault()));
  }
  ExtractProgress progress;
  progress.fileCount = result_.fileCount;
  progress.byteTotal = byteTotal_;
  while (NextRecord(&record)) {
    // The package is read again: it must still be the one that was checked.
    RecordKeys(record, false, &recordKeys);
    auto at = std::lower_bound(keys_.begin(), keys_.end(), recordKeys.back());
    size_t index = static_cast<size_t>(at - keys_.begin());
    if (at == keys_.end() || *at != recordKeys.back() || written_[index]) {
      return stop(DisplayText(request_.packagePath) + ": " + record.Describe() + " at byte " +
                  std::to_string(record.offset) + " was not in the package when it was checked: it changed");
    }
    written_[index] = true;
    RecordContent content(reader_.get());
    const platform::WriteOutcome outcome =
        target.WriteFile(record.folders, record.name, &content, request_.overwrite, &error);
    if (reader_->failed()) break;
    if (!told(outcome)) return;
    if (outcome == platform::WriteOutcome::kWritten) {
      result_.filesWritten += 1;
      result_.bytesWritten += record.size;
    }
    if (request_.progress) {
      progress.filesDone += 1;
      progress.bytesDone += record.size;
      request_.progress(progress);
    }
  }
  if (reader_->failed())
    return stop(FaultText(request_.packagePath, reader_->fault()) + " (the package changed)");
  if (reader_->fileCount() != result_.fileCount) {
    return stop(DisplayText(request_.packagePath) + ": ends after " + std::to_string(reader_->fileCount()) +
                " of the " + std::to_string(result_.fileCount) +
                " records it held when it was checked: it changed");
  }
  if (request_.asItem && !selectedFileHeld_ && !item_.fileName.empty()) {
    // The selected file was empty, and the build left it out: the path the
    // item is built from again must name a file that is there.
    NoContent empty;
    const platform::WriteOutcome outcome =
        target.WriteFile(itemFolders_, item_.fileName, &empty, request_.overwrite, &error);
    if (!told(outcome)) return;
    result_.selectedFileMade = outcome == platform::WriteOutcome::kWritten;
  }
  result_.outcome = someLeftAlone ? ExtractOutcome::kSomeLeftAlone : ExtractOutcome::kComplete;
}

ExtractResult Extraction::Run() {
  // A size limit on files must fail a write, which removes the file it
  // began, not end the process with that file cut short.
  platform::IgnoreFileSizeSignal();
  std::string error;
  result_.targetFolder = request_.targetFolder;
  if (result_.targetFolder.empty() &&
      !DefaultTargetFolder(request_.packagePath, &result_.targetFolder, &error)) {
    result_.outcome = ExtractOutcome::kNoFolder;
    result_.error = error;
    return result_;
  }
  if (!codePage_.OpenOrDefault(request_.codePage, &error)) return Refuse(error);
  if (!source_.Open(request_.packagePath, &error)) return Refuse(error);
  reader_ = std::make_unique<PackageReader>(&source_, &codePage_);
  if (!Plan()) return result_;
  if (request_.asItem) {
    std::string target;
    if (!platform::AbsolutePath(result_.targetFolder, &target)) target = result_.targetFolder;
    result_.sourcePath = AsFolderPrefix(target) + AsFolderPrefix(item_.categoryFolder) +
                         AsFolderPrefix(item_.itemFolder) + item_.fileName;
  }
  Write();
  return result_;
}

}  // namespace

bool ItemLayoutFor(const std::string& fileName, const std::string& contentPath,
                   const std::string& packagePath, ItemLayout* layout, std::string* fault) {
  const std::string shown = DisplayText(packagePath);
  std::string why = fileName.empty() ? "" : NameFault(fileName);
  if (!why.empty()) {
    *fault = shown + ": the selected file's name in its header " + why;
    return false;
  }
  layout->fileName = fileName;
  std::string_view item;
  const KindRow* row = KindOfContentPath(contentPath, &item);
  if (row != nullptr && row->categoryWord == nullptr) {
    const std::string name = BaseName(packagePath);
    if (!NameInPackageFileName(row->kind, name, &layout->itemFolder)) {
      *fault = shown + ": a combo's header does not name its item folder, and the package's name is not " +
               std::string(row->name) + "_<item>" + kPackageExtension + ", which would: name it so";
      return false;
    }
    layout->categoryFolder = row->name;
  } else if (row != nullptr && !row->packsFolder) {
    layout->categoryFolder = row->categoryWord;
    std::string stem = fileName.substr(0, fileName.find('.'));
    layout->itemFolder = NameFault(stem).empty() ? stem : row->categoryWord;
  } else if (row != nullptr) {
    layout->categoryFolder = row->categoryWord;
    layout->itemFolder = std::string(item);
  } else {
    *fault =
        shown + ": its header's content path \"" + DisplayText(contentPath) + "\" is none a build writes";
    return false;
  }
  why = NameFault(layout->itemFolder);
  if (!why.empty()) {
    *fault = shown + ": the item folder's name \"" + DisplayText(layout->itemFolder) + "\" " + why;
    return false;
  }
  // The kind that path decides must give the same header.
  const std::string path = layout->categoryFolder + "\\" + layout->itemFolder + "\\" + fileName;
  SourcePathParts parts = AnalyseSourcePath("c\\" + path);
  PackageKind kind = DecidePackageKind(parts);
  if (ContentPathFor(kind, parts) != contentPath) {
    *fault = shown + ": a build of " + DisplayText(path) + " makes a package of the kind " +
             PackageKindName(kind) + ", whose header differs: no build writes this header";
    return false;
  }
  return true;
}

bool DefaultTargetFolder(const std::string& packagePath, std::string* folder, std::string* fault) {
  std::string name = BaseName(packagePath);
  const std::string shown = DisplayText(packagePath);
  const std::string_view extension = kPackageExtension;
  if (name.size() < extension.size() ||
      !base::EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - extension.size()),
                                     extension)) {
    *fault = shown + " does not end in \"" + kPackageExtension + "\": name the folder to extract into";
    return false;
  }
  name.resize(name.size() - extension.size());
  std::string why = NameFault(name);
  if (!why.empty()) {
    *fault = shown + ": its name without \"" + kPackageExtension + "\" " + why +
             ", so it cannot be the folder to extract into: name one";
    return false;
  }
  *folder = name;
  return true;
}

ExtractResult ExtractPackage(const ExtractRequest& request,
                             const std::function<void(const std::string&)>& leftAlone) {
  return Extraction(request, leftAlone).Run();
}

}  // namespace package
