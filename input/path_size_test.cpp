// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/path_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/progress.h"
#include "testing/cli_runner.h"

namespace {

std::string CurrentDir() {
  std::vector<char> buffer(1 << 16);
  return getcwd(buffer.data(), buffer.size()) ? buffer.data() : "";
}

// Sends std::cerr into a string while in scope.
class CerrCapture {
 public:
  CerrCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

// Removes `name` below the directory `parent_fd` with everything in it,
// through descriptors, so trees whose paths are too long for one system call
// go too.
void RemoveTreeAt(int parent_fd, const char* name) {
  if (unlinkat(parent_fd, name, 0) == 0) return;
  // A directory the test locked; if it cannot be unlocked, openat() fails
  // below and the removal gives up on it.
  const int unlocked = fchmodat(parent_fd, name, 0700, 0);
  (void)unlocked;
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
  }
  for (const std::string& entry_name : names) {
    RemoveTreeAt(dirfd(dir), entry_name.c_str());
  }
  closedir(dir);
  unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// "du -s --apparent-size -B1" of `path`: the sum of st_size over the tree.
bool DuApparentBytes(const std::string& path, uint64_t& bytes) {
  std::string command = "du -s --apparent-size -B1 '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  unsigned long long value = 0;
  bool ok = fscanf(pipe, "%llu", &value) == 1;
  ok = pclose(pipe) == 0 && ok;
  bytes = value;
  return ok;
}

uint64_t OwnSize(const std::string& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return static_cast<uint64_t>(info.st_size);
}

// Test-side block rounding, for sizes the file system decides (directories).
uint64_t Blocks(uint64_t bytes, uint64_t block) {
  return bytes == 0 ? block : (bytes + block - 1) / block * block;
}

TEST(RoundToBlockTest, RoundsUpToWholeBlocks) {
  struct {
    uint32_t block;
    uint64_t bytes;
    uint64_t rounded;
  } cases[] = {
      {1, 0, 1},
      {1, 5, 5},
      {1024, 0, 1024},
      {1024, 1, 1024},
      {1024, 1024, 1024},
      {1024, 1025, 2048},
      {1000, 1500, 2000},
      {2147483647, 2147483648u, 4294967294u},
      {1, UINT64_MAX, UINT64_MAX},
      {3, UINT64_MAX, UINT64_MAX},  // Already a multiple of 3.
  };
  for (const auto& c : cases) {
    roundingBlock = c.block;
    uint64_t checked = 0;
    EXPECT_TRUE(RoundToBlockChecked(c.bytes, checked));
    EXPECT_EQ(checked, c.rounded) << c.block << " " << c.bytes;
    EXPECT_EQ(RoundToBlock(c.bytes), c.rounded) << c.block << " " << c.bytes;
  }
  roundingBlock = 1;
}

TEST(RoundToBlockTest, CountBeyond64BitsIsRefusedOrSaturates) {
  struct {
    uint32_t block;
    uint64_t bytes;
  } cases[] = {
      {1024, UINT64_MAX - 5},
      {4096, 18446744073709549568u},  // 2^64 - 2048: rounds to exactly 2^64.
      {2147483647, UINT64_MAX - 1},
  };
  for (const auto& c : cases) {
    roundingBlock = c.block;
    uint64_t rounded = 0;
    EXPECT_FALSE(RoundToBlockChecked(c.bytes, rounded)) << c.block;
    // Never wraps around to a small count.
    EXPECT_EQ(RoundToBlock(c.bytes), UINT64_MAX) << c.block;
  }
  roundingBlock = 1;
}

// These tests do real disk accesses in a temporary directory, which is also
// the working directory while they run.
class PathSizeTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "path_size_XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    root_ = pattern;
    // Lets an unprivileged user reach the fixture.
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    start_ = CurrentDir();
    ASSERT_EQ(chdir(root_.c_str()), 0);
    roundingBlock = 1;
  }
  void TearDown() override {
    roundingBlock = 1;
    EXPECT_EQ(chdir(start_.c_str()), 0);
    std::size_t slash = root_.rfind('/');
    int parent = open(root_.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY);
    RemoveTreeAt(parent, root_.c_str() + slash + 1);
    close(parent);
  }

  void MakeFile(const std::string& path, off_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  }
  void MakeDir(const std::string& path, mode_t mode = 0755) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  }
  void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  }

  // PathSize with its messages in `err`; the working directory must be the
  // same afterwards, whatever happened.
  uint64_t Measure(const std::string& path, std::string* err = nullptr) {
    const std::string before = CurrentDir();
    uint64_t size = 0;
    {
      CerrCapture capture;
      size = PathSize(path);
      if (err != nullptr) *err = capture.text();
    }
    EXPECT_EQ(CurrentDir(), before) << "after measuring " << path;
    return size;
  }

  std::string root_;   // The fixture's directory, absolute.
  std::string start_;  // Working directory before the test.
};

TEST_F(PathSizeTest, FileIsRoundedUpToBlock) {
  struct {
    off_t bytes;
    uint32_t block;
    uint64_t expected;
  } cases[] = {
      {0, 1, 1},  // An empty file still takes a block.
      {0, 1024, 1024},
      {1, 1024, 1024},
      {1024, 1024, 1024},
      {2000, 1024, 2048},
      {5, 1, 5},
      // Sparse: the length counts, not the blocks allocated.
      {(off_t{1} << 40) + 1, 4096, (uint64_t{1} << 40) + 4096},
  };
  for (const auto& c : cases) {
    MakeFile("f", c.bytes);
    roundingBlock = c.block;
    std::string err;
    EXPECT_EQ(Measure("f", &err), c.expected) << c.bytes << " " << c.block;
    EXPECT_EQ(err, "");
  }
}

TEST_F(PathSizeTest, DirectoryCountsItsOwnSizeAndEachEntryRounded) {
  MakeDir("d");
  MakeFile("d/one", 1);
  MakeFile("d/big", 2000);
  // Only "." and ".." themselves are skipped, not every name with dots.
  MakeFile("d/..notes", 3000);
  MakeFile("d/.hidden", 1);
  MakeFile("d/...", 1);
  roundingBlock = 1024;
  EXPECT_EQ(Measure("d"),
            Blocks(OwnSize("d"), 1024) + 1024 + 2048 + 3072 + 1024 + 1024);
}

TEST_F(PathSizeTest, EmptyDirectoryIsItsOwnSizeRounded) {
  MakeDir("empty");
  roundingBlock = 512;
  EXPECT_EQ(Measure("empty"), Blocks(OwnSize("empty"), 512));
}

TEST_F(PathSizeTest, SymbolicLinksAreMeasuredAsLinks) {
  MakeDir("target");
  MakeFile("target/huge", 1 << 20);
  MakeLink("target", "link");  // A 6-byte link.
  MakeDir("d");
  MakeLink("../target", "d/up");  // 9 bytes; not followed inside a walk.
  EXPECT_EQ(Measure("link"), 6u);
  EXPECT_EQ(Measure("d"), OwnSize("d") + 9);
  MakeLink("nowhere", "dangling");
  EXPECT_EQ(Measure("dangling"), 7u);
}

TEST_F(PathSizeTest, HardLinksCountOncePerLink) {
  MakeDir("d");
  MakeFile("d/a", 100);
  ASSERT_EQ(link("d/a", "d/b"), 0);
  roundingBlock = 1024;
  EXPECT_EQ(Measure("d"), Blocks(OwnSize("d"), 1024) + 2 * 1024);
}

TEST_F(PathSizeTest, ThreeLevelTreeEqualsApparentSizeOfDu) {
  MakeDir("t");
  MakeFile("t/a", 10);
  MakeDir("t/b");
  MakeFile("t/b/c", 200);
  MakeLink("c", "t/b/l");
  MakeDir("t/b/d");
  MakeFile("t/b/d/e", 3000);
  MakeFile("t/b/d/f", 1);
  std::string err;
  uint64_t size = Measure("t", &err);
  EXPECT_EQ(err, "");
  uint64_t du = 0;
  if (!DuApparentBytes(root_ + "/t", du)) GTEST_SKIP() << "du did not run";
  EXPECT_EQ(size, du);
  // The same tree named by its absolute path, and with a trailing slash.
  EXPECT_EQ(Measure(root_ + "/t"), du);
  EXPECT_EQ(Measure("t/"), du);
}

// Directories large enough that their lookups are shared with a second
// thread, with subdirectories among the files, where the walk goes below
// and takes the rest of the lookups back; and one that cannot be searched,
// whose first lookup must still give the cause.
TEST_F(PathSizeTest, LargeDirectoriesAreMeasuredAsTheyAre) {
  MakeDir("t");
  uint64_t expected = OwnSize("t");
  for (int k = 0; k < 300; ++k) {
    const std::string name = "t/f" + std::to_string(k);
    if (k % 97 == 50) {
      MakeDir(name);
      for (int j = 0; j < 60; ++j) MakeFile(name + "/g" + std::to_string(j), j);
      expected += OwnSize(name) + 59 * 60 / 2 + 1;  // The empty file: 1.
    } else {
      MakeFile(name, 1000 + k);
      expected += 1000 + k;
    }
  }
  std::string err;
  EXPECT_EQ(Measure("t", &err), expected);
  EXPECT_EQ(err, "");
  if (geteuid() == 0) return;  // The superuser searches anything.
  ASSERT_EQ(chmod("t/f50", 0600), 0);
  EXPECT_EQ(Measure("t", &err), 0u);
  EXPECT_EQ(err, "> Could not chdir to: " + root_ + "/t/f50\n");
}

TEST_F(PathSizeTest, UnreadableNamesAreReportedAndMeasureZero) {
  MakeFile("f", 3);
  struct {
    std::string path;
    std::string err;
  } cases[] = {
      {"missing", "> Could not read: missing\n"},
      {"", "> Could not read: \n"},
      {"f/below", "> Could not read: f/below\n"},
      // Must not measure "f" under another name.
      {std::string("f\0x", 3), std::string("> Could not read: f\0x\n", 22)},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(Measure(c.path, &err), 0u) << c.path;
    EXPECT_EQ(err, c.err);
  }
}

// Makes `count` nested directories named `name` below `base`, through
// descriptors so that the paths may exceed the system's limit. Returns a
// descriptor of the innermost one.
int MakeChain(const std::string& base, const std::string& name, int count) {
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < count && fd >= 0; ++i) {
    mkdirat(fd, name.c_str(), 0755);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  return fd;
}

void MakeFileAt(int dir_fd, const char* name, off_t size) {
  int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

TEST_F(PathSizeTest, TreeDeeperThanThePathLimitIsMeasuredInFull) {
  const std::string name(200, 'n');
  MakeDir("deep");
  int middle = MakeChain(root_ + "/deep", name, 12);
  ASSERT_GE(middle, 0);
  MakeFileAt(middle, "m", 777);
  close(middle);
  // 30 levels of 201 bytes: the innermost paths pass 6000 bytes.
  std::string rest;
  for (int i = 0; i < 12; ++i) rest += "/" + name;
  int bottom = MakeChain(root_ + "/deep" + rest, name, 18);
  ASSERT_GE(bottom, 0);
  MakeFileAt(bottom, "b", 12345);
  close(bottom);

  std::string err;
  uint64_t size = Measure("deep", &err);
  EXPECT_EQ(err, "");
  uint64_t du = 0;
  if (!DuApparentBytes(root_ + "/deep", du)) GTEST_SKIP() << "du did not run";
  EXPECT_EQ(size, du);
  EXPECT_GT(size, 777u + 12345u);
}

// What measuring one path gave, in a process of its own.
struct Measurement {
  uint64_t size = 0;
  std::string err;
  bool same_dir = false;  // Was the working directory the same afterwards?
};

// Writes all of `text` to `fd`.
bool WriteAll(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) ==
         static_cast<ssize_t>(text.size());
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  return text;
}

// In the child: for each path the size, whether the working directory was
// kept, and the messages.
std::string MeasureHere(const std::vector<std::string>& paths) {
  std::ostringstream report;
  for (const std::string& path : paths) {
    std::string before = CurrentDir();
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    uint64_t size = PathSize(path);
    std::cerr.rdbuf(old);
    report << size << " " << (CurrentDir() == before) << " " << err.str().size()
           << "\n"
           << err.str();
  }
  return report.str();
}

// Measures each path in a child process once `prepare` has run there, so
// that it may change the user or the limits of the process. False when
// `prepare` failed; a child that ends early leaves `results` short.
bool MeasureInChild(const std::vector<std::string>& paths,
                    const std::function<bool()>& prepare,
                    std::vector<Measurement>& results) {
  int out[2];
  if (pipe(out) != 0) return false;
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    const bool ready = prepare();
    bool written = WriteAll(out[1], ready ? "1\n" : "0\n");
    if (ready && written) written = WriteAll(out[1], MeasureHere(paths));
    _exit(written ? 0 : 1);
  }
  close(out[1]);
  std::istringstream report(ReadAll(out[0]));
  close(out[0]);
  waitpid(pid, nullptr, 0);
  bool ready = false;
  if (!(report >> ready) || !ready) return false;
  Measurement m;
  std::size_t err_size = 0;
  while (report >> m.size >> m.same_dir >> err_size) {
    report.get();
    m.err.assign(err_size, '\0');
    report.read(&m.err[0], static_cast<std::streamsize>(err_size));
    results.push_back(m);
  }
  return true;
}

// Measures each path as the user nobody, in a child process, since the
// permission bits do not stop root. False, with the reason, when no
// unprivileged user can be had.
bool MeasureUnprivileged(const std::vector<std::string>& paths,
                         std::vector<Measurement>& results,
                         std::string& why_not) {
  auto drop = [] {
    bool dropped = geteuid() != 0 || (setgroups(0, nullptr) == 0 &&
                                      setresgid(65534, 65534, 65534) == 0 &&
                                      setresuid(65534, 65534, 65534) == 0);
    return dropped && access(".", X_OK) == 0;
  };
  if (MeasureInChild(paths, drop, results)) return true;
  why_not = "cannot run as the unprivileged user nobody (uid 65534)";
  return false;
}

TEST_F(PathSizeTest, PathTooLongForTheMessagesDropsOnlyThatName) {
  // The working directory's path takes 2800 bytes or so; the directory named
  // below it, relative and short enough to look up, lies beyond 4095.
  const std::string name(200, 'w');
  int deep = MakeChain(root_, name, 14);
  ASSERT_GE(deep, 0);
  ASSERT_EQ(fchdir(deep), 0);
  close(deep);
  MakeFile("f", 3);
  std::string relative;
  for (int i = 0; i < 7; ++i) relative += (i ? "/" : "") + name;
  int below = MakeChain(".", name, 7);
  ASSERT_GE(below, 0);

  std::string err;
  EXPECT_EQ(Measure(relative, &err), 0u);
  EXPECT_EQ(err, "> Path name too long; maximum 4095 chars.\n");
  // A relative name that follows is looked up where the run started.
  EXPECT_EQ(Measure("f", &err), 3u);
  EXPECT_EQ(err, "");

  // From a working directory too long to record, an absolute name is still
  // measured; a relative one has no absolute path for its messages.
  MakeDir(root_ + "/short");
  ASSERT_EQ(fchdir(below), 0);
  close(below);
  EXPECT_EQ(Measure(root_ + "/short", &err), OwnSize(root_ + "/short"));
  EXPECT_EQ(err, "");
  EXPECT_EQ(Measure(".", &err), 0u);
  EXPECT_EQ(err, "> Path name too long; maximum 4095 chars.\n");
}

// Makes a chain of `depth` directories named "d" below `top`, with a file
// "f" and a directory "side" holding a file at every 25th level, and a file
// "bottom" of `bottom_bytes` in the innermost.
void MakeDeepTree(const std::string& top, int depth, off_t bottom_bytes) {
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < depth && fd >= 0; ++level) {
    if (level % 25 == 0) {
      MakeFileAt(fd, "f", 1000 + level);
      ASSERT_EQ(mkdirat(fd, "side", 0755), 0);
      int side = openat(fd, "side", O_RDONLY | O_DIRECTORY);
      MakeFileAt(side, "g", 50 + level);
      close(side);
    }
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  MakeFileAt(fd, "bottom", bottom_bytes);
  close(fd);
}

TEST_F(PathSizeTest, DeepTreeIsMeasuredInFullWithTwoDescriptorsToSpare) {
  // Deeper than the walk keeps directories open, and with descriptors for
  // two at a time only: the outer ones are closed and found again.
  MakeDeepTree(root_ + "/deep", 100, 4321);
  uint64_t du = 0;
  if (!DuApparentBytes(root_ + "/deep", du)) GTEST_SKIP() << "du did not run";
  // The sanitizers' runtime opens a pipe of its own to check memory it is
  // about to read: a sanitized build leaves it the two descriptors more.
  const rlim_t runtime = SanitizedBuild() ? 2 : 0;
  auto two_descriptors_left = [runtime] {
    const int first = dup(0), second = dup(0);
    close(first);
    close(second);
    const rlim_t bound = static_cast<rlim_t>(second) + 1 + runtime;
    const struct rlimit limit = {bound, bound};
    return first >= 0 && second > first &&
           setrlimit(RLIMIT_NOFILE, &limit) == 0;
  };
  std::vector<Measurement> got;
  ASSERT_TRUE(MeasureInChild({"deep"}, two_descriptors_left, got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].err, "");
  EXPECT_EQ(got[0].size, du);
}

// Moves `from` to `to` when the file of `bytes` is measured.
class MoveWhenMeasured : public ProgressObserver {
 public:
  MoveWhenMeasured(double bytes, std::string from, std::string to)
      : bytes_(bytes), from_(std::move(from)), to_(std::move(to)) {}
  void Measured(double size) override {
    if (size == bytes_) moved_ = rename(from_.c_str(), to_.c_str()) == 0;
  }
  bool moved() const { return moved_; }

 private:
  double bytes_;
  std::string from_, to_;
  bool moved_ = false;
};

TEST_F(PathSizeTest, DirectoryMovedDuringTheWalkIsNotTakenForItsOldParent) {
  // Once the walk is at the bottom, the closed second level is moved out of
  // the tree: on the way back its ".." leads elsewhere.
  MakeDeepTree(root_ + "/deep", 100, 12347);
  MoveWhenMeasured mover(12347, root_ + "/deep/d/d", root_ + "/moved");
  std::string err;
  {
    CerrCapture capture;
    EXPECT_EQ(PathSize("deep", mover), 0u);
    err = capture.text();
  }
  EXPECT_TRUE(mover.moved());
  EXPECT_EQ(err, "> Could not chdir to: " + root_ + "/deep/d/d/..\n");
}

TEST_F(PathSizeTest, AnythingUnreadableBelowDropsTheWholeItem) {
  // A tree measured in part would be packed smaller than it is, so each of
  // these measures 0, after the one message for what could not be read.
  // Directories that cannot be entered (0), that can be entered but not
  // listed (0111), and that can be listed but not entered (0444), each named
  // and further down; one of the last is empty, with nothing to look up.
  MakeDir("locked");
  MakeFile("locked/x", 1000);
  MakeDir("noread");
  MakeFile("noread/y", 2000);
  MakeDir("listonly");
  MakeFile("listonly/z", 3000);
  MakeDir("a");
  MakeFile("a/f", 10);
  MakeDir("a/locked");
  MakeFile("a/locked/x", 1000);
  MakeDir("b");
  MakeFile("b/f", 10);
  MakeDir("b/open");
  MakeDir("b/open/noread");
  MakeFile("b/open/noread/y", 2000);
  MakeDir("c");
  MakeDir("c/listonly");
  MakeFile("c/listonly/z", 3000);
  MakeDir("e");
  MakeDir("e/listonly");
  MakeLink("b", "via");
  const struct {
    const char* dir;
    mode_t mode;
  } modes[] = {{"locked", 0},       {"a/locked", 0},
               {"noread", 0111},    {"b/open/noread", 0111},
               {"listonly", 0444},  {"c/listonly", 0444},
               {"e/listonly", 0444}};
  for (const auto& m : modes) ASSERT_EQ(chmod(m.dir, m.mode), 0) << m.dir;
  MakeFile("after", 4);
  struct Case {
    const char* path;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"locked", "> Could not chdir to: locked\n"},
      {"noread", "> Could not open dir: " + root_ + "/noread\n"},
      {"a", "> Could not chdir to: " + root_ + "/a/locked\n"},
      {"b", "> Could not open dir: " + root_ + "/b/open/noread\n"},
      {"listonly", "> Could not chdir to: listonly\n"},
      {"c", "> Could not chdir to: " + root_ + "/c/listonly\n"},
      {"e", "> Could not chdir to: " + root_ + "/e/listonly\n"},
      // Through a link, the path with the link resolved.
      {"via/", "> Could not open dir: " + root_ + "/b/open/noread\n"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  paths.push_back("after");

  std::vector<Measurement> got;
  std::string why_not;
  if (!MeasureUnprivileged(paths, got, why_not)) GTEST_SKIP() << why_not;
  ASSERT_EQ(got.size(), paths.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(got[i].size, 0u);
    EXPECT_EQ(got[i].err, cases[i].err);
  }
  // After every failure the next relative name is still found.
  EXPECT_EQ(got.back().size, 4u);
  EXPECT_EQ(got.back().err, "");
  for (const Measurement& m : got) EXPECT_TRUE(m.same_dir);
}

}  // namespace
