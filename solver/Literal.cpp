#include "Literal.h"

#include <cassert>
#include <deque>

#include "DagNode.h"

namespace {
// Owns every literal of the process; a deque keeps their addresses stable.
// The lookup from node to literal is the pair of slots in the node.
std::deque<Literal>& literalStore() {
  static std::deque<Literal> store;
  return store;
}
}  // namespace

Literal* getLiteral(DagNode* node, int value) {
  assert(value != 3);
  assert(value == 1 || value == 0);
  Literal* l = node->literals[value];
  if (l == nullptr) {
    literalStore().emplace_back(node, value);
    l = &literalStore().back();
    node->literals[value] = l;
  }
  return l;
}
