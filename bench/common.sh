# Shared by the benchmark scripts: paths, building the release solver and the
# small helper programs of bench/.  Sourced, not run.

BENCH_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$BENCH_DIR/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-release}"
TOOLS_DIR="$BUILD_DIR/bench-tools"

die() {
  echo "bench: $*" >&2
  exit 1
}

# The release build of the solver, configured on first use.  SOLVER=path
# skips the build and uses that program instead.
build_solver() {
  if [[ -n "${SOLVER:-}" ]]; then
    [[ -x "$SOLVER" ]] || die "SOLVER=$SOLVER is not an executable"
    return
  fi
  local log="$BUILD_DIR/bench-build.log"
  mkdir -p "$BUILD_DIR"
  if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 ||
      { cat "$log" >&2; die "cmake configure failed"; }
  fi
  cmake --build "$BUILD_DIR" --target solver -j "$(nproc)" >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; die "building the solver failed (log: $log)"; }
  SOLVER="$BUILD_DIR/solver/solver"
  [[ -x "$SOLVER" ]] || die "no solver program at $SOLVER after the build"
}

# Compiles bench/NAME.cpp (with any further sources given) into
# $TOOLS_DIR/NAME when the program is missing or older than a source.
build_tool() {
  local name="$1" bin="$TOOLS_DIR/$1"
  shift
  local -a srcs=("$BENCH_DIR/$name.cpp" "$@")
  local stale=0 src
  [[ -x "$bin" ]] || stale=1
  for src in "${srcs[@]}"; do [[ "$src" -nt "$bin" ]] && stale=1; done
  mkdir -p "$TOOLS_DIR"
  if ((stale)); then
    "${CXX:-c++}" -std=c++17 -O2 -Wall -Wextra -o "$bin" "${srcs[@]}" || die "compiling $name failed"
  fi
}

# Field NAME=value of a runlimit report line.
field() {
  local line="$1" name="$2"
  sed -n "s/.*\\b$name=\\([^ ]*\\).*/\\1/p" <<<"$line"
}
