// A node with a value 0 or 1. Exactly one Literal exists per pair: the node
// holds its two literals, so literals compare by address and getLiteral
// (beside DagNode) costs no lookup.
#ifndef QBF_LITERAL_H
#define QBF_LITERAL_H

class DagNode;

class Literal {
 public:
  Literal(DagNode* variable, int value) : variable(variable), value(value) {}

  DagNode* variable;
  int value;
};

// getLiteral(node, value), the unique literal of the pair, is defined with
// the node.
#include "DagNode.h"

#endif
