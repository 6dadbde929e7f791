// Builds small circuits by names for the circuit-model tests, and gives a
// test the search fields a Solver would otherwise bind (stacks and queues),
// so that node operations can be driven and their effects observed.
#ifndef QBF_TEST_CIRCUIT_BUILDER_H
#define QBF_TEST_CIRCUIT_BUILDER_H

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "Circuit.h"
#include "PropRecord.h"
#include "UndoRecord.h"

// Fills `c` from a description, one statement per line or ';':
//   exists a b     forall u     input x     output g [h ...]
//   g = and a b    g = or a b   g = not a
// Names are kept as written. Returns nothing; call finalize yourself.
void describeCircuit(Circuit& c, const std::string& text);

// The stacks and queues of the search, bound into a circuit, with the root
// decision level's reason memory open.
struct SearchFields {
  UPstack up;
  UndoStack undo;
  std::deque<DagNode*> nodes;
  std::deque<short> types;
  void bind(Circuit& c);
};

// Fresh node memory and default settings around every test; output of
// preprocessing silenced.
class CircuitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Describes, finalizes (expecting success) and returns the circuit.
  Circuit& build(const std::string& text);
  DagNode* node(const std::string& name);
  // Names of the children of a node, comma separated.
  std::string kids(const std::string& name);
  std::string kids(DagNode* n);
  // The ISCAS text of the circuit.
  std::string iscas();

  Circuit* circuit = nullptr;
};

#endif
