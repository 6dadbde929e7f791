#!/usr/bin/env bash
# Installs the Debian packages that are missing for building the programs
# (--build) or for the whole test suite (--test):
#   bash scripts/install-deps.sh --build|--test
# Prints nothing and touches nothing when all are there. Needs root or
# password-free sudo only when something is missing; never reads standard
# input. Every message goes to standard error, so that the standard output of
# a caller such as run.sh stays its program's own.
set -euo pipefail

# Configuring the tree needs GoogleTest even for the programs alone.
build_pkgs=(cmake make g++ libgtest-dev)
# The fuzzers need clang and its runtime; the tests use flock and prlimit.
test_pkgs=("${build_pkgs[@]}" depqbf util-linux clang libclang-rt-dev)

case "${1:-}" in
  --build) want=("${build_pkgs[@]}") ;;
  --test) want=("${test_pkgs[@]}") ;;
  *)
    echo "usage: bash scripts/install-deps.sh --build|--test" >&2
    exit 2
    ;;
esac

# Without dpkg there is nothing to check against; a missing tool shows in the build.
command -v dpkg-query >/dev/null 2>&1 || exit 0

# One query for all of them (one dpkg call per package costs several times as
# much); a package that is not known prints no line.
declare -A have=()
while read -r name status; do
  [[ "$status" == ?i* ]] && have["$name"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${want[@]}" 2>/dev/null || true)
missing=()
for pkg in "${want[@]}"; do
  [ -n "${have[$pkg]:-}" ] || missing+=("$pkg")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1 || ! sudo -n true 2>/dev/null </dev/null; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: installing them needs root or password-free sudo:" \
      "apt-get install ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo -n)
fi
apt() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -o DPkg::Lock::Timeout=300 "$@" </dev/null >&2
}
echo "install-deps: installing ${missing[*]}" >&2
if ! apt update || ! apt install -y --no-install-recommends "${missing[@]}"; then
  echo "install-deps: installing ${missing[*]} failed" >&2
  exit 1
fi
