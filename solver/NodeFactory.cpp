#include "NodeFactory.h"

#include <cassert>

#include "Allocator.h"

Allocator* node_allocator = nullptr;

void initNodeFactory() {
  assert(node_allocator == nullptr);
  node_allocator = new Allocator();
}

void deleteAllNodes() {
  delete node_allocator;
  node_allocator = nullptr;
}

// ---------------------------------------------------------------------------
// Node creation: createGate and createLeafNode are defined here, next to the
// node allocator, by the circuit node code (DagNode, AndOrGate, NotGate,
// LeafNode). Each places its node with `new (node_allocator) ...` after
// asserting that node_allocator exists.
// ---------------------------------------------------------------------------
