// SPDX-License-Identifier: GPL-3.0-or-later
// Looks up the entries of a large directory on two threads at once. A walk
// of many small files spends nearly all its time in the kernel, one status
// lookup after another; with a second processor, a helper thread looks
// them up from the last entry back while the walk goes on from the first,
// until the two meet. The walk still takes every status in order, and
// measures and reports exactly as a lookup of its own would have, so
// nothing it prints depends on which thread looked up what.
#ifndef QUARRIMEL_INPUT_STAT_AHEAD_H_
#define QUARRIMEL_INPUT_STAT_AHEAD_H_

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class StatAhead {
 public:
  // Directories with fewer entries are looked up by the walk alone: handing
  // them over would cost more than it saves.
  static constexpr std::size_t kLeastShared = 48;
  // At most this many entries are shared at a time: each takes a status.
  static constexpr std::size_t kMostShared = std::size_t{1} << 15;

  StatAhead() = default;
  ~StatAhead();
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  // Shares the lookups of the `count` names at `names`, in the directory
  // open as `fd`, when there are enough of them (at most kMostShared) and a
  // second processor; the helper thread is started on first use, and not at
  // all if it cannot be. Returns whether the lookups are shared: if not, the
  // walk makes them all itself.
  // REQUIRES: no directory shared, or the last one stopped.
  bool Start(int fd, const char* const* names, std::size_t count);
  // The status of entry `i` of the shared directory, as fstatat() without
  // following a link gives it: true with `info` set, or false with errno
  // set. Entries are asked for in order, each once. A status the helper
  // looked up carries the fields a walk reads: the type and permissions,
  // the size, the device and the inode; the others are zero.
  bool Stat(std::size_t i, struct stat& info);
  // Ends the sharing: the helper leaves the directory before Stop()
  // returns, so that its descriptor and names may go. The entries not asked
  // for yet are then looked up by the walk itself.
  void Stop();

 private:
  // Who looks an entry up: no one yet, the walk, or the helper, which has
  // finished when it is kDone.
  enum State : std::uint8_t { kFree, kWalk, kHelper, kDone };
  // An entry, with what the helper found. Each has a cache line of its
  // own: the two threads claim entries one by one, and entries side by side
  // in one line would pass it back and forth between their processors.
  struct alignas(64) Slot {
    std::atomic<std::uint8_t> state;
    int error;  // errno of a failed lookup; 0 on success.
    mode_t mode;
    off_t size;
    dev_t device;
    ino_t inode;
  };

  bool StartHelper();
  void HelperLoop();
  void LookUpFromTheBack();
  bool WaitForWork(std::uint64_t& seen);

  // The directory shared: set by the walk before each new job is announced,
  // read by the helper only between the announcement and its end.
  int fd_ = -1;
  const char* const* names_ = nullptr;
  std::size_t count_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::size_t capacity_ = 0;
  bool shared_ = false;  // Whether the walk's lookups go through the states.

  std::thread helper_;
  bool helper_failed_ = false;  // No helper could be started: none is tried.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<std::uint64_t> job_{0};  // Numbers the jobs announced.
  // Where the job announced last is: the walk may take it back for as long
  // as the helper has not begun it, and need not wait for it then.
  enum Phase : std::uint8_t { kIdle, kAnnounced, kRunning };
  std::atomic<std::uint8_t> phase_{kIdle};
  std::atomic<bool> abandon_{false};  // The walk wants the helper out.
  std::atomic<bool> asleep_{false};   // The helper waits on `wake_`.
  std::atomic<bool> quit_{false};
};

#endif  // QUARRIMEL_INPUT_STAT_AHEAD_H_
