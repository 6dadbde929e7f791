#!/usr/bin/env bash
# Builds the release solver if needed and runs it with the given arguments:
#   bash run.sh [solver options] filename [timeout]
# The solver's own output, streams and exit status pass through unchanged;
# build messages appear only when the build fails.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build-release"
mkdir -p "$build"
log="$(mktemp)"
# Concurrent calls share one build directory; one builds at a time.
(
  flock 9
  { [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release; } &&
    cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)" --target solver
) 9>"$build/.run.lock" >"$log" 2>&1
if [ $? -ne 0 ]; then
  cat "$log" >&2
  rm -f "$log"
  echo "run.sh: building the solver failed" >&2
  exit 2
fi
rm -f "$log"
exec "$build/solver/solver" "$@"
