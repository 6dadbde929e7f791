#!/usr/bin/env bash
# Replays one proof trace of the solver against its problem file with the
# independent checker (tests/support/ProofChecker), built on first use:
#
#   bash bench/checkproof.sh PROBLEM PROOF STATUS
#
#   PROBLEM, PROOF  the two files of `solver -proof PROBLEM PROOF ...`
#   STATUS          the solver's exit status of that run (10, 20 or 30); with
#                   30 the trace holds whole learned-set records only, and
#                   may be empty, PROBLEM too when the run timed out before
#                   writing the circuit
#
# Exits 0 and prints the number of records when the trace holds, 1 with the
# first fault on standard error when it does not (or on a wrong argument
# count), 2 when it cannot read PROBLEM or PROOF.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
(($# == 3)) || die "usage: bash bench/checkproof.sh PROBLEM PROOF STATUS"
build_tool proofcheck "$ROOT/tests/support/ProofChecker.cpp"
exec "$TOOLS_DIR/proofcheck" "$@"
