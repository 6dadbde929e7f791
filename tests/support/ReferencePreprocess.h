// A slow, plainly recursive copy of the circuit's preprocessing, written from
// the description of the passes and kept beside the optimized one as its
// reference: the same passes in the same order on the same node operations,
// but every child list written out in full (repetitions included, dropped
// only by duplicate removal), hashing keys taken modulo 1021, and none of the
// shortcuts of the explicit-stack walks. Circuits only (small, shallow).
#ifndef QBF_TEST_REFERENCE_PREPROCESS_H
#define QBF_TEST_REFERENCE_PREPROCESS_H

#include <cstddef>
#include <stdexcept>
#include <string>

class Circuit;

// Thrown when a child list of the reference grows beyond the bound it was
// given: the written-out lists can double at every level of shared gates.
struct ReferenceTooBig : std::runtime_error {
  ReferenceTooBig() : std::runtime_error("reference child list too long") {}
};

// Preprocesses a finalized circuit as Circuit::preprocess does, under the
// current Common::preprocess and Common::larify, writing the two counts to
// `counts` ("num vars = ", "reduced to " lines) instead of standard output.
// Returns how many repeated children flattening wrote into the lists.
size_t referencePreprocess(Circuit& c, std::string& counts, size_t max_list = 5000);

// Everything of the circuit that the writer or the search can see: the root,
// every reachable node (depth-first from the root) with its kind, block
// number, children and parents (creation numbers counted from `base`), the
// names left in name_map, and the justification marks of the inputs.
std::string describePreprocessed(Circuit& c);

#endif
