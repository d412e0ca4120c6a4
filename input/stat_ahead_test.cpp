// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/stat_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A directory of `files` files of sizes 0, 1, 2, ..., removed at the end.
class Directory {
 public:
  explicit Directory(int files) {
    std::string pattern = testing::TempDir() + "stat_ahead_XXXXXX";
    EXPECT_NE(mkdtemp(&pattern[0]), nullptr);
    path_ = pattern;
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    for (int k = 0; k < files; ++k) {
      const std::string name = "f" + std::to_string(k);
      const int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT, 0644);
      EXPECT_EQ(ftruncate(fd, k), 0);
      close(fd);
      names_.push_back(name);
    }
  }
  ~Directory() {
    for (const std::string& name : names_) unlinkat(fd_, name.c_str(), 0);
    close(fd_);
    rmdir(path_.c_str());
  }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_;
  std::vector<std::string> names_;
};

// What the walk would get by looking the name up itself.
struct Expected {
  bool found;
  off_t size;
  int error;
};

Expected LookUp(int fd, const char* name) {
  struct stat info;
  const bool found = fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  return {found, found ? info.st_size : 0, found ? 0 : errno};
}

// Every entry, found or missing, comes back as a lookup of the walk's own
// would give it, in order, whichever thread took it; also when the walk
// stops the sharing part way, and for the next directory after that.
TEST(StatAheadTest, GivesEveryEntryAsALookupOfItsOwn) {
  const Directory dir(400);
  std::vector<std::string> owned;
  for (int k = 0; k < 400; ++k) {
    // Every seventh name is not there.
    owned.push_back(k % 7 == 3 ? "missing" + std::to_string(k)
                               : "f" + std::to_string(k));
  }
  std::vector<const char*> names;
  for (const std::string& name : owned) names.push_back(name.c_str());
  StatAhead ahead;
  for (const std::size_t stop_at : {names.size(), std::size_t{150}}) {
    SCOPED_TRACE(stop_at);
    const bool shared = ahead.Start(dir.fd(), names.data(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i == stop_at) ahead.Stop();
      const Expected expected = LookUp(dir.fd(), names[i]);
      struct stat info;
      errno = 0;
      const bool found =
          shared && i < stop_at
              ? ahead.Stat(i, info)
              : fstatat(dir.fd(), names[i], &info, AT_SYMLINK_NOFOLLOW) == 0;
      ASSERT_EQ(found, expected.found) << names[i];
      if (found) {
        ASSERT_EQ(info.st_size, expected.size) << names[i];
      } else {
        ASSERT_EQ(errno, expected.error) << names[i];
      }
    }
    ahead.Stop();
  }
}

// Small directories are not worth a second thread.
TEST(StatAheadTest, LeavesSmallDirectoriesToTheWalk) {
  const Directory dir(3);
  const std::vector<std::string> owned = {"f0", "f1", "f2"};
  std::vector<const char*> names;
  for (const std::string& name : owned) names.push_back(name.c_str());
  StatAhead ahead;
  EXPECT_FALSE(ahead.Start(dir.fd(), names.data(), names.size()));
}

}  // namespace
