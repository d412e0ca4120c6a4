// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/path_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/progress.h"
#include "base/warning.h"
#include "input/stat_ahead.h"

uint32_t roundingBlock = 1;

namespace {

// The absolute path that the messages give for a directory and for what it
// holds must fit in this many bytes, its terminating NUL included, as it did
// in the buffer that getcwd() was given when the walk changed directories.
constexpr std::size_t kMaxPath = 4095;

// A named directory is opened as chdir() would enter it, through symbolic
// links; one below it never through a link, which is measured as a link.
constexpr int kNamedDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kDirectoryFlags = kNamedDirectoryFlags | O_NOFOLLOW;

// Directories being walked stay open, each for the names it holds, at most
// this many at a time: each takes a descriptor and the buffer of its
// stream. A walk deeper than that closes the outermost, and finds it again
// through ".." on the way back.
constexpr std::size_t kMostOpenLevels = 32;

void Report(const char* what, const std::string& path) { Warn(what + path); }

void ReportPathTooLong() {
  Warn("Path name too long; maximum " + std::to_string(kMaxPath) + " chars.");
}

// Sizes of sparse files can reach 2^63 each, so a sum could wrap around and
// make a huge tree look small; saturating keeps it too big to pack instead.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Every file and directory measured passes here once.
uint64_t RoundedSize(const struct stat& info, ProgressObserver& progress) {
  const uint64_t size = RoundToBlock(static_cast<uint64_t>(info.st_size));
  progress.Measured(static_cast<double>(size));
  return size;
}

// False when getcwd() fails, whatever the cause: a relative name then has
// no absolute path to report.
bool WorkingDirectoryKnown() {
  char buffer[kMaxPath];
  return getcwd(buffer, sizeof buffer) != nullptr;
}

struct FreeDeleter {
  void operator()(char* block) const { std::free(block); }
};

// The absolute path of the directory `path` names, every symbolic link
// resolved, as the messages give it. On failure the cause is reported.
[[nodiscard]] bool PhysicalPath(const std::string& path,
                                std::string& absolute) {
  const std::unique_ptr<char, FreeDeleter> resolved(
      realpath(path.c_str(), nullptr));
  if (resolved == nullptr) {
    if (errno == ENOMEM) throw std::bad_alloc();
    if (errno == ENAMETOOLONG) {
      ReportPathTooLong();
    } else {
      Report("Could not read dir: ", path);
    }
    return false;
  }
  absolute = resolved.get();
  if (absolute.size() < kMaxPath) return true;
  ReportPathTooLong();
  return false;
}

// Closes a directory stream, and its descriptor, whatever way its scope is
// left.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The directory `name` below `parent`, open for listing and for looking up
// what it holds; null, with errno set, when it cannot be opened.
DirHandle OpenDirectory(int parent, const char* name, int flags) {
  const int fd = openat(parent, name, flags);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int cause = errno;
    close(fd);
    errno = cause;
  }
  return DirHandle(dir);
}

// Whether a directory could be entered, found out without entering it:
// looking up a name inside it takes the same search permission. An open
// one is asked for ".", with its status as a by-product; one that could not
// be opened is looked into through its name with "/." appended.
bool Searchable(int fd, struct stat& info) {
  return fstatat(fd, ".", &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Enterable(int parent, const std::string& name) {
  struct stat info;
  return fstatat(parent, (name + "/.").c_str(), &info, 0) == 0;
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Sums the rounded sizes of everything below one open directory, depth
// first in readdir() order. Each directory is read and looked into through
// a descriptor of its own, so the walk never changes the working directory,
// needs it only for a relative name, and is not limited by the length of
// the paths; the composed path serves only the messages. The walk keeps its
// own stack instead of recursing, so the depth of the tree does not limit
// it either. Anything below that cannot be measured ends the walk as
// incomplete: a tree measured in part looks smaller than it is and could
// overfill the bin it is packed into, so the caller drops the whole item
// instead.
class TreeWalker {
 public:
  // `path` is the absolute path of the directory to walk.
  TreeWalker(std::string path, ProgressObserver& progress)
      : path_(std::move(path)), progress_(progress) {}
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  // Walks `top`, the directory at `path`, whose status is `info`.
  uint64_t Walk(DirHandle top, const struct stat& info);
  // False when the sum leaves out part of the tree: an entry could not be
  // read, a directory could not be entered, opened or listed in full, or a
  // parent closed on the way down could not be found again. The walk stops
  // there.
  bool complete() const { return complete_; }

 private:
  struct Level {
    DirHandle dir;                // Null while closed, to spare descriptors.
    dev_t device = 0;             // The directory's identity, to check it
    ino_t inode = 0;              // when it is found again through "..".
    std::string names;            // Entry names, each followed by a NUL.
    std::size_t count = 0;        // How many.
    std::size_t next = 0;         // Offset of the next name to measure.
    std::size_t index = 0;        // And its place among them.
    std::size_t path_length = 0;  // Length of path_ while in this directory.
    // Its names, listed once its lookups are shared with the helper thread,
    // and the entries shared now: none when the two are equal. The names
    // point into `names`, whose characters stay where they are when the
    // level moves: only a level of many names is shared, and a string that
    // long keeps its characters apart from itself.
    std::vector<const char*> entries;
    std::size_t shared_from = 0, shared_to = 0;
  };

  bool Open(DirHandle dir, const struct stat& info);
  void Share(Level& level);
  void StopSharing();
  bool LookUp(const char* name, struct stat& info);
  uint64_t MeasureEntry(const char* name);
  void ReportUnreadable(const char* name);
  void Descend(const char* name, const struct stat& info);
  DirHandle OpenBelow(const char* name);
  bool CloseOutermost();
  void Ascend();
  bool ReopenParent();

  std::string path_;            // Path of the innermost directory.
  std::vector<Level> levels_;   // Directories being walked, innermost last.
  std::size_t first_open_ = 0;  // The levels before this one are closed.
  int fd_ = -1;                 // Descriptor of the innermost directory.
  bool complete_ = true;        // Has everything so far been measured?
  ProgressObserver& progress_;  // Told of each entry measured.
  StatAhead ahead_;             // Shares the lookups of large directories.
};

uint64_t TreeWalker::Walk(DirHandle top, const struct stat& info) {
  uint64_t sum = 0;
  if (!Open(std::move(top), info)) return 0;
  while (!levels_.empty() && complete_) {
    Level& level = levels_.back();
    if (level.next == level.names.size()) {
      Ascend();
      continue;
    }
    const char* name = level.names.c_str() + level.next;
    level.next += std::strlen(name) + 1;
    sum = SaturatingAdd(sum, MeasureEntry(name));
  }
  // A walk that stopped early leaves the helper in a directory.
  StopSharing();
  return sum;
}

// The names are copied out, so that the directory can be closed while the
// walk is further down, and its place in the listing is kept.
[[nodiscard]] bool ListNames(DIR* dir, std::string& names, std::size_t& count) {
  for (;;) {
    errno = 0;  // readdir() tells an error from the end only by errno.
    const dirent* entry = readdir(dir);
    if (entry == nullptr) return errno == 0;
    if (IsDotOrDotDot(entry->d_name)) continue;
    names.append(entry->d_name);
    names.push_back('\0');
    ++count;
  }
}

// Lists `dir` as the new innermost level; false if it could not be read, or
// could not have been entered.
bool TreeWalker::Open(DirHandle dir, const struct stat& info) {
  Level level;
  level.device = info.st_dev;
  level.inode = info.st_ino;
  level.path_length = path_.size();
  if (!ListNames(dir.get(), level.names, level.count)) {
    Report("Could not read: ", path_);
    complete_ = false;
    return false;
  }
  // A directory that cannot be searched could not be entered either. With
  // names in it, the first lookup finds that out at no extra cost.
  struct stat self;
  if (level.names.empty() && !Searchable(dirfd(dir.get()), self)) {
    Report("Could not chdir to: ", path_);
    complete_ = false;
    return false;
  }
  fd_ = dirfd(dir.get());
  level.dir = std::move(dir);
  levels_.push_back(std::move(level));
  if (levels_.size() - first_open_ > kMostOpenLevels) CloseOutermost();
  Share(levels_.back());
  return true;
}

// Hands the lookups of a large directory to the helper as well, from its
// next entry on. Only the innermost level is ever shared: the walk stops the
// sharing before it goes below or leaves, so the helper never looks into a
// directory closed or moved meanwhile, and shares the rest again when it is
// back.
void TreeWalker::Share(Level& level) {
  const std::size_t left = level.count - level.index;
  if (left < StatAhead::kLeastShared) return;
  if (level.entries.empty()) {
    level.entries.reserve(level.count);
    for (std::size_t at = 0; at < level.names.size();
         at += std::strlen(level.names.c_str() + at) + 1) {
      level.entries.push_back(level.names.c_str() + at);
    }
  }
  const std::size_t count = std::min(left, StatAhead::kMostShared);
  if (ahead_.Start(fd_, level.entries.data() + level.index, count)) {
    level.shared_from = level.index;
    level.shared_to = level.index + count;
  }
}

void TreeWalker::StopSharing() {
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.shared_from == level.shared_to) return;
  ahead_.Stop();
  level.shared_from = level.shared_to = 0;
}

// The status of the next entry of the innermost level, `name`.
bool TreeWalker::LookUp(const char* name, struct stat& info) {
  Level& level = levels_.back();
  if (level.index == level.shared_to && level.shared_to != 0) {
    StopSharing();  // The shared run is done: the next one, if any.
    Share(level);
  }
  const std::size_t index = level.index++;
  if (index >= level.shared_from && index < level.shared_to) {
    return ahead_.Stat(index - level.shared_from, info);
  }
  return fstatat(fd_, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

uint64_t TreeWalker::MeasureEntry(const char* name) {
  struct stat info;
  if (!LookUp(name, info)) {
    ReportUnreadable(name);
    complete_ = false;
    return 0;
  }
  if (S_ISDIR(info.st_mode)) Descend(name, info);
  return RoundedSize(info, progress_);
}

// A lookup refused for want of search permission means that the directory
// itself could not be entered: that is the cause reported then.
void TreeWalker::ReportUnreadable(const char* name) {
  struct stat self;
  if (errno == EACCES && !Searchable(fd_, self)) {
    Report("Could not chdir to: ", path_);
  } else {
    Report("Could not read: ", name);
  }
}

// `name` points into the innermost level, which Open() may move: it is not
// used once Open() has been called. A failure stops the walk where it is,
// with the message that entering the directory and then listing it gives.
void TreeWalker::Descend(const char* name, const struct stat& info) {
  StopSharing();
  path_.append("/").append(name);
  DirHandle dir = OpenBelow(name);
  if (dir == nullptr) {
    const bool enterable = Enterable(fd_, name);
    Report(enterable ? "Could not open dir: " : "Could not chdir to: ", path_);
    complete_ = false;
    return;
  }
  Open(std::move(dir), info);
}

// When the process runs out of descriptors, the outermost open levels give
// theirs back, one at a time, until the directory opens or only the
// innermost is left.
DirHandle TreeWalker::OpenBelow(const char* name) {
  for (;;) {
    DirHandle dir = OpenDirectory(fd_, name, kDirectoryFlags);
    if (dir != nullptr || (errno != EMFILE && errno != ENFILE)) return dir;
    if (!CloseOutermost()) return dir;
  }
}

// False when only the innermost level is open, which is never closed.
bool TreeWalker::CloseOutermost() {
  if (first_open_ + 1 >= levels_.size()) return false;
  levels_[first_open_++].dir.reset();
  return true;
}

// Leaves the innermost level, whose names are all measured. A parent closed
// on the way down is found again first, from the innermost.
void TreeWalker::Ascend() {
  StopSharing();
  const bool parent_closed =
      levels_.size() > 1 && levels_[levels_.size() - 2].dir == nullptr;
  if (parent_closed && !ReopenParent()) return;
  levels_.pop_back();
  if (levels_.empty()) return;  // The caller closes the top itself.
  fd_ = dirfd(levels_.back().dir.get());
  path_.resize(levels_.back().path_length);
  Share(levels_.back());
}

// Finds the parent of the innermost level through "..", and checks that it
// is the directory left on the way down: had one been moved meanwhile, its
// remaining names would be looked up in some other directory.
bool TreeWalker::ReopenParent() {
  Level& parent = levels_[levels_.size() - 2];
  DirHandle dir = OpenDirectory(fd_, "..", kDirectoryFlags);
  struct stat info;
  if (dir != nullptr && Searchable(dirfd(dir.get()), info) &&
      info.st_dev == parent.device && info.st_ino == parent.inode) {
    parent.dir = std::move(dir);
    first_open_ = levels_.size() - 2;
    return true;
  }
  Report("Could not chdir to: ", path_ + "/..");
  complete_ = false;
  return false;
}

// Sum of everything below `top`, open, whose absolute path is `path` and
// whose status is `info`. False when the sum leaves out part of the tree.
[[nodiscard]] bool WalkDirectory(DirHandle top, const struct stat& info,
                                 const std::string& path, uint64_t& sum,
                                 ProgressObserver& progress) {
  TreeWalker walker(path, progress);
  sum = walker.Walk(std::move(top), info);
  return walker.complete();
}

// The directory is opened as chdir() would enter it, and every failure gets
// the message, in the order, that entering it and reading the working
// directory would give.
uint64_t DirectorySize(const std::string& path, ProgressObserver& progress) {
  assert(!path.empty());
  // A relative name is found from the working directory, and so is the
  // absolute path its messages give.
  if (path.front() != '/' && !WorkingDirectoryKnown()) {
    ReportPathTooLong();
    return 0;
  }
  DirHandle dir = OpenDirectory(AT_FDCWD, path.c_str(), kNamedDirectoryFlags);
  struct stat info;
  if (dir != nullptr ? !Searchable(dirfd(dir.get()), info)
                     : !Enterable(AT_FDCWD, path)) {
    Report("Could not chdir to: ", path);
    return 0;
  }
  std::string absolute;
  if (!PhysicalPath(path, absolute)) return 0;
  if (dir == nullptr) {
    Report("Could not open dir: ", absolute);
    return 0;
  }
  uint64_t below = 0;
  if (!WalkDirectory(std::move(dir), info, absolute, below, progress)) {
    return 0;
  }
  return SaturatingAdd(RoundedSize(info, progress), below);
}

}  // namespace

bool RoundToBlockChecked(uint64_t bytes, uint64_t& rounded) {
  assert(roundingBlock >= 1);
  if (bytes == 0) {
    rounded = roundingBlock;
    return true;
  }
  const uint64_t remainder = bytes % roundingBlock;
  if (remainder == 0) {
    rounded = bytes;
    return true;
  }
  const uint64_t gap = roundingBlock - remainder;
  if (bytes > UINT64_MAX - gap) return false;
  rounded = bytes + gap;
  return true;
}

uint64_t RoundToBlock(uint64_t bytes) {
  uint64_t rounded = 0;
  return RoundToBlockChecked(bytes, rounded) ? rounded : UINT64_MAX;
}

uint64_t PathSize(const std::string& path, ProgressObserver& progress) {
  struct stat info;
  // lstat() would see only the part of a name before a NUL byte, and measure
  // some other file under this name.
  if (path.find('\0') != std::string::npos || lstat(path.c_str(), &info) != 0) {
    Report("Could not read: ", path);
    return 0;
  }
  if (!S_ISDIR(info.st_mode)) return RoundedSize(info, progress);
  return DirectorySize(path, progress);
}
