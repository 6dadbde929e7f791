/*
 * Takes queued assignments from the top of the stack, applies each to its node with an undo entry
 * for a change, and lets the node propagate only if something changed without a clash.
 */
#include "PropRecord.h"

#include <cassert>

#include "Circuit.h"
#include "DagNode.h"
#include "Reason.h"
#include "Solver.h"
#include "UndoRecord.h"

int PropRecord::propagate1(Solver* s, bool& already) {
  int level = s->getDLevel();
  if (forced) assert(level == 1 || (reason != nullptr && reason->getSize() > 0));
  UndoStack* trail = node->circuit->undo_stack;
  int result = node->assign(value, reason, already, forced, level, trail->size());
  if (result != 0) return result;
  bool changed = !already;
  if (node->node_type == 1) {
    assert(!value.justified);
    // A type 1 node takes the value on both lines. already stays true only when neither changed.
    assign_value other = value;
    other.type = value.type == 1 ? 0 : 1;
    bool already2 = false;
    int result2 = node->assign(other, reason, already2, false, level, trail->size());
    if (result2 == 0 && !already2) changed = true;
    already = already && already2;
    if (changed) trail->addNew(13, node, value.type);
    return result2;
  }
  if (changed) trail->addNew(13, node, value.type);
  return 0;
}

UPstack::UPstack() : records(num_first), used(0) {}

int UPstack::propAndPop(Solver* s) {
  assert(!empty());
  PropRecord r = records[used - 1];
  bool already = false;
  int result = r.propagate1(s, already);
  // Popped before node->propagate, which can queue further assignments.
  used--;
  if (result != 0 || already) return result;
  return r.node->propagate(r.value.type);
}
