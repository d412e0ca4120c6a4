// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/stat_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <cerrno>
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
// the next one before it sleeps: the next directory is usually a few
// microseconds away, and waking a sleeping thread takes longer.
constexpr int kSpinsBeforeSleep = 20000;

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
  // The helper is out of every job here: Stop() waited for it.
  if (count > capacity_) {
    states_.reset(new std::atomic<std::uint8_t>[count]);
    capacity_ = count;
  }
  lookups_.resize(count);
  for (std::size_t i = 0; i < count; ++i) states_[i].store(kFree);
  fd_ = fd;
  names_ = names;
  count_ = count;
  abandon_.store(false);
  busy_.store(true);
  job_.fetch_add(1);
  if (asleep_.load()) {
    const std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_one();
  }
  shared_ = true;
  return true;
}

bool StatAhead::Stat(std::size_t i, struct stat& info) {
  std::uint8_t expected = kFree;
  if (states_[i].compare_exchange_strong(expected, kWalk)) {
    return fstatat(fd_, names_[i], &info, AT_SYMLINK_NOFOLLOW) == 0;
  }
  WaitUntil([this, i] { return states_[i].load() == kDone; });
  const Lookup& lookup = lookups_[i];
  if (lookup.error != 0) {
    errno = lookup.error;
    return false;
  }
  info = lookup.info;
  return true;
}

void StatAhead::Stop() {
  if (!shared_) return;
  abandon_.store(true);
  WaitUntil([this] { return !busy_.load(); });
  shared_ = false;
}

void StatAhead::HelperLoop() {
  std::uint64_t seen = 0;
  while (WaitForWork(seen)) {
    LookUpFromTheBack();
    busy_.store(false);
  }
}

bool StatAhead::WaitForWork(std::uint64_t& seen) {
  for (int spins = 0; spins < kSpinsBeforeSleep; ++spins) {
    if (quit_.load()) return false;
    if (job_.load() != seen) {
      seen = job_.load();
      return true;
    }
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
// has taken or the walk wants it out.
void StatAhead::LookUpFromTheBack() {
  for (std::size_t i = count_; i-- > 0;) {
    if (abandon_.load()) return;
    std::uint8_t expected = kFree;
    if (!states_[i].compare_exchange_strong(expected, kHelper)) return;
    Lookup& lookup = lookups_[i];
    lookup.error =
        fstatat(fd_, names_[i], &lookup.info, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                        : errno;
    states_[i].store(kDone);
  }
}
