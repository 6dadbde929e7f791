#!/usr/bin/env bash
# Reading growth: how the solver's parse time grows with the input size.
#
#   bash bench/growth.sh [-r REPEATS] [LIMIT]
#
# Random 3-CNF QDIMACS files of 125,000, 250,000, 500,000 and 1,000,000
# clauses (SIZES overrides the list, SEED the generator's seed, default 1) go
# through `solver -bexo 4 -t LIMIT` (default 120).  Only the "parse time: " line
# of the error stream matters: the run is stopped as soon as it appears.  The
# table gives the parse time (the best of REPEATS runs, default 1) against the
# clause count and its ratio to the size before, which stays near 2 while
# reading is linear.  Exits 1 when a run gives no parse time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

REPEATS=1
LIMIT=120
while (($#)); do
  case "$1" in
    -r) REPEATS="${2:?-r needs a number}"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) [[ "$1" =~ ^[0-9]+$ ]] || die "LIMIT must be a number"; LIMIT="$1"; shift ;;
  esac
done
[[ "$REPEATS" =~ ^[1-9][0-9]*$ ]] || die "-r needs a positive number"
SIZES="${SIZES:-125000 250000 500000 1000000}"
SEED="${SEED:-1}"

build_solver
build_tool runlimit
build_tool gen3cnf
DATA="$BUILD_DIR/bench-growth"
mkdir -p "$DATA"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/qbf-growth.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

echo "reading growth: solver -bexo 4 -t $LIMIT, best of $REPEATS; solver $SOLVER"
printf '%10s %9s %11s %9s %9s\n' clauses "file MiB" "parse s" "x before" "peak MiB"
prev=""
status=0
ratios=""
for n in $SIZES; do
  file="$DATA/3cnf-$n-s$SEED.qdimacs"
  if [[ ! -s "$file" ]]; then
    "$TOOLS_DIR/gen3cnf" "$n" "$SEED" >"$file.part" && mv "$file.part" "$file"
  fi
  best="" peak=""
  for ((r = 0; r < REPEATS; r++)); do
    line="$("$TOOLS_DIR/runlimit" -e "$WORK/err" -k "parse time: " -w "$((LIMIT + 2))" -- \
      "$SOLVER" -bexo 4 -t "$LIMIT" "$file")"
    t="$(sed -n 's/^parse time: \([^ ]*\)$/\1/p' "$WORK/err" | head -n 1)"
    if [[ -z "$t" ]]; then
      echo "no parse time for $n clauses ($line); error stream:" >&2
      head -c 2000 "$WORK/err" >&2
      status=1
      continue 2
    fi
    if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best="$t"; fi
    peak="$(field "$line" maxrss_kb)"
  done
  ratio="-"
  if [[ -n "$prev" ]]; then
    ratio="$(awk -v a="$best" -v b="$prev" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')"
    ratios="$ratios $ratio"
  fi
  printf '%10d %9.1f %11s %9s %9.1f\n' "$n" "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { print s / 1048576 }')" \
    "$best" "$ratio" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  prev="$best"
done
[[ -n "$ratios" ]] && echo "doubling ratios:$ratios (near 2 for linear reading)"
exit "$status"
