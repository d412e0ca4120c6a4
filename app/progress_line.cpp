// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progress_line.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <csignal>
#include <iostream>
#include <iterator>

#include "base/params.h"
#include "base/size.h"

namespace {

// Back to the start of the line, then clear to its end.
constexpr char kReturn[] = "\r";
constexpr char kClearToEnd[] = "\033[K";
// Columns assumed when the terminal does not tell its width.
constexpr std::size_t kDefaultWidth = 80;
constexpr Millis kSecond = 1000;
// A wait longer than this makes the search line point to --approximate,
// once it has been shown that long for kAdviceHold.
constexpr Millis kLongWait = 60 * kSecond;
constexpr Millis kAdviceHold = 3 * kSecond;

ProgressTiming timing;

void Put(std::streambuf& out, const std::string& text) {
  out.sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// The coarse clock is read without a system call and is precise to a few
// milliseconds, far finer than the line needs; the hooks read it for every
// file measured.
Millis Now() {
  timespec now;
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  return static_cast<Millis>(now.tv_sec) * kSecond + now.tv_nsec / 1000000;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

std::size_t TerminalWidth() {
  winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kDefaultWidth;
  }
  return size.ws_col;
}

// A run put in the background of the terminal must not draw over what the
// user does in the foreground. When the terminal is not the controlling
// one, tcgetpgrp() fails and the line is drawn.
bool InForeground() {
  const pid_t group = tcgetpgrp(STDERR_FILENO);
  return group < 0 || group == getpgrp();
}

// Signals that end the program while a line may be on the terminal.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM};

// Ends the program as the signal would have, but first clears the line, so
// that an interrupted run leaves no half report where the shell's prompt
// comes. Runs once per signal: the handler resets itself on entry, and the
// signal raised again is delivered when it returns.
void EraseAndEnd(int signal) {
  constexpr char kErase[] = "\r\033[K";
  const ssize_t ignored = write(STDERR_FILENO, kErase, sizeof kErase - 1);
  (void)ignored;
  raise(signal);
}

// Installs EraseAndEnd for the ending signals whose action is the default
// one, and puts the previous actions back when it goes out of scope. A
// signal the program inherited as ignored stays ignored.
class EraseOnSignal {
 public:
  EraseOnSignal() {
    struct sigaction action = {};
    action.sa_handler = EraseAndEnd;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < kSignalCount; ++k) {
      sigaction(kEndingSignals[k], nullptr, &previous_[k]);
      installed_[k] = previous_[k].sa_handler == SIG_DFL &&
                      sigaction(kEndingSignals[k], &action, nullptr) == 0;
    }
  }
  ~EraseOnSignal() {
    for (std::size_t k = 0; k < kSignalCount; ++k) {
      if (installed_[k]) sigaction(kEndingSignals[k], &previous_[k], nullptr);
    }
  }
  EraseOnSignal(const EraseOnSignal&) = delete;
  EraseOnSignal& operator=(const EraseOnSignal&) = delete;

 private:
  static constexpr std::size_t kSignalCount = std::size(kEndingSignals);
  struct sigaction previous_[kSignalCount];
  bool installed_[kSignalCount];
};

}  // namespace

// ---- The line ---------------------------------------------------------------

ProgressLine::ProgressLine(std::streambuf& terminal, Millis start,
                           ProgressTiming timing)
    : terminal_(terminal), timing_(timing), start_(start), last_draw_(start) {}

bool ProgressLine::Due(Millis now) const {
  if (now - start_ < timing_.delay) return false;
  return !drawn_before_ || now - last_draw_ >= timing_.interval;
}

void ProgressLine::Draw(const std::string& text, std::size_t width,
                        Millis now) {
  const std::size_t columns = width > 1 ? width - 1 : 1;
  Put(terminal_, kReturn);
  Put(terminal_, text.substr(0, columns));
  Put(terminal_, kClearToEnd);
  terminal_.pubsync();
  shown_ = true;
  drawn_before_ = true;
  last_draw_ = now;
}

void ProgressLine::Skip(Millis now) {
  Erase();
  drawn_before_ = true;
  last_draw_ = now;
}

void ProgressLine::Erase() {
  if (!shown_) return;
  Put(terminal_, kReturn);
  Put(terminal_, kClearToEnd);
  terminal_.pubsync();
  shown_ = false;
}

ErasingStreambuf::int_type ErasingStreambuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  line_.Erase();
  return target_.sputc(traits_type::to_char_type(c));
}

std::streamsize ErasingStreambuf::xsputn(const char* s, std::streamsize n) {
  if (n > 0) line_.Erase();
  return target_.sputn(s, n);
}

int ErasingStreambuf::sync() { return target_.pubsync(); }

// ---- Texts ------------------------------------------------------------------

std::string GroupDigits(uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string FormatDuration(Millis duration) {
  const Millis seconds = duration < 0 ? 0 : duration / kSecond;
  const Millis hours = seconds / 3600;
  const Millis minutes = seconds / 60 % 60;
  auto two_digits = [](Millis n) {
    return std::string(n < 10 ? "0" : "") + std::to_string(n);
  };
  if (hours > 0) {
    return std::to_string(hours) + ":" + two_digits(minutes) + ":" +
           two_digits(seconds % 60);
  }
  return std::to_string(minutes) + ":" + two_digits(seconds % 60);
}

std::string MeasuringText(const Params& params, uint64_t count, double total) {
  const bool records = params.direct_input;
  std::string text = records ? "Reading: " : "Measuring: ";
  text += GroupDigits(count) + (records ? " record" : " file");
  if (count != 1) text += 's';
  return text + ", " + FormatSize(params, total);
}

std::string SearchingText(int32_t generation, int32_t generations,
                          std::size_t bins, unsigned minimum, Millis elapsed,
                          Millis left) {
  std::string text = "Generation " + std::to_string(generation) + "/" +
                     std::to_string(generations) + ": " + GroupDigits(bins) +
                     " bins (minimum " + GroupDigits(minimum) + "), " +
                     FormatDuration(elapsed) + " elapsed";
  if (left >= 0) text += ", " + FormatDuration(left) + " left";
  return text;
}

std::string AdvisingText(bool ga_theo, bool approximate, int32_t generation,
                         int32_t generations, std::size_t bins,
                         unsigned minimum, Millis elapsed, Millis left) {
  // The advice takes the room of the figures it makes less useful, so that
  // the line keeps to its width.
  const std::string head = "Generation " + std::to_string(generation) + "/" +
                           std::to_string(generations) + ": " +
                           GroupDigits(bins) + " bins, ";
  if (!ga_theo && bins <= minimum) {
    std::string text = head + "the minimum: --ga-theo stops here";
    if (left >= 0) text += ", " + FormatDuration(left) + " left";
    return text;
  }
  if (approximate) {
    return head + FormatDuration(left) + " left; --approximate answers at once";
  }
  return SearchingText(generation, generations, bins, minimum, elapsed, left);
}

// ---- Time left --------------------------------------------------------------

namespace {

// How the cost of a generation falls while the population settles, as
// measured on runs of thousands of items of a few items a bin: by a steady
// factor a generation, to 1/kFall of the first generations' cost over
// kFallSpan generations, then level. Where a run stands on that course is
// read from its own measured cost, not from its generation number.
constexpr double kFall = 10;
constexpr int32_t kFallSpan = 28;
// The first generations of offspring whose mean is the first pace.
constexpr int32_t kFirstTimed = 12;
// The pace is that of the latest quarter of the ended generations, and of
// at least three, which smooths the jitter of single generations.
constexpr int32_t kRecentShare = 4;
constexpr int32_t kFewestRecent = 3;
// The fall counts as over once the cost is down to 1/kFall, or once it has
// halved and the latest window cost at least kLevel of the one before.
constexpr double kFallenFar = 0.5;
constexpr double kLevel = 0.9;
// A fall not seen by generation kFallDue (the cost still above kFallSeen of
// the first pace) is not expected any more.
constexpr int32_t kFallDue = 40;
constexpr double kFallSeen = 0.8;
// Until this generation a pace is too few generations to trust.
constexpr int32_t kFirstSure = 6;

int64_t CountBetween(int64_t first, int64_t last) {
  return std::max<int64_t>(0, last - first + 1);
}

// ratio + ratio^2 + ... + ratio^count.
double GeometricSum(double ratio, int64_t count) {
  if (ratio >= 1) return static_cast<double>(count);
  return ratio * (1 - std::pow(ratio, static_cast<double>(count))) /
         (1 - ratio);
}

}  // namespace

SearchClock::SearchClock(Millis start) { starts_[1] = start; }

void SearchClock::Note(int32_t generation, Millis now, std::size_t bins) {
  if (generation <= 1) first_bins_ = bins;
  bins_ = bins;
  if (generation <= generation_) return;
  // A generation that made no report is counted as lasting no time.
  for (int32_t g = std::max(generation_ + 1, generation - kKept + 1);
       g <= generation; ++g) {
    starts_[g % kKept] = now;
  }
  generation_ = generation;
  if (generation_ >= 3 && generation_ <= kFirstTimed + 1) {
    first_pace_ = Cost(2, generation_ - 1);
  }
}

Millis SearchClock::Start(int32_t generation) const {
  return starts_[generation % kKept];
}

double SearchClock::Cost(int32_t first, int32_t last) const {
  return static_cast<double>(Start(last + 1) - Start(first)) /
         (last - first + 1);
}

int32_t SearchClock::Window() const {
  const int32_t ended = generation_ - 2;  // Of offspring: 2 to generation_-1.
  const int32_t share = (ended + kRecentShare - 1) / kRecentShare;
  return std::min({ended, std::max(kFewestRecent, share), kKept / 2 - 1});
}

bool SearchClock::FallOver(double pace) const {
  if (pace * kFall <= first_pace_) return true;  // As far as it goes.
  const int32_t window = Window();
  const int32_t last = generation_ - 1;
  if (last - 2 * window + 1 < 2 || pace >= kFallenFar * first_pace_) {
    return false;
  }
  return pace >= kLevel * Cost(last - 2 * window + 1, last - window);
}

double SearchClock::FallingLeft(int32_t generations, double pace) const {
  const int64_t left = CountBetween(generation_, generations);
  const double fallen = std::clamp(pace / first_pace_, 1 / kFall, 1.0);
  // Generations of the usual fall still to come, and the factor of each.
  const double to_come = kFallSpan * (1 + std::log(fallen) / std::log(kFall));
  const int64_t falling = std::min<int64_t>(left, std::llround(to_come));
  const double step = std::pow(kFall, -1.0 / kFallSpan);
  const double floor = 1 / (kFall * fallen);
  return pace * (GeometricSum(step, falling) +
                 floor * static_cast<double>(left - falling));
}

SearchClock::Estimate SearchClock::TimeLeft(int32_t generations,
                                            Millis now) const {
  if (generation_ < 2) return {};
  // Generation 1 builds the population by first fit; it sets the pace only
  // until a generation of offspring has ended.
  const double pace = generation_ < 3
                          ? static_cast<double>(Start(2) - Start(1))
                          : Cost(generation_ - Window(), generation_ - 1);
  const bool settling =
      bins_ < first_bins_ && generation_ >= 3 && first_pace_ > 0 &&
      (generation_ <= kFallDue || pace < kFallSeen * first_pace_) &&
      !FallOver(pace);
  const double at_pace =
      pace * static_cast<double>(CountBetween(generation_, generations));
  const double left = (settling ? FallingLeft(generations, pace) : at_pace) -
                      static_cast<double>(now - Start(generation_));
  Estimate estimate;
  estimate.left = left > 0 ? static_cast<Millis>(left) : 0;
  estimate.rough = settling || generation_ < kFirstSure;
  return estimate;
}

Millis ShownLeft(SearchClock::Estimate estimate) {
  if (estimate.left < 0) return estimate.left;
  constexpr Millis kSteps[] = {kSecond,       5 * kSecond,    10 * kSecond,
                               30 * kSecond,  60 * kSecond,   300 * kSecond,
                               600 * kSecond, 1800 * kSecond, 3600 * kSecond};
  Millis step = kSteps[0];
  for (const Millis s : kSteps) {
    if (estimate.rough && s * 5 <= estimate.left) step = s;
  }
  return (estimate.left + step / 2) / step * step;
}

bool AdviceHold::Advise(Millis left, Millis now) {
  if (left <= kLongWait) {
    long_since_ = -1;
    return false;
  }
  if (long_since_ < 0) long_since_ = now;
  return now - long_since_ >= kAdviceHold;
}

// ---- Phases -----------------------------------------------------------------

// The line of the phase under way, std::cerr routed around it, and the
// line cleared when a signal ends the program.
class ProgressPhase {
 public:
  ProgressPhase()
      : start_(Now()),
        saved_(std::cerr.rdbuf()),
        line_(*saved_, start_, timing),
        eraser_(*saved_, line_) {
    std::cerr.rdbuf(&eraser_);
  }
  ~ProgressPhase() {
    line_.Erase();
    std::cerr.rdbuf(saved_);
  }
  ProgressPhase(const ProgressPhase&) = delete;
  ProgressPhase& operator=(const ProgressPhase&) = delete;

  Millis start() const { return start_; }
  bool Due(Millis now) const { return line_.Due(now); }
  // Draws `text`, or, in the background, clears the line; either counts as
  // a refresh, so that the foreground test costs a call per interval only.
  void Show(const std::string& text, Millis now) {
    if (InForeground()) {
      line_.Draw(text, TerminalWidth(), now);
    } else {
      line_.Skip(now);
    }
  }

 private:
  EraseOnSignal signals_;
  Millis start_;
  std::streambuf* saved_;  // What std::cerr wrote to before the phase.
  ProgressLine line_;
  ErasingStreambuf eraser_;
};

TerminalProgress::TerminalProgress(const Params& params) : params_(params) {}

TerminalProgress::~TerminalProgress() = default;

void TerminalProgress::MeasuringBegins() {
  // While the names come from the terminal, the line would mix with what
  // the user types.
  const bool typing = params_.read_stdin && IsTerminal(STDIN_FILENO);
  if (params_.verbose || typing || !IsTerminal(STDERR_FILENO)) return;
  assert(phase_ == nullptr);
  phase_ = std::make_unique<ProgressPhase>();
  measured_count_ = 0;
  measured_total_ = 0;
}

void TerminalProgress::Measured(double size) {
  if (phase_ == nullptr) return;
  ++measured_count_;
  measured_total_ += size;
  const Millis now = Now();
  if (!phase_->Due(now)) return;
  phase_->Show(MeasuringText(params_, measured_count_, measured_total_), now);
}

void TerminalProgress::MeasuringEnds() { phase_.reset(); }

void TerminalProgress::SearchBegins(int32_t generations, unsigned minimum) {
  if (params_.verbose || !IsTerminal(STDERR_FILENO)) return;
  assert(phase_ == nullptr);
  phase_ = std::make_unique<ProgressPhase>();
  generations_ = generations;
  minimum_ = minimum;
  clock_ = SearchClock(phase_->start());
  advice_ = AdviceHold();
}

void TerminalProgress::Searched(int32_t generation, std::size_t best_bins) {
  if (phase_ == nullptr) return;
  const Millis now = Now();
  clock_.Note(generation, now, best_bins);
  if (!phase_->Due(now)) return;
  const Millis left = ShownLeft(clock_.TimeLeft(generations_, now));
  phase_->Show(AdvisingText(params_.ga_theo, advice_.Advise(left, now),
                            generation, generations_, best_bins, minimum_,
                            now - phase_->start(), left),
               now);
}

void TerminalProgress::SearchEnds() { phase_.reset(); }

void SetProgressTiming(ProgressTiming new_timing) { timing = new_timing; }
