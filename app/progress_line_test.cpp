// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/params.h"
#include "testing/terminal.h"

namespace {

constexpr Millis kStart = 5000;  // Any clock reading will do.

class ProgressLineTest : public ::testing::Test {
 protected:
  std::stringbuf terminal_;
  ProgressLine line_{terminal_, kStart, ProgressTiming{1000, 250}};
};

TEST_F(ProgressLineTest, WaitsForTheDelayThenRefreshesAtMostPerInterval) {
  EXPECT_FALSE(line_.Due(kStart));
  EXPECT_FALSE(line_.Due(kStart + 999));
  EXPECT_TRUE(line_.Due(kStart + 1000));
  line_.Draw("a", 80, kStart + 1100);
  EXPECT_FALSE(line_.Due(kStart + 1349));
  EXPECT_TRUE(line_.Due(kStart + 1350));
  // A background refresh counts too: the next one waits a whole interval.
  line_.Skip(kStart + 1400);
  EXPECT_FALSE(line_.Due(kStart + 1649));
  EXPECT_TRUE(line_.Due(kStart + 1650));
}

TEST_F(ProgressLineTest, OverwritesItselfAndIsErasedOnce) {
  line_.Erase();  // Nothing shown yet: nothing to erase.
  line_.Draw("first", 80, kStart + 1000);
  line_.Draw("2nd", 80, kStart + 1250);
  EXPECT_TRUE(line_.shown());
  line_.Erase();
  line_.Erase();
  EXPECT_FALSE(line_.shown());
  EXPECT_EQ(terminal_.str(), "\rfirst\033[K\r2nd\033[K\r\033[K");
}

TEST_F(ProgressLineTest, StaysShortOfTheLastColumn) {
  line_.Draw("abcdef", 4, kStart + 1000);
  line_.Skip(kStart + 1250);  // Clears the line without drawing.
  EXPECT_FALSE(line_.shown());
  EXPECT_EQ(terminal_.str(), "\rabc\033[K\r\033[K");
}

TEST_F(ProgressLineTest, ErasingStreambufClearsTheLineBeforeEachMessage) {
  ErasingStreambuf eraser(terminal_, line_);
  std::ostream messages(&eraser);
  messages << "> before" << std::endl;  // No line yet: passed on unchanged.
  line_.Draw("line", 80, kStart + 1000);
  messages << "> Could not read: " << 'x' << std::endl;
  messages.put('>').put('\n');
  EXPECT_EQ(terminal_.str(),
            "> before\n\rline\033[K\r\033[K> Could not read: x\n>\n");
}

// Generation costs over a search of 100 generations, in milliseconds.
using CostOf = Millis (*)(int32_t generation);

Millis Steady(int32_t) { return 100; }
// Steady, then falling to a tenth between generations 12 and 40.
Millis FallingAsUsual(int32_t g) {
  if (g <= 12) return 200;
  if (g >= 40) return 20;
  return static_cast<Millis>(200 * std::pow(10.0, -(g - 12) / 28.0));
}
// Steady for longer than a fall would take, then a quick fall to a tenth.
Millis FallingLate(int32_t g) { return g < 45 ? 100 : 10; }
// A fall to a fifth only, in generations 20 to 24.
Millis FallingLittle(int32_t g) {
  return g < 20 ? 100 : g < 25 ? 100 - (g - 19) * 16 : 20;
}
// Generation 1 (the initial population) costs a second; no report in
// generation 11.
Millis SlowStart(int32_t g) { return g == 1 ? 1000 : g == 11 ? 0 : 50; }

constexpr int32_t kGenerations = 100;

// When each generation of the search starts, the search starting at 0;
// element kGenerations + 1 is its end.
std::vector<Millis> Starts(CostOf cost) {
  std::vector<Millis> starts(kGenerations + 2, 0);
  for (int32_t g = 1; g <= kGenerations; ++g) {
    starts[g + 1] = starts[g] + cost(g);
  }
  return starts;
}

// The clock as it stands halfway into generation `g`; the best packing has
// 10 bins in the first population, and 9 from generation 2 on if
// `improving`.
SearchClock::Estimate EstimateIn(CostOf cost, bool improving, int32_t g) {
  const std::vector<Millis> starts = Starts(cost);
  SearchClock clock(starts[1]);
  for (int32_t k = 1; k <= g; ++k) {
    // A generation that costs nothing makes no report.
    if (cost(k) > 0 || k == g)
      clock.Note(k, starts[k], improving && k > 1 ? 9 : 10);
  }
  return clock.TimeLeft(kGenerations, starts[g] + cost(g) / 2);
}

TEST(SearchClockTest, NothingToTellWhileTheFirstGenerationRuns) {
  SearchClock clock(0);
  clock.Note(1, 0, 10);
  EXPECT_LT(clock.TimeLeft(10, 500).left, 0);
  clock.Note(2, 1000, 9);  // Generation 1 alone sets the pace: 9 more at 1 s.
  EXPECT_EQ(clock.TimeLeft(10, 1000).left, 9000);
  EXPECT_TRUE(clock.TimeLeft(10, 1000).rough);
}

// Every estimate is compared with the time the search really had left.
TEST(SearchClockTest, FollowsHowTheCostOfAGenerationGoes) {
  const struct {
    const char* name;
    CostOf cost;
    bool improving;  // Does the best packing beat the first population's?
    int32_t generation;
    double lowest;   // The estimate over the real time left: at least...
    double highest;  // ...and at most.
    bool rough;
  } cases[] = {
      // Without an improvement, the measured pace is followed.
      {"steady", Steady, false, 8, 0.98, 1.02, false},
      {"steady to the end", Steady, false, 90, 0.98, 1.02, false},
      {"a costly first generation is left out", SlowStart, false, 30, 0.95,
       1.05, false},
      {"late fall, unforeseen", FallingLate, false, 30, 0.98, 1.02 * 3.6,
       false},
      {"late fall, after it", FallingLate, false, 70, 0.9, 1.1, false},
      // With one, the fall is expected before it shows, followed as it is
      // measured, and left once the cost holds again.
      {"usual fall, before it", FallingAsUsual, true, 8, 0.75, 1.25, true},
      {"usual fall, under way", FallingAsUsual, true, 25, 0.8, 1.25, true},
      {"usual fall, over", FallingAsUsual, true, 60, 0.95, 1.05, false},
      {"small fall, over", FallingLittle, true, 50, 0.9, 1.1, false},
      {"late fall, after it, improving", FallingLate, true, 70, 0.9, 1.1,
       false},
      // A fall that does not come is expected only until it is overdue.
      {"no fall, while one may come", Steady, true, 30, 0.15, 0.3, true},
      {"no fall, overdue", Steady, true, 45, 0.98, 1.02, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Millis> starts = Starts(c.cost);
    const Millis now = starts[c.generation] + c.cost(c.generation) / 2;
    const double real = static_cast<double>(starts[kGenerations + 1] - now);
    const SearchClock::Estimate estimate =
        EstimateIn(c.cost, c.improving, c.generation);
    EXPECT_GE(estimate.left, c.lowest * real);
    EXPECT_LE(estimate.left, c.highest * real);
    EXPECT_EQ(estimate.rough, c.rough);
  }
}

TEST(SearchClockTest, EstimatesAVeryLongSearchWithoutWalkingIt) {
  SearchClock clock(0);
  for (int32_t g = 1; g <= 3000; ++g) clock.Note(g, (g - 1) * 10, 9);
  // Two thousand million generations at 10 ms each.
  const Millis left = clock.TimeLeft(2000000000, 29990).left;
  EXPECT_NEAR(static_cast<double>(left), 2e10, 1e8);
}

TEST(SearchClockTest, RoughEstimatesAreShownRounded) {
  const struct {
    Millis left;
    bool rough;
    Millis shown;
  } cases[] = {
      {-1, true, -1},           // Not known yet.
      {163456, false, 163000},  // Known: to the nearest second.
      {163500, false, 164000},
      {163456, true, 150000},                // 2:43 in steps of 30 s.
      {48000, true, 50000},                  // In steps of 5 s.
      {3100, true, 3000},                    // Under 5 s: to the second.
      {3 * 3600000 + 1, true, 3 * 3600000},  // In steps of 30 min.
      {0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    EXPECT_EQ(ShownLeft(SearchClock::Estimate{c.left, c.rough}), c.shown);
  }
}

TEST(AdviceHoldTest, AdvisesOnlyOnceALongWaitHasHeldThreeSeconds) {
  const struct {
    Millis left;
    Millis now;
    bool advise;
  } steps[] = {
      {61000, 1000, false},  // Over a minute: the hold begins.
      {90000, 3999, false},
      {90000, 4000, true},  // Held for 3 s.
      {70000, 9000, true},
      {60000, 9250, false},  // A minute or less ends it...
      {61000, 9500, false},  // ...and a new hold begins.
      {61000, 12250, false},
      {61000, 12500, true},
  };
  AdviceHold hold;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now);
    EXPECT_EQ(hold.Advise(step.left, step.now), step.advise);
  }
}

TEST(ProgressTextTest, GroupsDigitsInThrees) {
  const struct {
    uint64_t n;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.n), c.text);
}

TEST(ProgressTextTest, FormatsDurationsInWholeSeconds) {
  const struct {
    Millis duration;
    const char* text;
  } cases[] = {{-5, "0:00"},
               {999, "0:00"},
               {7000, "0:07"},
               {754999, "12:34"},
               {3599000, "59:59"},
               {3723000, "1:02:03"},
               {360000000, "100:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.duration), c.text);
}

TEST(ProgressTextTest, MeasuringLineNamesWhatIsCounted) {
  Params params;
  EXPECT_EQ(MeasuringText(params, 12345, 1288490189.0),
            "Measuring: 12,345 files, 1.20GiB");
  params.direct_input = true;
  params.di_unit = 1024;
  EXPECT_EQ(MeasuringText(params, 1, 512), "Reading: 1 record, 512Bytes");
  params.plain_numbers = true;  // Sizes without a unit stay plain numbers.
  EXPECT_EQ(MeasuringText(params, 3, 42.5), "Reading: 3 records, 42.5");
}

TEST(ProgressTextTest, SearchingLineFitsEightyColumns) {
  EXPECT_EQ(SearchingText(120, 460, 4010, 4000, 12 * 1000, 34 * 1000),
            "Generation 120/460: 4,010 bins (minimum 4,000), 0:12 elapsed, "
            "0:34 left");
  EXPECT_EQ(SearchingText(1, 345, 678, 667, 1500, -1),
            "Generation 1/345: 678 bins (minimum 667), 0:01 elapsed");
  // The automatic generation count and a long run for 100,000 items.
  const std::string large =
      SearchingText(575, 575, 34567, 33333, 754 * 1000, 3723 * 1000);
  EXPECT_LT(large.size(), 80u) << large;
}

TEST(ProgressTextTest, SearchingLineAdvisesWithinEightyColumns) {
  const struct {
    const char* name;
    bool ga_theo;
    bool approximate;
    std::size_t bins;
    unsigned minimum;
    Millis left;
    const char* text;
  } cases[] = {
      {"minimum reached", false, false, 4000, 4000, 34 * 1000,
       "Generation 120/460: 4,000 bins, the minimum: --ga-theo stops here, "
       "0:34 left"},
      {"minimum reached, time left not known yet", false, false, 4000, 4000, -1,
       "Generation 120/460: 4,000 bins, the minimum: --ga-theo stops here"},
      // The minimum is the better advice: it gives the best result at once.
      {"minimum reached, a long wait", false, true, 4000, 4000, 3723 * 1000,
       "Generation 120/460: 4,000 bins, the minimum: --ga-theo stops here, "
       "1:02:03 left"},
      {"a long wait", false, true, 4010, 4000, 60 * 1000 + 1000,
       "Generation 120/460: 4,010 bins, 1:01 left; --approximate answers at "
       "once"},
      {"--ga-theo given, a long wait", true, true, 4010, 4000, 51 * 60 * 1000,
       "Generation 120/460: 4,010 bins, 51:00 left; --approximate answers at "
       "once"},
      {"a long wait not held long enough", false, false, 4010, 4000,
       60 * 1000 + 1000,
       "Generation 120/460: 4,010 bins (minimum 4,000), 0:12 elapsed, "
       "1:01 left"},
      // --ga-theo already stops the search at the minimum.
      {"--ga-theo given, minimum reached", true, false, 4000, 4000, 34 * 1000,
       "Generation 120/460: 4,000 bins (minimum 4,000), 0:12 elapsed, "
       "0:34 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AdvisingText(c.ga_theo, c.approximate, 120, 460, c.bins,
                           c.minimum, 12 * 1000, c.left),
              c.text);
  }
  // The automatic generation count and a long run for 100,000 items.
  for (const std::size_t bins : {33333u, 34567u}) {
    const std::string large = AdvisingText(false, true, 575, 575, bins, 33333,
                                           754 * 1000, 3123 * 1000);
    EXPECT_LT(large.size(), 80u) << large;
  }
}

// Standard input and error go to `path` while this lives.
class StdioTo {
 public:
  explicit StdioTo(const std::string& path)
      : saved_in_(dup(STDIN_FILENO)), saved_err_(dup(STDERR_FILENO)) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StdioTo() {
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_err_, STDERR_FILENO);
    close(saved_in_);
    close(saved_err_);
  }

 private:
  int saved_in_;
  int saved_err_;
};

// What reached the terminal: a pseudo-terminal may hand over what was written
// in several parts, so reading goes on until `expected` bytes have come or
// nothing more comes.
std::string ReadShown(PseudoTerminal& terminal, std::size_t expected) {
  std::string shown;
  for (int tries = 0; tries < 20 && (tries == 0 || shown.size() < expected);
       ++tries) {
    terminal.Read(shown, 100);
  }
  return shown;
}

// What the terminal shows, read until it ends with `end`: a line of unknown
// length may reach the reading side in pieces.
std::string ReadShownUntil(PseudoTerminal& terminal, const std::string& end) {
  std::string shown;
  for (int tries = 0; tries < 20 && (shown.size() < end.size() ||
                                     shown.compare(shown.size() - end.size(),
                                                   end.size(), end) != 0);
       ++tries) {
    terminal.Read(shown, 100);
  }
  return shown;
}

TEST(MeasuringProgressTest, ShownOnATerminalUnlessVerboseOrTyping) {
  const struct {
    const char* name;
    bool verbose;
    bool read_stdin;  // Standard input is the terminal too.
    const char* shown;
  } cases[] = {
      {"names from the arguments", false, false,
       "\rMeasuring: 1 file, 7Bytes\033[K\r\033[K"},
      {"--verbose", true, false, ""},
      {"names typed on the terminal", false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params params;
    params.verbose = c.verbose;
    params.read_stdin = c.read_stdin;
    PseudoTerminal terminal;
    {
      const StdioTo redirect(terminal.slave_name());
      SetProgressTiming(ProgressTiming{0, 0});
      TerminalProgress progress(params);
      const MeasuringPhase phase(progress);
      progress.Measured(7);
      SetProgressTiming(ProgressTiming{});
    }
    EXPECT_EQ(ReadShown(terminal, std::strlen(c.shown)), c.shown);
  }
}

// The search line, drawn at the first report and erased when the search
// ends; under --verbose nothing.
TEST(SearchProgressLineTest, DrawnAtTheFirstReportAndErasedAtTheEnd) {
  const struct {
    const char* name;
    bool verbose;
    const char* shown;
  } cases[] = {
      {"plain", false,
       "\rGeneration 1/10: 30 bins (minimum 24), 0:00 elapsed\033[K"
       "\r\033[K"},
      {"--verbose", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params params;
    params.verbose = c.verbose;
    PseudoTerminal terminal;
    {
      const StdioTo redirect(terminal.slave_name());
      // Drawn at the first report, and never again until erased.
      SetProgressTiming(ProgressTiming{0, 1000000});
      TerminalProgress progress(params);
      const SearchPhase phase(progress, 10, 24);
      progress.Searched(1, 30);
      progress.Searched(2, 29);
      SetProgressTiming(ProgressTiming{});
    }
    EXPECT_EQ(ReadShown(terminal, std::strlen(c.shown)), c.shown);
  }
}

// The advice on the terminal: the minimum reached at once, then a search
// paced at a few milliseconds a generation for a million generations, whose
// hours-long wait is not pointed out at once: it has to hold first.
TEST(SearchProgressLineTest, AdvisesOnTheTerminal) {
  const struct {
    const char* name;
    int32_t generations;
    std::size_t second_bins;  // The best packing in generation 2.
    const char* shown;        // What the second drawing starts with.
  } cases[] = {
      {"minimum reached", 1000000, 24,
       "\rGeneration 2/1000000: 24 bins, the minimum: --ga-theo stops here, "},
      {"a long wait", 1000000, 25,
       "\rGeneration 2/1000000: 25 bins (minimum 24), 0:00 elapsed, "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params params;
    PseudoTerminal terminal;
    {
      const StdioTo redirect(terminal.slave_name());
      SetProgressTiming(ProgressTiming{0, 0});
      TerminalProgress progress(params);
      const SearchPhase phase(progress, c.generations, 24);
      progress.Searched(1, 30);
      usleep(5000);  // Generation 1 takes 5 ms, so the wait is hours long.
      progress.Searched(2, c.second_bins);
      SetProgressTiming(ProgressTiming{});
    }
    const std::string first =
        "\rGeneration 1/1000000: 30 bins (minimum 24), 0:00 elapsed\033[K";
    // The line ends with the advice and is then erased.
    const std::string shown = ReadShownUntil(terminal, "\033[K\r\033[K");
    ASSERT_EQ(shown.compare(0, first.size(), first), 0) << shown;
    const std::string second = shown.substr(first.size());
    EXPECT_EQ(second.compare(0, std::strlen(c.shown), c.shown), 0) << second;
    const std::string end = " left\033[K\r\033[K";
    ASSERT_GE(second.size(), end.size()) << second;
    EXPECT_EQ(second.substr(second.size() - end.size()), end) << second;
  }
}

}  // namespace
