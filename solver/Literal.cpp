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

Literal* makeLiteral(DagNode* node, int value) {
  assert(node->literals[value] == nullptr);
  literalStore().emplace_back(node, value);
  Literal* l = &literalStore().back();
  node->literals[value] = l;
  return l;
}
