// Random quantified circuits with fixed seeds, for checking the solver against
// the brute-force oracle.
#ifndef QBF_TEST_RANDOM_CIRCUIT_H
#define QBF_TEST_RANDOM_CIRCUIT_H

#include <cstdint>

#include "BruteForce.h"

class Circuit;

// 2 to 14 inputs in 1 to 5 alternating blocks, 1 to 60 AND, OR and NOT gates
// with repeated and shared children, one or several outputs. The same seed
// gives the same circuit.
QbfDescription randomCircuit(uint32_t seed);

// Fills `circuit` through its building operations only (addInputs,
// addQuantifier, addGate, addOutput(s)) and returns the result of finalize.
// Gates are handed in a seed-dependent order, some before their children.
bool buildCircuit(const QbfDescription& d, Circuit& circuit, uint32_t seed);

// Number of random circuits a test runs: `fallback`, or the value of the
// environment variable QBF_RANDOM_SEEDS when it is set (for long runs).
int randomSeedCount(int fallback);

#endif
