#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stores the default engine's listings from a reference build, for
# bench/ga_compare_stored.sh to check later builds against them without
# running the reference again. Each listing is the output of
#   BINARY - --di -t C --ga-seed SEED [-v] [--ga-ng N] < FILE
# (C the capacity in the file name), kept as REFDIR/NAME.sSEED[.ngN].MODE.txt:
# NAME the file's name without ".txt", MODE "plain" or "v" (with -v), ".ngN"
# present when --ga-ng N was given. The name alone says how to run it again.
#
# Usage: bench/ga_store_refs.sh BINARY REFDIR [FILE...]
#   BINARY  the reference build
#   REFDIR  where the listings go (made if missing)
#   FILE    instance files "*.cN.txt" (N the capacity); default every file of
#           ../shared/bench-data
# Which listings a file gets depends on its size:
#   below 100,000 items: each seed of SEEDS (default "1 7"), plain and -v;
#     with --ga-ng 20 (NG_MANY) when a bin holds more than 10 items on
#     average (the file-like instances, whose default runs are long), with
#     the default generation count otherwise;
#   100,000 items or more: seed 1, -v, --ga-ng 5 (NG_LARGE).
# Environment: SEEDS, NG_MANY, NG_LARGE as above; ONLY, a regular expression
# on the listing's file name, stores only the matching ones; JOBS (default 1)
# runs that many at once. A listing already in REFDIR is kept (FORCE=1 makes
# it again). Each run's wall, user and system seconds and peak resident
# kilobytes are appended to REFDIR/times.log, with the binary's name.
set -euo pipefail

usage='usage: bench/ga_store_refs.sh BINARY REFDIR [FILE...]'
binary=$(realpath "${1:?$usage}")
refdir=${2:?$usage}
shift 2
if (($# == 0)); then set -- ../shared/bench-data/*.c*.txt; fi
seeds=${SEEDS:-1 7}
ng_many=${NG_MANY:-20}
ng_large=${NG_LARGE:-5}
mkdir -p "$refdir"

# Prints "NAME SEED NG MODE" for every listing FILE gets (NG "-" for the
# default generation count).
listings() {
  local file=$1 name capacity
  name=$(basename "$file" .txt)
  capacity=${name##*.c}
  read -r items per_bin < <(awk -v c="$capacity" '
    { n += 1; total += $1 }
    END { printf "%d %d\n", n, (total > 0 ? n / (total / c) : 0) }' "$file")
  if ((items >= 100000)); then
    echo "$name 1 $ng_large v"
    return
  fi
  local ng=-
  ((per_bin > 10)) && ng=$ng_many
  for seed in $seeds; do
    echo "$name $seed $ng plain"
    echo "$name $seed $ng v"
  done
}

# Makes one listing: runs the binary into a temporary file, renamed when done
# so that a stopped run leaves no listing behind.
store() {
  local file=$1 name=$2 seed=$3 ng=$4 mode=$5
  local capacity=${name##*.c} stored=$name.s$seed
  local args=(- --di -t "$capacity" --ga-seed "$seed")
  [[ $mode == v ]] && args+=(-v)
  [[ $ng != - ]] && args+=(--ga-ng "$ng") && stored+=.ng$ng
  stored=$refdir/$stored.$mode.txt
  [[ -e $stored && ${FORCE:-0} != 1 ]] && return
  /usr/bin/time -f '%e %U %S %M' -o "$stored.time" \
    "$binary" "${args[@]}" <"$file" >"$stored.part" 2>/dev/null || true
  mv "$stored.part" "$stored"
  local wall user system peak
  read -r wall user system peak <"$stored.time"
  rm -f "$stored.time"
  printf '%s %s wall %s user %s sys %s peak_kb %s\n' "$(basename "$stored")" \
    "$(basename "$binary")" "$wall" "$user" "$system" "$peak" >>"$refdir/times.log"
  echo "stored  $(basename "$stored")"
}
export -f store
export binary refdir

for file in "$@"; do
  listings "$file" | while read -r name seed ng mode; do
    label=$name.s$seed
    [[ $ng != - ]] && label+=.ng$ng
    [[ $label.$mode.txt =~ ${ONLY:-.} ]] && echo "$file $name $seed $ng $mode"
  done
done | xargs -r -P "${JOBS:-1}" -L 1 bash -c 'store "$@"' _
