// POSIX folder listing: opendir/readdir with fstatat; the listed folder
// stays open so that its files are opened relative to it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/posix_files.h"
#include "platform/source_file.h"
#include "platform/source_file_posix.h"

namespace platform {

namespace {

// "" for an empty folder part, which stands for the working directory.
std::string FolderOrDot(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

struct ListedEntry {
  size_t nameOffset;  // into names: the name, a NUL, the package name, a NUL
  size_t nameLength;
  size_t packageNameLength;
  bool nameConverts;
  EntryType type;
  uint64_t size;
  std::string problem;
  FileIdentity identity;  // of the file a link leads to, for a link
};

// What a listed name is, read without following it; a link is followed
// once to learn what it leads to, never entered as a folder.
void ClassifyEntry(int dirFd, const char* name, ListedEntry* e) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    e->type = EntryType::kUnknown;
    e->problem = "cannot read its status: " + ErrnoText(errno);
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    if (fstatat(dirFd, name, &target, 0) != 0) {
      e->type = EntryType::kUnknown;
      e->problem = errno == ENOENT || errno == ELOOP
                       ? "a link that leads nowhere"
                       : "a link whose target cannot be read: " + ErrnoText(errno);
      return;
    }
    e->type = S_ISDIR(target.st_mode)   ? EntryType::kFolderLink
              : S_ISREG(target.st_mode) ? EntryType::kFile
                                        : EntryType::kOther;
    e->size = e->type == EntryType::kFile ? static_cast<uint64_t>(target.st_size) : 0;
    e->identity = IdentityOf(target);
    return;
  }
  e->type = S_ISDIR(st.st_mode)   ? EntryType::kFolder
            : S_ISREG(st.st_mode) ? EntryType::kFile
                                  : EntryType::kOther;
  e->size = e->type == EntryType::kFile ? static_cast<uint64_t>(st.st_size) : 0;
  e->identity = IdentityOf(st);
}

}  // namespace

struct FolderListing::Impl {
  std::string folder;
  DIR* dir = nullptr;  // kept open after listing, for OpenFile
  std::string names;
  std::vector<ListedEntry> listed;
  std::vector<FolderEntry> entries;  // views into names
  bool failed = false;
  FileIdentity identity;

  void CloseFolder() {
    if (dir) closedir(dir);
    dir = nullptr;
  }
};

FolderListing::FolderListing() : impl_(new Impl) {}
FolderListing::~FolderListing() { impl_->CloseFolder(); }

bool FolderListing::Open(const std::string& folder, const CodePage& codePage, std::string* error) {
  Impl& m = *impl_;
  m.CloseFolder();
  m.folder = folder;
  m.names.clear();
  m.listed.clear();
  m.entries.clear();
  m.failed = false;
  DIR* dir = opendir(FolderOrDot(folder).c_str());
  if (!dir) {
    *error = ErrnoText(errno);
    return false;
  }
  m.dir = dir;
  int dirFd = dirfd(dir);
  struct stat self;
  if (fstat(dirFd, &self) != 0) {
    *error = ErrnoText(errno);
    m.CloseFolder();
    return false;
  }
  m.identity = IdentityOf(self);
  std::string packageName;
  for (;;) {
    errno = 0;
    dirent* d = readdir(dir);
    if (!d) {
      if (errno != 0) m.failed = true;
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    ListedEntry e{m.names.size(), std::strlen(d->d_name), 0, false, EntryType::kUnknown, 0, {}, {}};
    ClassifyEntry(dirFd, d->d_name, &e);
    e.nameConverts = codePage.FromUtf8(std::string_view(d->d_name, e.nameLength), &packageName);
    if (!e.nameConverts) packageName.clear();
    e.packageNameLength = packageName.size();
    m.names.append(d->d_name, e.nameLength + 1);
    m.names.append(packageName).push_back('\0');
    m.listed.push_back(std::move(e));
  }
  // The names are all in: their views stay put from here.
  for (const ListedEntry& e : m.listed) {
    const char* name = m.names.data() + e.nameOffset;
    m.entries.push_back({std::string_view(name, e.nameLength),
                         std::string_view(name + e.nameLength + 1, e.packageNameLength), e.nameConverts,
                         e.type, e.size, e.problem, m.entries.size()});
  }
  return true;
}

std::vector<FolderEntry>& FolderListing::entries() { return impl_->entries; }

bool FolderListing::failed() const { return impl_->failed; }

const FileIdentity& FolderListing::identity() const { return impl_->identity; }

void FolderListing::ReleaseFolder() { impl_->CloseFolder(); }

bool FolderListing::OpenFile(const FolderEntry& entry, const std::string& path, SourceFile* file,
                             std::string* error) {
  if (!impl_->dir) impl_->dir = opendir(FolderOrDot(impl_->folder).c_str());
  // Without the folder open, the path still leads to the file.
  if (!impl_->dir) return file->Open(path, error);
  file->Close();
  std::string name(entry.name);
  return file->impl_->Take(openat(dirfd(impl_->dir), name.c_str(), kOpenForReading), error);
}

bool FolderListing::ProbeFile(const FolderEntry& entry, const std::string& path, FileProbe* probe,
                              std::string* error) {
  if (!impl_->dir) impl_->dir = opendir(FolderOrDot(impl_->folder).c_str());
  if (!impl_->dir || entry.listIndex >= impl_->listed.size()) return ProbeByOpening(path, probe, error);
  // The listing's status of the file stands for the one opening would
  // read; whether opening for reading would be refused is asked alone.
  // Opening each file as well costs a dry run about half as much again.
  std::string name(entry.name);
  if (faccessat(dirfd(impl_->dir), name.c_str(), R_OK, AT_EACCESS) != 0) {
    *error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  const ListedEntry& listed = impl_->listed[entry.listIndex];
  probe->identity = listed.identity;
  probe->size = listed.size;
  return true;
}

bool FolderListing::ProbeOpensFiles() { return false; }

bool LookUpEntry(const std::string& path, FolderEntry* entry, std::string* storedName, std::string* error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    *error = ErrnoText(errno);
    return false;
  }
  size_t slash = path.find_last_of('/');
  *storedName = slash == std::string::npos ? path : path.substr(slash + 1);
  entry->name = *storedName;
  entry->packageName = {};
  entry->nameConverts = false;
  entry->problem = {};
  entry->size = 0;
  // A link to a file stands for the file; a link to a folder is not
  // followed, as in a listing.
  bool link = S_ISLNK(st.st_mode);
  if (link && stat(path.c_str(), &st) != 0) {
    entry->type = EntryType::kUnknown;
    entry->problem = "a link that leads nowhere";
    return true;
  }
  entry->type = S_ISDIR(st.st_mode)   ? (link ? EntryType::kFolderLink : EntryType::kFolder)
                : S_ISREG(st.st_mode) ? EntryType::kFile
                                      : EntryType::kOther;
  if (entry->type == EntryType::kFile) entry->size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool ListNames(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(FolderOrDot(folder).c_str());
  if (!dir) return false;
  names->clear();
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names->emplace_back(d->d_name);
  }
  closedir(dir);
  return true;
}

}  // namespace platform
