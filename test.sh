#!/usr/bin/env bash
# Installs the Debian packages it needs that are missing, builds the release
# and the sanitizer (ASan + UBSan) configurations and runs every test in both,
# then runs each fuzz target for a bounded time (QBF_FUZZ_SECONDS per target,
# default 45; 0 skips fuzzing). Exits non-zero when any install, build, test or
# fuzz run fails. Builds and ctest run one job per processor that this
# process may use (nproc follows its affinity, so `taskset -c 0 bash test.sh`
# runs one at a time); QBF_JOBS sets another number. Every time bound of the
# tests counts processor time, so a busy machine makes the run longer, not
# failing.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${QBF_JOBS:-$(nproc 2>/dev/null || echo 1)}"
export QBF_JOBS="$jobs"
status=0
started=$SECONDS

bash "$root/scripts/install-deps.sh" --test || exit 1

build() {  # build <dir> <cmake options...>
  local dir="$1"
  shift
  cmake -S "$root" -B "$root/$dir" "$@" && cmake --build "$root/$dir" -j "$jobs"
}

build build-release -DCMAKE_BUILD_TYPE=Release || exit 1
build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQBF_SANITIZE=ON || exit 1

for dir in build-release build-asan; do
  echo "=== tests in $dir"
  (cd "$root/$dir" && ctest --output-on-failure -j "$jobs") || status=1
done
# A smoke run of the benchmark, where its instances are at hand.
if [ -d "${QDIMACS_DIR:-$root/../shared/bench/qdimacs}" ]; then
  echo "=== benchmark smoke run"
  bash "$root/bench/run.sh" --smoke || status=1
else
  echo "=== benchmark smoke run skipped: no benchmark instances beside the repository"
fi
fuzz_seconds="${QBF_FUZZ_SECONDS:-45}"
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzzing, $fuzz_seconds s per target"
  bash "$root/tests/fuzz/run.sh" "$fuzz_seconds" || status=1
fi
echo "=== $((SECONDS - started)) s, $jobs jobs at a time on $(nproc 2>/dev/null || echo '?') processors"
if [ "$status" -ne 0 ]; then
  echo "=== FAILED"
else
  echo "=== all tests passed"
fi
exit "$status"
