// Why a node holds its value on a line: a clause of a source (gate or learned
// set, enumerated through the source's clause view with `node` as argument),
// or a single unit literal. Reasons made during the search are placed in the
// allocator of their decision level and go with it.
#ifndef QBF_REASON_H
#define QBF_REASON_H

#include "Literal.h"
#include "Notifiable.h"

class DagNode;
class Literal;

class Reason {
 public:
  // The clause of `source` selected by `node` (a child, or none).
  Reason(Notifiable* source, DagNode* node) : source(source), node(node), isUnit(false) {}
  // The unit reason of `node` on line `type`: the literal (node, 0) on line 1,
  // (node, 1) on line 0.
  Reason(DagNode* node, int type)
      : literal(getLiteral(node, type == 1 ? 0 : 1)), node(node), isUnit(true) {}

  int getSize() { return isUnit ? 1 : source->getClauseSize(node); }
  Literal* litAt(int i) { return isUnit ? literal : source->getClauseLiteral(node, i); }
  // "o" for a unit reason, else the source's clause name, on the proof file.
  void printProofClause();

  union {
    Notifiable* source;  // not unit
    Literal* literal;    // unit
  };
  DagNode* node;
  bool isUnit;
};

#endif
