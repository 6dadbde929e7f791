/*
 * Propagates values through AND and OR gates on two separate lines, selected by the index called
 * type or line. Storing the controlling and the opposite value per gate lets one code path serve
 * both kinds. notify reacts to a child's new value and propagate to the gate's own; both queue
 * what follows on the up stack, each inference with a fresh reason. Both turn to makeExistWatches
 * when the gate holds up_value unjustified. A watch slot and the notify entry of the child in it
 * must change together, and a nonzero return stops propagation with a clash or a solution.
 */
#include "AndOrGate.h"

#include <cassert>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

#include "Circuit.h"
#include "Common.h"
#include "Literal.h"

AndOrGate::AndOrGate(int n_type, std::string& name, Circuit* circuit)
    : DagNode(name, circuit), watched1{nullptr, nullptr}, watched2{nullptr, nullptr} {
  assert(n_type == 2 || n_type == 3);
  node_type = n_type;
  up_value = n_type == 2 ? 0 : 1;
  down_value = n_type == 2 ? 1 : 0;
  gate_up_value = static_cast<uint8_t>(up_value);
}

// Every child reports up_value, since a single one decides the gate, but only the two watched ones
// report down_value. Two slots need two children, hence the assertion.
void AndOrGate::initializeTrueFalseWatches() {
  assert(num_children >= 2);
  for (short line = 0; line < 2; line++) {
    for (int i = 0; i < num_children; i++) children[i]->addNotify(up_value, line, this);
    children[0]->addNotify(down_value, line, this);
    watched1[line] = children[0];
    children[1]->addNotify(down_value, line, this);
    watched2[line] = children[1];
  }
}

// Setting *remove asks the caller to drop the child's notify entry that led here.
int AndOrGate::notify(int value, short type, DagNode* child, bool* remove) {
  *remove = false;
  if (value == gate_up_value) {
    // Already holding the value with its justification: the inference would
    // change nothing, so its reason is not even made.
    if (this->value[type] == gate_up_value && isJustified(type)) return 0;
    circuit->beginNewReason(this, child);
    addToUPStack(this, makeAssignValue(up_value, type, true), circuit->current_reason, true);
    return 0;
  }
  assert(child == watched1[type] || child == watched2[type]);
  // The gate still needs a child at up_value and has just lost a candidate, so the exist watches
  // are chosen anew.
  if (this->value[type] == up_value && !isJustified(type))
    return makeExistWatches(type, child, remove);
  if (isJustified(type)) return 0;
  DagNode** slot = child == watched1[type] ? &watched1[type] : &watched2[type];
  DagNode* other = slot == &watched1[type] ? watched2[type] : watched1[type];
  // Looks for a child to take over the slot. The other watched child is excluded, or both slots
  // would end up on the same one.
  for (int i = 0; i < num_children; i++) {
    DagNode* c = children[i];
    if (c != other && c->value[type] != down_value) {
      *remove = true;
      c->addNotify(down_value, type, this);
      *slot = c;
      return 0;
    }
  }
  // No replacement was found, so all children but the other watched one are at down_value; if that
  // one is too, the gate follows. An AND whose children are all 1 becomes 1.
  if (other->value[type] == down_value) {
    circuit->beginNewReason(this, nullptr);
    addToUPStack(this, makeAssignValue(down_value, type, true), circuit->current_reason, true);
    return 0;
  }
  assert(getValue(type) != up_value);
  return 0;
}

int AndOrGate::propagate(short type) {
  int result = notifyWatches(type);
  if (result != 0) return result;
  // At down_value the gate forces every child, as an AND at 1 needs each child at 1. Each
  // inference gets its own reason, the two-literal clause of that child.
  if (value[type] == down_value) {
    for (int i = 0; i < num_children; i++) {
      DagNode* c = children[i];
      if (c->value[type] != down_value) {
        circuit->beginNewReason(this, c);
        addToUPStack(c, makeAssignValue(down_value, type, false), circuit->current_reason, true);
      }
    }
    return 0;
  }
  if (value[type] == up_value && !isJustified(type)) return makeExistWatches(type, nullptr, nullptr);
  return 0;
}

int AndOrGate::makeExistWatches(short type, DagNode* child, bool* remove) {
  assert(getValue(type) == up_value && !isJustified(type));
  DagNode* a = nullptr;
  DagNode* b = nullptr;
  DagNode* u = nullptr;
  for (int i = 0; i < num_children; i++) {
    DagNode* c = children[i];
    const short cv = c->value[type];
    if (cv == up_value) {
      assert(children[i]->getDLevel(type) == getDLevel(type));
      return 0;
    }
    if (cv == down_value) continue;
    // Universal children are kept apart, and only the one with the lowest block number matters for
    // the comparison below.
    if (c->isUniversal(type)) {
      if (u == nullptr || c->block_num < u->block_num) u = c;
    } else if (a == nullptr) {
      a = c;
    } else if (c != a) {
      // A child listed twice (a single duplicate removal pass can leave one
      // when it bypasses a gate below an already cleaned parent) is one
      // candidate, not two: watching it twice would leave a stale watch.
      b = c;
      break;
    }
  }
  if (a == nullptr) {
    if (type == 1) {
      if (circuit->verbose)
        std::cout << "conflict " << name << " has only universal chil dren" << std::endl;
    } else {
      assert(type == 0);
      if (circuit->verbose)
        std::cout << "solution " << name << " has only universal chil dren" << std::endl;
    }
    circuit->resetLearnedSet(type, this, nullptr);
    return type == 1 ? -1 : 1;
  }
  if (b == nullptr) {
    // With a single existential candidate a, universal children in later blocks cannot help, so a
    // is inferred. With a in block 3, a lowest universal in block 5 forces a, while one in block 2
    // becomes the second watch.
    if (u == nullptr || u->block_num > a->block_num) {
      circuit->beginNewReason(this, nullptr);
      addToUPStack(a, makeAssignValue(up_value, type, false), circuit->current_reason, true);
      return 0;
    }
    b = u;
  }
  DagNode* p = a;
  DagNode* q = b;
  // Lines the candidates up with the slots, so that a child already watched keeps its slot and its
  // notify entry.
  if (watched2[type] == p || watched1[type] == q) std::swap(p, q);
  DagNode** slots[2] = {&watched1[type], &watched2[type]};
  DagNode* wanted[2] = {p, q};
  for (int s = 0; s < 2; s++) {
    DagNode*& slot = *slots[s];
    if (slot == wanted[s]) continue;
    // The entry of the notifying child is left to the caller through remove; others are taken off
    // here. propagate passes null for both, and as the slots are filled by then, the null remove
    // is not written.
    if (slot == child)
      *remove = true;
    else
      slot->removeNotify(down_value, type, this);
    wanted[s]->addNotify(down_value, type, this);
    slot = wanted[s];
  }
  return 0;
}

int AndOrGate::getClauseSize(DagNode* child) {
  assert(child != this);
  return child != nullptr ? 2 : num_children + 1;
}

// The listed values cannot hold together: for an AND, gate 1 with child 0, or, without a child,
// gate 0 with all children 1. Index 0 is the gate itself, so child i - 1 stands at i.
Literal* AndOrGate::getClauseLiteral(DagNode* child, int i) {
  assert(child != this);
  if (child != nullptr) {
    assert(i == 0 || i == 1);
    return i == 0 ? getLiteral(this, down_value) : getLiteral(child, up_value);
  }
  return i == 0 ? getLiteral(this, up_value) : getLiteral(children[i - 1], down_value);
}

// The suffix is the child's position, or num_children for the long clause: with three children,
// the second gives 1 and none gives 3.
void AndOrGate::printProofClause(DagNode* child) {
  int k = num_children;
  if (child != nullptr) {
    for (int i = 0; i < num_children; i++)
      if (children[i] == child) k = i;
  }
  Common::proof_file << "gate-" << name << "-" << k;
}
