#!/usr/bin/env bash
# Proof traces of the benchmark instances: every ISCAS circuit (format 0) and
# every QDIMACS instance (formats 2 and 4) goes through
# `solver -proof problem proof`, and the trace of every run that ends with a
# verdict or its own time-out (status 30) is replayed by the independent
# checker (tests/support/ProofChecker).
#
#   bash bench/proofs.sh [-j N] [LIMIT] [FILTER]
#
#   LIMIT    processor seconds per run (default 5: the instances that solve fast)
#   FILTER   extended regular expression on the instance file names
#   -j N     N runs at once (default 1)
#
# Environment as for run.sh (QDIMACS_DIR, ISCAS_DIR, BUILD_DIR, SOLVER).
# Runs killed at the processor limit of LIMIT + 3 seconds (the solver's own
# time-out comes by LIMIT + 1) and files the reader refuses (status 255) are
# counted, not checked.  Exits 1 when a trace is faulty or a run failed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

JOBS=1
LIMIT=5
FILTER=""
while (($#)); do
  case "$1" in
    -j) JOBS="${2:?-j needs a number}"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *)
      if [[ "$1" =~ ^[0-9]+$ ]]; then LIMIT="$1"; else FILTER="$1"; fi
      shift ;;
  esac
done
[[ "$JOBS" =~ ^[1-9][0-9]*$ ]] || die "-j needs a positive number"
QDIMACS_DIR="${QDIMACS_DIR:-$ROOT/../shared/bench/qdimacs}"
ISCAS_DIR="${ISCAS_DIR:-$ROOT/../shared/bench/iscas}"
[[ -f "$ISCAS_DIR/INDEX.tsv" ]] || die "no INDEX.tsv in ISCAS_DIR=$ISCAS_DIR"
[[ -f "$QDIMACS_DIR/INDEX.tsv" ]] || die "no INDEX.tsv in QDIMACS_DIR=$QDIMACS_DIR"

build_solver
build_tool runlimit
build_tool proofcheck "$ROOT/tests/support/ProofChecker.cpp"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/qbf-proofs.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# One run: FORMAT FILE; its result line goes to $WORK/results/N.
check_one() {
  local format="$1" file="$2" slot="$3"
  local dir="$WORK/run$slot" name line code result
  mkdir -p "$dir"
  name="$(basename "$file")"
  rm -f "$dir/problem" "$dir/proof"
  line="$("$TOOLS_DIR/runlimit" -e "$dir/err" -c "$((LIMIT + 3))" -w "$((3 * LIMIT + 10))" -- \
    "$SOLVER" -bexo "$format" -t "$LIMIT" -proof "$dir/problem" "$dir/proof" "$file")"
  code="$(field "$line" exit)"
  # A time-out of the solver's own leaves whole records only; it is checked
  # like a verdict and reported as "timeout, ok (...)".
  local what=""
  [[ "$code" == 30 ]] && what="timeout, "
  if [[ "$(field "$line" killed)" == 1 || "$(field "$line" signal)" == 24 ]]; then
    result="timeout, killed"
  elif [[ "$code" == 255 ]]; then
    result="rejected by the reader: $(head -c 200 "$dir/err" | tr '\n' ' ')"
  elif [[ "$code" != 10 && "$code" != 20 && "$code" != 30 ]]; then
    result="FAILED: exit $code signal $(field "$line" signal): $(head -c 300 "$dir/err" | tr '\n' ' ')"
  elif [[ ! -f "$dir/problem" && "$code" == 30 ]]; then
    result="FAILED: a time-out that left no problem file"
  elif [[ ! -f "$dir/problem" ]]; then
    result="decided while reading, no trace"
  elif result="$("$TOOLS_DIR/proofcheck" "$dir/problem" "$dir/proof" "$code" 2>&1)"; then
    result="${what}ok ($result, $(stat -c %s "$dir/proof") bytes)"
  else
    result="${what}FAULTY TRACE: $result"
  fi
  printf '%-56s %s %-6s %s\n' "${name:0:56}" "$format" "$code" "$result" >"$WORK/results/$slot"
  rm -rf "$dir"
}

mkdir -p "$WORK/results"
tasks=()
for n in $(awk -F'\t' 'NR > 1 { print $1 }' "$ISCAS_DIR/INDEX.tsv"); do
  [[ -z "$FILTER" || "$n" =~ $FILTER ]] && tasks+=("0 $ISCAS_DIR/$n")
done
for n in $(awk -F'\t' 'NR > 1 { print $1 }' "$QDIMACS_DIR/INDEX.tsv"); do
  if [[ -z "$FILTER" || "$n" =~ $FILTER ]]; then
    tasks+=("2 $QDIMACS_DIR/$n" "4 $QDIMACS_DIR/$n")
  fi
done
((${#tasks[@]})) || die "no instance matches"
echo "proof traces: ${#tasks[@]} runs, limit $LIMIT s, $JOBS at a time; solver $SOLVER"
printf '%-56s %s %-6s %s\n' instance fmt status result
slot=0
for task in "${tasks[@]}"; do
  slot=$((slot + 1))
  if ((JOBS == 1)); then
    check_one $task "$slot"
    cat "$WORK/results/$slot"
  else
    while (($(jobs -rp | wc -l) >= JOBS)); do wait -n || true; done
    check_one $task "$slot" &
  fi
done
wait
((JOBS == 1)) || for ((i = 1; i <= slot; i++)); do cat "$WORK/results/$i"; done
cat "$WORK/results/"* >"$WORK/all"
ok="$(grep -c ' ok (' "$WORK/all" || true)"
timeouts="$(grep -c ' timeout, ok (' "$WORK/all" || true)"
killed="$(grep -c ' timeout, killed$' "$WORK/all" || true)"
rejected="$(grep -c ' rejected by the reader' "$WORK/all" || true)"
bad="$(grep -c -E 'FAILED|FAULTY' "$WORK/all" || true)"
echo
echo "traces checked and sound: $ok, $timeouts of them of runs that timed out; killed past the limit: $killed;" \
  "rejected by the reader: $rejected; faulty traces or failed runs: $bad"
((bad == 0))
