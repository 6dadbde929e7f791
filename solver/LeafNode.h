// An input variable (kind 1): assigned on both lines at once, with one
// activity counter per line.
#ifndef QBF_LEAF_NODE_H
#define QBF_LEAF_NODE_H

#include <string>

#include "DagNode.h"

class LeafNode : public DagNode {
 public:
  LeafNode(std::string& name, Circuit* circuit);
  ~LeafNode() override {}

  int notify(int value, short type, DagNode* who, bool* remove) override;
  bool isLeaf() override { return true; }
  int propagate(short type) override;
  void incrementVSIDS(int type) override { vsids[type]++; }
  void initializeTrueFalseWatches() override {}

  // Free on both lines and justified on neither.
  bool isDecision() {
    if (value[0] == 3 && value[1] == 3) return !isJustified(0) && !isJustified(1);
    checkNoDecision();
    return false;
  }

  int vsids[2];

 private:
  // An input assigned on one line only must be justified on the other.
  void checkNoDecision();
};

#endif
