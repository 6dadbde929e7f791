// Random quantified circuits that share gates heavily, with fixed seeds: the
// shapes that trip conflict analysis and the splitting of gates by level
// rather than the plain mixtures of RandomCircuit.h.
#ifndef QBF_TEST_SHARING_CIRCUIT_H
#define QBF_TEST_SHARING_CIRCUIT_H

#include <cstdint>

#include "BruteForce.h"

// 2 to 12 variables in 1 to 12 quantifier blocks, some of them empty and
// some of the kind of the block before; 6 to about 200 gates (one circuit in
// 300 has a ladder of 2,000 to 4,000 rungs more) built from ladders
// (g_i = AND(a_i, g_{i-1}) over a_i = OR(g_{i-1}, y), and the same with other
// kinds), gates under several parents of their own kind, NOT over
// NOT, x beside NOT x in one gate, children listed twice and deep nesting of
// one kind; one to four outputs, now and then a variable or one listed twice;
// a few gates named like statement keywords ("output", "exists", ...). The
// same seed gives the same circuit.
QbfDescription sharingCircuit(uint32_t seed);

#endif
