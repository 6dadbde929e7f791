#!/usr/bin/env bash
# Builds the release and the sanitizer (ASan + UBSan) configurations and runs
# every test in both. Exits non-zero when any build or test fails.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc 2>/dev/null || echo 4)"
status=0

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
if [ "$status" -ne 0 ]; then
  echo "=== FAILED"
else
  echo "=== all tests passed"
fi
exit "$status"
