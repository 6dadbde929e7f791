#include "UndoRecord.h"

#include <cassert>

#include "DagNode.h"
#include "Solver.h"

void UndoRecord::set(short t, DagNode* n, short line) {
  type = t;
  node = n;
  linetype = line;
}

void UndoRecord::set(int b, Solver* s) {
  type = 15;
  block = b;
  solver = s;
}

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

void UndoStack::addNew(short type, DagNode* node, short linetype) {
  if (used == static_cast<int>(records.size())) {
    records.resize(used + num_inc);
    for (size_t i = used; i < records.size(); i++) records[i].type = -1;
  }
  records[used].set(type, node, linetype);
  used++;
}

void UndoStack::addNew(int block, Solver* solver) {
  if (used == static_cast<int>(records.size())) {
    records.resize(used + num_inc);
    for (size_t i = used; i < records.size(); i++) records[i].type = -1;
  }
  records[used].set(block, solver);
  used++;
}

void UndoStack::undoAndPop() {
  assert(!empty());
  records[used - 1].undo();
  used--;
}
