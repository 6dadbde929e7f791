/*
 * Reverts a trail entry according to its type, and lengthens the trail when addNew finds it full.
 */
#include "UndoRecord.h"

#include <cassert>
#include <cstddef>

#include "DagNode.h"
#include "Solver.h"

void UndoRecord::undo() {
  if (type == 13) {
    node->setValue(3, linetype, -1, -1, nullptr);
    if (node->node_type == 1) node->setValue(3, linetype == 1 ? 0 : 1, -1, -1, nullptr);
  } else if (type == 15) {
    solver->current_block = block;
  } else {
    assert(type == 14);
    node->setJustified(false, linetype, nullptr);
  }
}

UndoStack::UndoStack() : records(num_first), used(0) {
  for (UndoRecord& r : records) r.type = -1;
}

void UndoStack::grow() {
  // With all 300 in use, the size becomes 330.
  records.resize(used + num_inc);
  for (size_t i = used; i < records.size(); i++) records[i].type = -1;
}

