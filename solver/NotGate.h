// Negation (kind 4): exactly one child, children[0].
#ifndef QBF_NOT_GATE_H
#define QBF_NOT_GATE_H

#include <string>

#include "DagNode.h"

class NotGate : public DagNode {
 public:
  NotGate(std::string& name, Circuit* circuit);
  ~NotGate() override {}

  int notify(int value, short type, DagNode* child, bool* remove) override;
  // With a child argument the clause {(g,0),(c,0)}, else {(g,1),(c,1)}.
  int getClauseSize(DagNode* child) override;
  Literal* getClauseLiteral(DagNode* child, int i) override;
  void printProofClause(DagNode* child) override;
  int propagate(short type) override;
  void initializeTrueFalseWatches() override;
};

#endif
