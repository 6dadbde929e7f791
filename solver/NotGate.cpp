/*
 * Keeps a gate and its one child at opposite values: notify carries the child's value up,
 * propagate carries the gate's value down, and both push the inference with a reason whose null or
 * non-null child later selects the clause.
 */
#include "NotGate.h"

#include <cassert>
#include <string>

#include "Circuit.h"
#include "Common.h"
#include "Literal.h"

NotGate::NotGate(std::string& name, Circuit* circuit) : DagNode(name, circuit) { node_type = 4; }

// Either child value fixes the gate, so both are watched on both lines; notify never asks for
// removal.
void NotGate::initializeTrueFalseWatches() {
  DagNode* c = children[0];
  c->addNotify(1, 0, this);
  c->addNotify(0, 0, this);
  c->addNotify(1, 1, this);
  c->addNotify(0, 1, this);
}

int NotGate::notify(int value, short type, DagNode* /*child*/, bool* remove) {
  *remove = false;
  // Already holding the inferred value with its justification: nothing to do.
  if (this->value[type] == (value == 1 ? 0 : 1) && isJustified(type)) return 0;
  if (value == 1) {
    circuit->beginNewReason(this, nullptr);
    addToUPStack(this, makeAssignValue(0, type, true), circuit->current_reason, true);
  } else {
    circuit->beginNewReason(this, children[0]);
    addToUPStack(this, makeAssignValue(1, type, true), circuit->current_reason, true);
  }
  return 0;
}

int NotGate::propagate(short type) {
  int result = notifyWatches(type);
  if (result != 0) return result;
  const short v = value[type];
  assert(v == 0 || v == 1);
  DagNode* c = children[0];
  const short want = v == 0 ? 1 : 0;
  // Only a matching value is skipped; a child holding the opposite value is still pushed, and 0 is
  // returned.
  if (c->value[type] == want) return 0;
  circuit->beginNewReason(this, v == 0 ? c : nullptr);
  addToUPStack(c, makeAssignValue(want, type, false), circuit->current_reason, true);
  return 0;
}

int NotGate::getClauseSize(DagNode* child) {
  assert(child != this);
  return 2;
}

Literal* NotGate::getClauseLiteral(DagNode* child, int i) {
  assert(child != this);
  assert(i == 0 || i == 1);
  // The two literals cannot hold together: with c at 1, {(g,1),(c,1)} forces g to 0, so notify
  // passes null for value 1.
  const int v = child != nullptr ? 0 : 1;
  return i == 0 ? getLiteral(this, v) : getLiteral(children[0], v);
}

void NotGate::printProofClause(DagNode* child) {
  Common::proof_file << "gate-" << name << "-" << (child != nullptr ? 0 : 1);
}
