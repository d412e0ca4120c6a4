#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How well the progress line's time-left estimate holds: runs the default
# engine end to end with standard error on a pseudo-terminal (script(1)),
# so that the line is drawn, and records when each drawing reached the
# terminal. At 10 %, 25 % and 50 % of each run's wall time it takes the
# line on the terminal then, and compares the time it said was left with
# the time the run actually went on after that line was drawn.
#
# Usage: bench/estimate_accuracy.sh [path/to/quarrimel] [repeats] FILE...
# The capacity is taken from the file name (".c150.txt" means 150); an
# argument may add options after its path, in the same word
# ("f10000_00.c67108864.txt --ga-ng 100"; paths without spaces). Default:
# u10000_00, d1000_00 and f10000_00 of ../shared/bench-data with --ga-ng 100,
# each run `repeats` times (default 3).
#
# Each cell reads "<shown>/<actual> x<ratio>": the figure shown, the seconds
# that actually remained, and their ratio; "-" when no estimate was on the
# terminal at that point (the line shows once the search has lasted a
# second, and not while generation 1 is the only one timed).
# Target: every recorded ratio between 0.5 and 2. Exits with status 1 when
# one is outside.
set -euo pipefail

binary=${1:-build/quarrimel}
repeats=${2:-3}
shift 2 || true
if [[ $# -eq 0 ]]; then
  data=../shared/bench-data
  set -- "$data/u10000_00.c150.txt --ga-ng 100" \
    "$data/d1000_00.c1000000000.txt --ga-ng 100" \
    "$data/f10000_00.c67108864.txt --ga-ng 100"
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints, for the terminal log $1 and its timing file $2 (script's classic
# format: seconds since the previous chunk, then its bytes), one line per
# drawing of the line: the second it was complete, then the seconds it said
# were left, or -1 for an erasure or a line without an estimate.
drawings() {
  perl -e '
    open my $log, "<:raw", $ARGV[0] or die;
    open my $timing, "<", $ARGV[1] or die;
    <$log>;  # The header script writes before the output.
    my ($clock, $pending) = (0, "");
    while (my $entry = <$timing>) {
      my ($delay, $bytes) = split " ", $entry;
      $clock += $delay;
      read $log, my $chunk, $bytes;
      $pending .= $chunk;
      while ($pending =~ s/^.*?\r([^\r]*?)\e\[K//s) {
        my $left = -1;
        if ($1 =~ /(?:(\d+):)?(\d+):(\d\d) left/) {
          $left = ($1 // 0) * 3600 + $2 * 60 + $3;
        }
        printf "%.3f %d\n", $clock, $left;
      }
    }' "$1" "$2"
}

# The cell for fraction $2 of a run of $1 seconds whose drawings are in $3.
cell() {
  awk -v wall="$1" -v fraction="$2" '
    { if ($1 <= wall * fraction) { at = $1; left = $2 } }
    END {
      if (left == "" || left < 0) { print "-"; exit }
      actual = wall - at
      printf "%d/%.1f x%.2f\n", left, actual, left / actual
    }' "$3"
}

ok=1
printf '%-44s %6s %18s %18s %18s\n' run "wall s" "at 10%" "at 25%" "at 50%"
for arg in "$@"; do
  read -r file options <<<"$arg"
  capacity=$(basename "$file" | sed -E 's/.*\.c([0-9]+)\.txt$/\1/')
  command="exec nice $binary - --di -t $capacity ${options:-} < $(realpath "$file") > /dev/null"
  for ((i = 1; i <= repeats; ++i)); do
    start=$(date +%s.%N)
    script -q -f -T "$work/timing" -O "$work/log" -c "$command" >/dev/null
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    drawings "$work/log" "$work/timing" >"$work/drawn"
    cells=()
    for fraction in 0.10 0.25 0.50; do
      cells+=("$(cell "$wall" "$fraction" "$work/drawn")")
    done
    printf '%-44s %6s %18s %18s %18s\n' "$(basename "$file")${options:+ $options} #$i" \
      "$wall" "${cells[@]}"
    for c in "${cells[@]}"; do
      [[ $c == - ]] && continue
      (($(awk -v r="${c##*x}" 'BEGIN { print (r >= 0.5 && r <= 2) }'))) || ok=0
    done
  done
done
if ((ok)); then echo "target met"; else echo "target missed"; fi
((ok))
