#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times measuring a tree of 100,000 sparse files in nested directories
# against `du -s --apparent-size -B1` of the same tree, warm cache, and
# checks that both give the same total (block size 1). The commands run in
# turn, round after round (du, quarrimel, and the base build if one is
# given), so that a change in the machine's speed meets them all alike; the
# figures are the medians of the ratios of each round.
# Target: at most 0.85 times the wall-clock time of du.
#
# Usage: bench/input_tree.sh [path/to/quarrimel] [rounds] [path/to/base]
#   TREE_DIR=dir  builds the tree in dir once and reuses it on later runs
#                 (building it takes minutes).
set -euo pipefail

binary=${1:-build/quarrimel}
rounds=${2:-11}
base=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 10 x 10 x 10 directories, 100 files in each of the innermost ones, files
# of one length per group of 25 so that truncate runs 4,000 times only.
build_tree() {
  for a in $(seq -w 0 9); do
    for b in $(seq -w 0 9); do
      for c in $(seq -w 0 9); do
        dir="$1/a$a/b$b/c$c"
        mkdir -p "$dir"
        for g in 0 1 2 3; do
          truncate -s $((RANDOM * 97 + g)) $(seq -f "$dir/file_${g}_%02g" 0 24)
        done
      done
    done
  done
  touch "$1.done"
}

tree=${TREE_DIR:-$work/tree}
if [[ ! -e $tree.done ]]; then
  rm -rf "$tree"
  build_tree "$tree"
fi
files=$(find "$tree" -type f | wc -l)

calc() { awk "BEGIN { print $1 }"; }

du_command=(du -s --apparent-size -B1 "$tree")
# One item; the summary line with --show-bytes carries its size in bytes.
tool_args=(-t 1000t --split --hide-items --show-bytes "$tree")

du_total=$("${du_command[@]}" | cut -f 1)
tool_total=$("$binary" "${tool_args[@]}" |
  sed -n 's/^\[1\] [^(]*(\([0-9]*\)).*/\1/p')

# Appends "wall cpu" seconds of one run of the command to the file $1.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null
  awk '{ print $1, $2 + $3 }' "$work/time" >>"$out"
}

for ((i = 0; i < rounds; ++i)); do
  timed "$work/du" "${du_command[@]}"
  timed "$work/tool" "$binary" "${tool_args[@]}"
  [[ -z $base ]] || timed "$work/base" "$base" "${tool_args[@]}"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Median of the round-by-round ratios of column $3 (1 wall, 2 cpu).
ratio() {
  paste -d ' ' "$work/$1" "$work/$2" |
    awk -v c="$3" '{ print $c / $(c + 2) }' | median
}
column_median() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }

printf '%s files, %s rounds in turn, warm cache; medians\n' "$files" "$rounds"
printf '                             wall s  cpu s\n'
printf '  du -s --apparent-size -B1  %6.3f %6.3f  total %s\n' \
  "$(column_median du 1)" "$(column_median du 2)" "$du_total"
printf '  quarrimel                  %6.3f %6.3f  total %s\n' \
  "$(column_median tool 1)" "$(column_median tool 2)" "$tool_total"
wall_ratio=$(ratio tool du 1)
printf '  quarrimel / du             %6.2f %6.2f  (target: wall <= 0.85)\n' \
  "$wall_ratio" "$(ratio tool du 2)"
if [[ -n $base ]]; then
  printf '  quarrimel / base           %6.2f %6.2f  (base: %s)\n' \
    "$(ratio tool base 1)" "$(ratio tool base 2)" "$base"
fi

ok=1
[[ $tool_total == "$du_total" ]] || ok=0
(($(calc "$wall_ratio <= 0.85"))) || ok=0
if ((ok)); then echo "targets met"; else echo "targets missed"; exit 1; fi
