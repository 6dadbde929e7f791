// AND (kind 2) and OR (kind 3) gates: two watched children per line for the
// all-children rule and the exist-watch step, every child watched for the
// controlling value.
#ifndef QBF_AND_OR_GATE_H
#define QBF_AND_OR_GATE_H

#include <string>

#include "DagNode.h"

class AndOrGate : public DagNode {
 public:
  AndOrGate(int n_type, std::string& name, Circuit* circuit);
  ~AndOrGate() override {}

  int notify(int value, short type, DagNode* child, bool* remove) override;
  // Two-literal clause of `child`, or the long clause for none.
  int getClauseSize(DagNode* child) override;
  Literal* getClauseLiteral(DagNode* child, int i) override;
  void printProofClause(DagNode* child) override;
  int propagate(short type) override;
  void initializeTrueFalseWatches() override;

  // The gate holds up_value, not justified: makes sure some child can still
  // supply it (watches two candidates, infers the only one, or clashes).
  int makeExistWatches(short type, DagNode* child, bool* remove);

  DagNode* watched1[2];
  DagNode* watched2[2];
  int up_value;    // controlling value: 0 AND, 1 OR
  int down_value;  // 1 AND, 0 OR
};

#endif
