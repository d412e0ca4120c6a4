#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows whether the default engine's cost per random draw grows with the
# bins: the same 20,000 distinct sizes packed into about 8, 80, 800 and 8,000
# bins, a few generations each, and per row the CPU time over the number of
# values the generator made or passed over. Every move of the engine is
# made of draws, so an engine whose work per move does not grow with the
# bin keeps this figure flat from 8,000 bins of 2.5 items to 8 bins of 2,500.
#
# Usage: bench/draw_cost.sh COUNTING [TIMED]
#   COUNTING  a build configured with -DQUARRIMEL_COUNT_DRAWS=ON, which
#             prints "> draws: N" (the values returned and passed over) and
#             "> draws passed over: K" to standard error at exit
#   TIMED     optional: a build of the same commit without the counter, to
#             take the times from (a seed and an input give the same draws
#             in both); without it the counting build's own runs are timed,
#             its counting adding about an increment per draw
# The sizes are those of ../shared/bench-data/d20000_00.c1000000000.txt,
# made again here by the same recipe (whole numbers uniform from 100,000,000
# to 700,000,000, all 20,000 different; total 7,998,084,817,729), with
# capacities 10^12, 10^11, 10^10 and 10^9: lower bounds of 8, 80, 800 and
# 7,999 bins. Each row is
#   quarrimel - --di -t C --ga-seed 1 --ga-ng 10 < FILE
# Environment: NG (default 10), BINS (default "8 80 800 8000": the rows to
# run), REPEATS (default 1: the CPU time is the median of that many runs).
# Prints a row per capacity (bins found, items a bin, CPU seconds, draws,
# how many of them were passed over by skips rather than returned,
# nanoseconds per draw), then the largest cost per draw over the smallest.
# Target: at most 3. Exits with status 1 when it is missed.
# Each row also shows the local search alone, as the counting build times
# it (its CPU seconds, and nanoseconds per draw made in it): the moves, apart
# from the crossover, first fit and bookkeeping that every loose item costs
# whatever the draws. Their largest cost per draw over the smallest is
# printed after the target's.
set -euo pipefail

usage='usage: bench/draw_cost.sh COUNTING [TIMED]'
counting=${1:?$usage}
timed=${2:-}
generations=${NG:-10}
repeats=${REPEATS:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 -c '
import random
rng = random.Random("d20000_0")
for i in range(1, 20001):
    print(f"{rng.randint(100000000, 700000000)} item{i:07d}")
' >"$work/sizes.txt"
if [[ $(cut -d' ' -f1 "$work/sizes.txt" | sort -u | wc -l) != 20000 ]]; then
  echo "the sizes are not all different" >&2
  exit 2
fi

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One row: the draws and the listing from the counting build, the CPU time
# (user + system) from the timed one; without a timed build, the counting
# run is the first timed run.
row() {
  local bins=$1 capacity
  capacity=$((8000000000000 / bins))
  local run=(- --di -t "$capacity" --ga-seed 1 --ga-ng "$generations")
  : >"$work/cpu"
  /usr/bin/time -f '%U %S' -o "$work/one" "$counting" "${run[@]}" \
    <"$work/sizes.txt" >"$work/listing" 2>"$work/err"
  local timed_runs=$repeats
  if [[ -z $timed ]]; then
    awk '{ print $1 + $2 }' "$work/one" >>"$work/cpu"
    timed_runs=$((repeats - 1))
  fi
  local draws passed found moves moves_cpu
  draws=$(sed -n 's/^> draws: //p' "$work/err")
  passed=$(sed -n 's/^> draws passed over: //p' "$work/err")
  moves=$(sed -n 's/^> draws in counted spans: //p' "$work/err")
  moves_cpu=$(sed -n 's/^> cpu seconds in counted spans: //p' "$work/err")
  found=$(grep -c '^\[' "$work/listing")
  for ((i = 0; i < timed_runs; ++i)); do
    /usr/bin/time -f '%U %S' -o "$work/one" "${timed:-$counting}" "${run[@]}" \
      <"$work/sizes.txt" >/dev/null 2>&1
    awk '{ print $1 + $2 }' "$work/one" >>"$work/cpu"
  done
  local cpu
  cpu=$(median <"$work/cpu")
  awk -v c="$capacity" -v b="$found" -v t="$cpu" -v d="$draws" -v p="$passed" \
    -v m="$moves" -v mt="$moves_cpu" '
    BEGIN { printf "%14s %6d %8.1f %9.2f %14d %14d %9.2f %9.2f %11.2f\n", c, b,
              20000 / b, t, d, p, 1e9 * t / d, mt, 1e9 * mt / m }' |
    tee -a "$work/rows"
}

printf '%14s %6s %8s %9s %14s %14s %9s %9s %11s\n' capacity bins items/bin \
  "cpu s" draws "passed over" ns/draw "search s" "search ns/d"
# A capacity of 8 * 10^12 / bins: the sizes total 7,998,084,817,729, so the
# lower bound is the number of bins asked for (7,999 for 8,000).
for bins in ${BINS:-8 80 800 8000}; do row "$bins"; done
ratio=$(awk '{ v = $7; if (NR == 1 || v > hi) hi = v; if (NR == 1 || v < lo) lo = v }
  END { printf "%.2f", hi / lo }' "$work/rows")
moves_ratio=$(awk '{ v = $9; if (NR == 1 || v > hi) hi = v; if (NR == 1 || v < lo) lo = v }
  END { printf "%.2f", hi / lo }' "$work/rows")
echo "largest cost per draw over the smallest: $ratio"
echo "the local search alone, largest over smallest: $moves_ratio"
if (($(awk -v r="$ratio" 'BEGIN { print (r <= 3) }'))); then
  echo "target met"
else
  echo "target missed"
  exit 1
fi
