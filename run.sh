#!/usr/bin/env bash
# Builds the release solver and encoder if needed and runs the solver with the
# given arguments:
#   bash run.sh [solver options] filename [timeout]
# The encoder is then at build-release/encoder/encoder. The solver's own
# output, streams and exit status pass through unchanged; build messages
# appear only when the build fails, and any package installation speaks on
# standard error.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$root/build-release"
solver="$build/solver/solver"
encoder="$build/encoder/encoder"
# Touched before each build that run.sh starts: a source edited during or after
# that build is newer than it.
stamp="$build/.run.stamp"

# Asking cmake whether anything is to be done costs far more than the solver's
# run on a small file, so cmake runs only when a program is missing or a
# source, CMake file or directory (files added or removed) is newer.
up_to_date() {
  [ -x "$solver" ] && [ -x "$encoder" ] && [ -f "$stamp" ] &&
    [ -z "$(find "$root/solver" "$root/encoder" "$root/CMakeLists.txt" -newer "$stamp" -print -quit)" ]
}

[ -d "$build" ] || mkdir -p "$build"
# Concurrent calls share one build directory; one checks and builds at a time.
(
  flock 9
  up_to_date && exit 0
  bash "$root/scripts/install-deps.sh" --build || exit 1
  log="$build/.run.log"
  touch "$stamp.new"
  if ! { { [ -f "$build/CMakeCache.txt" ] ||
             cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release; } &&
           cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)" --target solver encoder
       } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  mv -f "$stamp.new" "$stamp"
) 9>"$build/.run.lock"
if [ $? -ne 0 ]; then
  echo "run.sh: building the solver and the encoder failed" >&2
  exit 2
fi
exec "$solver" "$@"
