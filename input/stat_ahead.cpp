// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/stat_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace {

// A second thread pays only when it gets a processor of its own.
bool MoreThanOneProcessor() {
  static const bool more = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
    return std::thread::hardware_concurrency() > 1;
  }();
  return more;
}

// Waits for the other thread without a system call: its lookups take
// microseconds. Past that the processor is handed over, in case the other
// thread is not running at all.
template <typename Done>
void WaitUntil(Done done) {
  for (int spins = 0; !done(); ++spins) {
    if (spins >= 4096) std::this_thread::yield();
  }
}

// Between two directories of a walk the helper waits this many checks for
// the next one before it sleeps: the next directory is usually tens of
// microseconds away, and a sleeping helper would wake too late to take a
// share of it. Every kSpinsBeforeYield checks it lets the walk's thread
// run, should the two have only one processor between them.
constexpr int kSpinsBeforeSleep = 50000;
constexpr int kSpinsBeforeYield = 1024;

}  // namespace

StatAhead::~StatAhead() {
  Stop();
  if (!helper_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_.store(true);
  }
  wake_.notify_one();
  helper_.join();
}

bool StatAhead::StartHelper() {
  if (helper_failed_) return false;
  // The program's signals are for the walk's thread: the helper starts
  // with them all blocked.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    helper_ = std::thread(&StatAhead::HelperLoop, this);
  } catch (const std::system_error&) {
    helper_failed_ = true;  // No thread to be had: the walk goes on alone.
  } catch (const std::bad_alloc&) {
    helper_failed_ = true;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return !helper_failed_;
}

bool StatAhead::Start(int fd, const char* const* names, std::size_t count) {
  shared_ = false;
  if (count < kLeastShared || count > kMostShared || !MoreThanOneProcessor()) {
    return false;
  }
  if (!helper_.joinable() && !StartHelper()) return false;
  // The helper is out of every job here: Stop() waited for it, or took the
  // job back before it began.
  if (count > capacity_) {
    slots_.reset(new Slot[count]);
    capacity_ = count;
  }
  for (std::size_t i = 0; i < count; ++i) slots_[i].state.store(kFree);
  fd_ = fd;
  names_ = names;
  count_ = count;
  abandon_.store(false);
  phase_.store(kAnnounced);
  job_.fetch_add(1);
  if (asleep_.load()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_one();
  }
  shared_ = true;
  return true;
}

bool StatAhead::Stat(std::size_t i, struct stat& info) {
  Slot& slot = slots_[i];
  std::uint8_t expected = kFree;
  if (slot.state.compare_exchange_strong(expected, kWalk)) {
    return fstatat(fd_, names_[i], &info, AT_SYMLINK_NOFOLLOW) == 0;
  }
  WaitUntil([&slot] { return slot.state.load() == kDone; });
  if (slot.error != 0) {
    errno = slot.error;
    return false;
  }
  info = {};
  info.st_mode = slot.mode;
  info.st_size = slot.size;
  info.st_dev = slot.device;
  info.st_ino = slot.inode;
  return true;
}

void StatAhead::Stop() {
  if (!shared_) return;
  abandon_.store(true);
  std::uint8_t announced = kAnnounced;
  if (!phase_.compare_exchange_strong(announced, kIdle)) {
    WaitUntil([this] { return phase_.load() == kIdle; });
  }
  shared_ = false;
}

void StatAhead::HelperLoop() {
  std::uint64_t seen = 0;
  while (WaitForWork(seen)) {
    std::uint8_t announced = kAnnounced;
    if (!phase_.compare_exchange_strong(announced, kRunning)) continue;
    LookUpFromTheBack();
    phase_.store(kIdle);
  }
}

bool StatAhead::WaitForWork(std::uint64_t& seen) {
  for (int spins = 1; spins <= kSpinsBeforeSleep; ++spins) {
    if (quit_.load()) return false;
    if (job_.load() != seen) {
      seen = job_.load();
      return true;
    }
    if (spins % kSpinsBeforeYield == 0) std::this_thread::yield();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  asleep_.store(true);
  wake_.wait(lock,
             [this, seen] { return quit_.load() || job_.load() != seen; });
  asleep_.store(false);
  seen = job_.load();
  return !quit_.load();
}

// Takes the entries from the last one back, until it meets one the walk
// has taken or the walk wants it out. Through a descriptor of its own when
// one is to be had: two threads looking up through one descriptor would
// pass its count of users back and forth between their processors at
// every lookup.
void StatAhead::LookUpFromTheBack() {
  const int own = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = own >= 0 ? own : fd_;
  for (std::size_t i = count_; i-- > 0;) {
    if (abandon_.load()) break;
    Slot& slot = slots_[i];
    std::uint8_t expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kHelper)) break;
    struct stat info;
    const bool found = fstatat(fd, names_[i], &info, AT_SYMLINK_NOFOLLOW) == 0;
    slot.error = found ? 0 : errno;
    slot.mode = info.st_mode;
    slot.size = info.st_size;
    slot.device = info.st_dev;
    slot.inode = info.st_ino;
    slot.state.store(kDone);
  }
  if (own >= 0) close(own);
}
