#include "NodeFactory.h"

#include <cassert>

#include "Allocator.h"
#include "AndOrGate.h"
#include "DagNode.h"
#include "LeafNode.h"
#include "NotGate.h"

Allocator* node_allocator = nullptr;

void initNodeFactory() {
  assert(node_allocator == nullptr);
  node_allocator = new Allocator();
}

void deleteAllNodes() {
  if (node_allocator != nullptr) releaseNodeParts();
  delete node_allocator;
  node_allocator = nullptr;
}

// ---------------------------------------------------------------------------
// Node creation: createGate and createLeafNode are defined here, next to the
// node allocator, by the circuit node code (DagNode, AndOrGate, NotGate,
// LeafNode). Each places its node with `new (node_allocator) ...` after
// asserting that node_allocator exists.
// ---------------------------------------------------------------------------

DagNode* createGate(int type, std::string& name, Circuit* circuit) {
  assert(node_allocator != nullptr);
  if (type == 2 || type == 3) return new (node_allocator) AndOrGate(type, name, circuit);
  assert(type == 4);
  return new (node_allocator) NotGate(name, circuit);
}

LeafNode* createLeafNode(std::string& name, Circuit* circuit) {
  assert(node_allocator != nullptr);
  return new (node_allocator) LeafNode(name, circuit);
}
