// A node with a value 0 or 1. Exactly one Literal exists per pair; it is made
// on first use by getLiteral and lives until the process ends, so literals
// compare by address.
#ifndef QBF_LITERAL_H
#define QBF_LITERAL_H

#include <cassert>

#include "DagNode.h"

class Literal {
 public:
  Literal(DagNode* variable, int value) : variable(variable), value(value) {}

  DagNode* variable;
  int value;
};

// Makes the literal of (node, value) on first use.
Literal* makeLiteral(DagNode* node, int value);

// The unique literal of (node, value); value must be 0 or 1. The map from a
// node to its two literals lives in the node itself (two slots).
inline Literal* getLiteral(DagNode* node, int value) {
  assert(value != 3);
  assert(value == 1 || value == 0);
  Literal* l = node->literals[value];
  return l != nullptr ? l : makeLiteral(node, value);
}

#endif
