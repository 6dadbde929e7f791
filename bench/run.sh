#!/usr/bin/env bash
# Benchmark: DepQBF against `solver -bexo 2` and `solver -bexo 4` on the QDIMACS
# instances, and `solver` on the ISCAS circuits against their known verdicts.
#
#   bash bench/run.sh [-j N] [--smoke] [--qdimacs-only | --iscas-only] [LIMIT] [FILTER]
#
#   LIMIT    processor seconds per run (default 20; 5 in smoke mode)
#   FILTER   extended regular expression on the instance file names
#   -j N     N runs at once (default 1: sequential, for honest times)
#   --smoke  a few fast instances only, for CI
#
# Environment: QDIMACS_DIR (default ../shared/bench/qdimacs beside the
# repository), ISCAS_DIR (default ../shared/bench/iscas), BUILD_DIR (default
# build-release), SOLVER (a solver program to use instead of building one),
# DEPQBF (default depqbf), KEEP=1 keeps the outputs of every run.
#
# Times are processor seconds (user + system) of each run; a run over LIMIT
# counts as a time-out whatever it answered.  Exits 1 when any verdict
# disagrees with another tool's or with the index, or when a run failed
# (crashed, or ended with a status that is no verdict); a file that the
# solver's reader refuses (status 255) is shown as rejected and counted.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

JOBS=1
SMOKE=0
DO_QDIMACS=1
DO_ISCAS=1
LIMIT=""
FILTER=""
while (($#)); do
  case "$1" in
    -j) JOBS="${2:?-j needs a number}"; shift 2 ;;
    -j*) JOBS="${1#-j}"; shift ;;
    --smoke) SMOKE=1; shift ;;
    --qdimacs-only) DO_ISCAS=0; shift ;;
    --iscas-only) DO_QDIMACS=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *)
      if [[ -z "$LIMIT" && "$1" =~ ^[0-9]+$ ]]; then LIMIT="$1"
      elif [[ -z "$FILTER" ]]; then FILTER="$1"
      else die "unexpected argument $1"; fi
      shift ;;
  esac
done
[[ "$JOBS" =~ ^[1-9][0-9]*$ ]] || die "-j needs a positive number"
if [[ -z "$LIMIT" ]]; then
  if ((SMOKE)); then LIMIT=5; else LIMIT=20; fi
fi

QDIMACS_DIR="${QDIMACS_DIR:-$ROOT/../shared/bench/qdimacs}"
ISCAS_DIR="${ISCAS_DIR:-$ROOT/../shared/bench/iscas}"
DEPQBF="${DEPQBF:-depqbf}"

# Fast instances of each verdict, several with many quantifier blocks.
SMOKE_QDIMACS="cadet_bug5.qdimacs cadet_bug17.qdimacs cadet_fuzz1.qdimacs cadet_5_SAT.qdimacs
  cadet_3_UNSAT.qdimacs cadet_2_UNSAT.qdimacs cadet_fuzz.qdimacs bfss_small-bug1-fixpoint-3.qdimacs
  cadet_lights3_021_0_013.qdimacs qsage_httt_4x4_3_domino_bwnib.bloqqer.qdimacs"
SMOKE_ISCAS="bosy_sat.iscas bosy_unsat.iscas equality_unsat.iscas example_2_alternations.iscas
  example_eae.iscas false.iscas negated_output.iscas examples_bs8n.aag.split01.iscas
  qsage_D_4x3_7_bwnib.iscas qsage_httt_4x4_3_domino_bwnib.iscas"

if ((DO_QDIMACS)); then
  command -v "$DEPQBF" >/dev/null || die "$DEPQBF not found (Debian package depqbf: apt-get install depqbf)"
  [[ -f "$QDIMACS_DIR/INDEX.tsv" ]] || die "no INDEX.tsv in QDIMACS_DIR=$QDIMACS_DIR"
fi
if ((DO_ISCAS)); then
  [[ -f "$ISCAS_DIR/INDEX.tsv" ]] || die "no INDEX.tsv in ISCAS_DIR=$ISCAS_DIR"
fi
build_solver
build_tool runlimit
RUNLIMIT="$TOOLS_DIR/runlimit"

RES="$(mktemp -d "${TMPDIR:-/tmp}/qbf-bench.XXXXXX")"
if [[ "${KEEP:-0}" == 1 ]]; then
  echo "outputs of every run: $RES"
else
  trap 'rm -rf "$RES"' EXIT
fi

# Instances of an index: the file column of INDEX.tsv, through the smoke list
# or the filter.
instances() {
  local dir="$1" smoke="$2"
  local names
  names="$(awk -F'\t' 'NR > 1 { print $1 }' "$dir/INDEX.tsv")"
  if ((SMOKE)); then
    names="$(grep -Fxf <(tr -s ' \n' '\n\n' <<<"$smoke" | sed '/^$/d') <<<"$names" || true)"
  fi
  if [[ -n "$FILTER" ]]; then
    names="$(grep -E -- "$FILTER" <<<"$names" || true)"
  fi
  printf '%s\n' "$names" | sed '/^$/d'
}

# One run: TOOL FILE; the report line goes to $RES/TOOL/NAME.
run_one() {
  local tool="$1" file="$2" name
  name="$(basename "$file")"
  local dir="$RES/$tool"
  local -a cmd
  case "$tool" in
    depqbf) cmd=("$DEPQBF" "$file") ;;
    bexo2) cmd=("$SOLVER" -bexo 2 -t "$LIMIT" "$file") ;;
    bexo4) cmd=("$SOLVER" -bexo 4 -t "$LIMIT" "$file") ;;
    iscas) cmd=("$SOLVER" -bexo 0 -t "$LIMIT" "$file") ;;
  esac
  # A run past LIMIT counts as a time-out anyway.  The processor-time stop a
  # second later is the backstop for the solver, which polls its own limit
  # only now and then; the wall-clock one for a run that hangs without
  # computing.
  "$RUNLIMIT" -o "$dir/$name.out" -e "$dir/$name.err" -c "$((LIMIT + 1))" -w "$((3 * LIMIT + 10))" \
    -- "${cmd[@]}" \
    >"$dir/$name"
}

run_all() {  # lines "TOOL FILE" on standard input
  local tool file
  while read -r tool file; do
    if ((JOBS == 1)); then
      run_one "$tool" "$file"
    else
      while (($(jobs -rp | wc -l) >= JOBS)); do wait -n || true; done
      run_one "$tool" "$file" &
    fi
  done
  wait
}

# Verdict of one run: true, false, timeout, unknown (DepQBF gave up),
# rejected (the solver's reader refused the file, status 255), or error(...).
verdict() {
  local tool="$1" name="$2" line code sig cpu killed
  line="$(cat "$RES/$tool/$name")"
  code="$(field "$line" exit)"; sig="$(field "$line" signal)"
  cpu="$(field "$line" cpu)"; killed="$(field "$line" killed)"
  # Stopped by the processor-time limit (SIGXCPU, 24): the kernel's count
  # may run ahead of the usage it reports.
  if [[ "$killed" == 1 || "$sig" == 24 ]] || awk -v c="$cpu" -v l="$LIMIT" 'BEGIN { exit !(c > l) }'; then
    echo timeout; return
  fi
  case "$code" in
    10) echo true ;;
    20) echo false ;;
    30) [[ "$tool" == depqbf ]] && echo "error(30)" || echo timeout ;;
    0) [[ "$tool" == depqbf ]] && echo unknown || echo "error(0)" ;;
    255) [[ "$tool" == depqbf ]] && echo "error(255)" || echo rejected ;;
    -1) echo "error(sig$sig)" ;;
    *) echo "error($code)" ;;
  esac
}

# "verdict cpu-seconds peak-MiB" of one run.
row_of() {
  local tool="$1" name="$2" line
  line="$(cat "$RES/$tool/$name")"
  printf '%s %s %s\n' "$(verdict "$tool" "$name")" "$(field "$line" cpu)" \
    "$(awk -v k="$(field "$line" maxrss_kb)" 'BEGIN { printf "%.1f", k / 1024 }')"
}

FAILED=0

if ((DO_QDIMACS)); then
  mapfile -t QD < <(instances "$QDIMACS_DIR" "$SMOKE_QDIMACS")
  ((${#QD[@]})) || { echo "no QDIMACS instance matches"; DO_QDIMACS=0; }
fi
if ((DO_QDIMACS)); then
  mkdir -p "$RES/depqbf" "$RES/bexo2" "$RES/bexo4"
  echo "QDIMACS: ${#QD[@]} instances, limit ${LIMIT} s, $JOBS at a time; solver $SOLVER"
  for n in "${QD[@]}"; do
    for t in depqbf bexo2 bexo4; do echo "$t $QDIMACS_DIR/$n"; done
  done | run_all
  TABLE="$RES/qdimacs.tsv"
  for n in "${QD[@]}"; do
    expect="$(awk -F'\t' -v n="$n" '$1 == n { print $2 }' "$QDIMACS_DIR/INDEX.tsv")"
    printf '%s\t%s\t%s\t%s\t%s\n' "$n" "$expect" "$(row_of depqbf "$n")" "$(row_of bexo2 "$n")" \
      "$(row_of bexo4 "$n")" | tr ' ' '\t'
  done >"$TABLE"
  awk -F'\t' -v limit="$LIMIT" '
    function solved(v) { return v == "true" || v == "false" }
    function ratio(t, d) { return (t < 0.01 ? 0.01 : t) / (d < 0.01 ? 0.01 : d) }
    function median(a, n,   i, j, x) {
      for (i = 2; i <= n; i++) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    BEGIN {
      printf "%-52s %-7s | %-8s %7s %7s | %-8s %7s %7s %7s | %-8s %7s %7s %7s\n", "instance", "index",
        "depqbf", "s", "MiB", "bexo 2", "s", "x dqbf", "MiB", "bexo 4", "s", "x dqbf", "MiB"
    }
    {
      name = $1; expect = $2
      v[0] = $3; t[0] = $4; m[0] = $5; v[1] = $6; t[1] = $7; m[1] = $8; v[2] = $9; t[2] = $10; m[2] = $11
      for (k = 0; k < 3; k++) {
        r[k] = ""
        if (solved(v[k])) count[k]++
        if (k > 0 && solved(v[k]) && solved(v[0])) { x = ratio(t[k], t[0]); r[k] = sprintf("%.2f", x); nr[k]++; rs[k, nr[k]] = x; lg[k] += log(x) }
        if (v[k] ~ /^error/) bad[++nbad] = sprintf("%s: %s %s", name, k == 0 ? "depqbf" : (k == 1 ? "bexo 2" : "bexo 4"), v[k])
        if (v[k] == "rejected") rejected[k]++
      }
      # Every decided verdict must agree with every other one and with the index.
      known = solved(expect) ? expect : ""
      for (k = 0; k < 3; k++) if (solved(v[k])) { if (known == "") known = v[k]; else if (v[k] != known) disagree = 1 }
      if (disagree) { bad[++nbad] = sprintf("%s: verdicts differ: index %s, depqbf %s, bexo 2 %s, bexo 4 %s", name, expect, v[0], v[1], v[2]); disagree = 0 }
      printf "%-52s %-7s | %-8s %7.2f %7.1f | %-8s %7.2f %7s %7.1f | %-8s %7.2f %7s %7.1f\n", substr(name, 1, 52), expect,
        v[0], t[0], m[0], v[1], t[1], r[1], m[1], v[2], t[2], r[2], m[2]
      total++
    }
    END {
      printf "\nsolved within %d s of %d: depqbf %d, bexo 2 %d, bexo 4 %d\n", limit, total, count[0], count[1], count[2]
      if (rejected[1] + rejected[2]) printf "rejected by the solver'"'"'s reader (status 255): bexo 2 %d, bexo 4 %d\n", rejected[1], rejected[2]
      for (k = 1; k < 3; k++) {
        label = k == 1 ? "bexo 2" : "bexo 4"
        if (nr[k] == 0) { printf "%s / depqbf time: no instance solved by both\n", label; continue }
        for (i = 1; i <= nr[k]; i++) a[i] = rs[k, i]
        printf "%s / depqbf time over %d instances both solve: median %.3f, geometric mean %.3f\n",
          label, nr[k], median(a, nr[k]), exp(lg[k] / nr[k])
      }
      if (nbad) { printf "\nFAILURES (%d):\n", nbad; for (i = 1; i <= nbad; i++) print "  " bad[i]; exit 1 }
      print "no verdict differs, no run failed"
    }' "$TABLE" || FAILED=1
  echo
fi

if ((DO_ISCAS)); then
  mapfile -t IS < <(instances "$ISCAS_DIR" "$SMOKE_ISCAS")
  ((${#IS[@]})) || { echo "no ISCAS circuit matches"; DO_ISCAS=0; }
fi
if ((DO_ISCAS)); then
  mkdir -p "$RES/iscas"
  echo "ISCAS: ${#IS[@]} circuits, limit ${LIMIT} s, $JOBS at a time"
  for n in "${IS[@]}"; do echo "iscas $ISCAS_DIR/$n"; done | run_all
  TABLE="$RES/iscas.tsv"
  for n in "${IS[@]}"; do
    expect="$(awk -F'\t' -v n="$n" '$1 == n { print $2 }' "$ISCAS_DIR/INDEX.tsv")"
    printf '%s\t%s\t%s\n' "$n" "$expect" "$(row_of iscas "$n")" | tr ' ' '\t'
  done >"$TABLE"
  awk -F'\t' -v limit="$LIMIT" '
    function solved(v) { return v == "true" || v == "false" }
    BEGIN { printf "%-52s %-8s | %-8s %7s %7s\n", "circuit", "index", "solver", "s", "MiB" }
    {
      printf "%-52s %-8s | %-8s %7.2f %7.1f\n", substr($1, 1, 52), $2, $3, $4, $5
      total++
      if (solved($3)) { n++; time += $4 }
      if ($3 == "rejected") rejected++
      if ($3 ~ /^error/) bad[++nbad] = $1 ": " $3
      else if (solved($2) && solved($3) && $2 != $3) bad[++nbad] = $1 ": index says " $2 ", solver " $3
    }
    END {
      printf "\nsolved within %d s: %d of %d (%.2f s in all)\n", limit, n, total, time
      if (rejected) printf "rejected by the reader (status 255): %d\n", rejected
      if (nbad) { printf "\nFAILURES (%d):\n", nbad; for (i = 1; i <= nbad; i++) print "  " bad[i]; exit 1 }
      print "no verdict differs, no run failed"
    }' "$TABLE" || FAILED=1
fi

if ((FAILED)); then
  echo "benchmark FAILED" >&2
  exit 1
fi
