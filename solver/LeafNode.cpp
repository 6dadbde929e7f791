#include "LeafNode.h"

#include <cassert>
#include <string>

LeafNode::LeafNode(std::string& name, Circuit* circuit) : DagNode(name, circuit), vsids{0, 0} {
  node_type = 1;
}

int LeafNode::notify(int /*value*/, short /*type*/, DagNode* /*who*/, bool* /*remove*/) {
  assert(false && "an input watches nothing");
  return 0;
}

int LeafNode::propagate(short /*type*/) {
  if (value[0] != 3) {
    int result = notifyWatches(static_cast<short>(0));
    if (result != 0) return result;
  }
  if (value[1] != 3) return notifyWatches(static_cast<short>(1));
  return 0;
}

void LeafNode::checkNoDecision() {
  if (value[0] != 3 && value[1] == 3) assert(isJustified(1));
  if (value[1] != 3) assert(isAssigned(0) || isJustified(0));
}
