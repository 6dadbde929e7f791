#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, ASan + UBSan) in build-fuzz and
# runs each for a bounded time:
#   bash tests/fuzz/run.sh [seconds-per-target, default 60]
# Needs the packages clang and libclang-rt-dev. Each target starts from its
# seeds in tests/fuzz/corpus/<target>/ and the regression inputs of
# tests/data/regress/ with its extension; what it learns goes to a scratch
# corpus under build-fuzz, never into the tree. Fails on any crash, sanitizer
# report, assertion, wrong verdict, time-out (10 s of processor time per input,
# FuzzSupport.h; libFuzzer's elapsed -timeout is only a backstop) or memory
# blow-up.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
jobs="${QBF_JOBS:-$(nproc 2>/dev/null || echo 1)}"

if ! cmake -S "$root" -B "$build" -DQBF_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
     -DCMAKE_BUILD_TYPE=Release >"$build.log" 2>&1 ||
   ! cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1; then
  tail -n 40 "$build.log" >&2
  echo "fuzz: building the fuzz targets failed (see $build.log)" >&2
  exit 2
fi

status=0
for target in iscas bexo qdimacs murel; do
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "$here/corpus/$target/"* "$work/corpus/"
  for f in "$root/tests/data/regress/"*."$target"; do
    [ -f "$f" ] && cp "$f" "$work/corpus/"
  done
  log="$work/fuzz.log"
  echo "=== fuzz_$target for $seconds s"
  "$build/tests/fuzz/fuzz_$target" "$work/corpus" -dict="$here/$target.dict" \
    -max_total_time="$seconds" -timeout=300 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ] || [ -n "$(ls -A "$work/artifacts")" ]; then
    status=1
    grep -v '^#[0-9]' "$log" | tail -n 60
    echo "fuzz_$target FAILED (status $rc); inputs kept in $work/artifacts, log in $log"
  else
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tr '\n' ' '
    echo
  fi
done
[ "$status" -eq 0 ] && echo "=== fuzzing found nothing" || echo "=== fuzzing FAILED"
exit "$status"
