#include "Solver.h"

#include <cassert>
#include <ctime>
#include <iostream>

#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "LeafNode.h"
#include "Literal.h"

Solver::Solver(Circuit* c, bool verb)
    : circuit(c),
      verbose(verb),
      db(c),
      last_linetype(1),
      dlevel(0),
      max_depth(0),
      decision_nodes(0),
      current_block(0),
      undo_mark(0) {
  // The circuit holds addresses of members from here on, so this object must stay in place and
  // outlive their use.
  circuit->up_stack = &up_stack;
  circuit->undo_stack = &undo_stack;
  circuit->justified_nodes = &justified_nodes;
  circuit->justified_types = &justified_types;
  circuit->verbose = verbose;
}

bool Solver::solve() {
  newDecisionLevel(circuit->root_node, 1, true);
  for (;;) {
    // A round that ended early in unitPropagate cleared only up_stack; justified nodes queued
    // under the abandoned assignment must not reach the watches.
    resetStacks();
    int r = unitPropagate();
    if (r == 0) r = propagateJustified();
    if (r == -1 || r == 1) {
      const int line = r == -1 ? 1 : 0;
      ComReason* cr = circuit->com_reason;
      if (r == 1) assert(cr != nullptr && !cr->empty() && "false");
      assert(cr != nullptr && cr->getLineType() == line);
      Literal* imp = cr->getImplicant();
      int bt = cr->lastBTLevel();
      if (imp == nullptr || imp->variable->getDLevel(line) <= 1) {
        cr->getEmpty();
        return line == 0;
      }
      if (bt < 1) bt = 1;
      while (dlevel > bt) undoDecisionLevel();
      if (verbose) {
        if (line == 1) {
          std::cout << "Conflict: backtracking to level " << bt << std::endl;
          std::cout << "Forcing variable to its opposite value: " << imp->variable->name << "="
                    << valueToString(opposite(imp->value)) << std::endl;
        } else {
          std::cout << "QSAT: backtracking to level " << bt << std::endl;
          std::cout << "Unit implicant: " << imp->variable->name << "="
                    << valueToString(opposite(imp->value)) << std::endl;
        }
      }
      if (line == 1) {
        Literal* unit_implicant = imp;
        assert(!unit_implicant->variable->isUniversal(1));
        (void)unit_implicant;
      }
      Common::backtracks++;
      // Added only after the undo, so that the set meets the assignment of level bt, not the one
      // that produced it.
      db.addSet(cr, line, true);
      last_linetype = static_cast<short>(line);
    } else {
      DagNode* node = nullptr;
      int value = 0;
      bool status = chooseNextLiteral(node, value);
      assert(status == 1);
      (void)status;
      newDecisionLevel(node, value, false);
    }
  }
}

void Solver::printStats() {
  std::cerr << "Number of decision nodes: " << decision_nodes << std::endl;
  std::cerr << "Backtracks: " << Common::backtracks << std::endl;
  std::cerr << "Maximum search depth: " << max_depth << std::endl;
}

namespace {
int64_t wallTicks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
}  // namespace

// Reading the processor clock is a system call, while the monotonic clock is
// read in user space. This one thread cannot use more processor time than
// wall time passes, so processor time now is at most the last reading plus the
// wall time since (with a margin for the two clocks' rates). While even that
// bound stays within the limit, Common::checkTime could not throw and is not
// called; otherwise it is, and the reading is renewed.
void Solver::checkTime() {
  // With a 1 s limit, a reading 1000000 after the start and 256000 since, the bound is 1277000,
  // which truncates to 1 second, so the call is skipped. At 992000 since, it is 2015875, giving 2,
  // and the clock is read.
  if (time_ref_cpu >= 0) {
    const int64_t since = wallTicks() - time_ref_wall;
    if (since >= 0) {
      const int64_t bound = time_ref_cpu + since + since / 256 + 20000;
      const int64_t low = time_ref_cpu - Common::start_time;
      if (low >= 0 && (bound - Common::start_time) / 1000000 <= static_cast<int64_t>(Common::timeout))
        return;
    }
  }
  Common::checkTime();
  time_ref_cpu = Common::processorTicks();
  time_ref_wall = wallTicks();
}

// The time check comes first because it may throw; nothing has changed by then. The root gets
// opposite values on the two lines, each with its own reason, while a decision gets one value on
// both and no reason.
void Solver::newDecisionLevel(DagNode* node, int value, bool root) {
  checkTime();
  circuit->newDecisionLevel();
  dlevel++;
  if (dlevel > max_depth) max_depth = dlevel;
  undo_marks.push_back(undo_mark);
  // Trail entries from this index on belong to the new level. With 12 entries present, undoing the
  // level pops back to 12 and then restores the previous mark.
  undo_mark = undo_stack.size();
  decisions.push_back(node);
  decision_values.push_back(value);
  assign_value sig;
  sig.justified = false;
  if (root) {
    circuit->beginNewReason(0, node);
    sig.value = 0;
    sig.type = 0;
    up_stack.addNew(node, sig, circuit->current_reason, true);
    circuit->beginNewReason(1, node);
    sig.value = 1;
    sig.type = 1;
    up_stack.addNew(node, sig, circuit->current_reason, true);
  } else {
    sig.value = static_cast<short>(value);
    sig.type = 0;
    up_stack.addNew(node, sig, nullptr, false);
    sig.type = 1;
    up_stack.addNew(node, sig, nullptr, false);
  }
}

void Solver::undoDecisionLevel() {
  decisions.pop_back();
  decision_values.pop_back();
  if (verbose) std::cout << "undoing decision level" << std::endl;
  while (undo_stack.size() > undo_mark) undo_stack.undoAndPop();
  undo_mark = undo_marks.back();
  undo_marks.pop_back();
  dlevel--;
  // Comes after the trail is unwound, so nodes have dropped their reasons before the circuit
  // leaves the level that holds them.
  circuit->undoDecisionLevel();
}

int Solver::unitPropagate() {
  if (verbose) std::cout << "Unit propagating, level=" << dlevel << std::endl;
  while (!up_stack.empty()) {
    int r = up_stack.propAndPop(this);
    if (r != 0) {
      up_stack.clear();
      return r;
    }
  }
  return 0;
}

// Nodes and types sit in parallel deques and must be popped together. Type 5, don't care, concerns
// both lines, so the watches of each are notified.
int Solver::propagateJustified() {
  while (!justified_nodes.empty()) {
    DagNode* node = justified_nodes.back();
    justified_nodes.pop_back();
    short type = justified_types.back();
    justified_types.pop_back();
    int retval;
    if (type == 5) {
      node->notifyWatches(2, 1);
      retval = node->notifyWatches(2, 0);
    } else {
      retval = node->notifyWatches(2, type);
    }
    assert(retval == 0);
    (void)retval;
  }
  return 0;
}

void Solver::resetStacks() {
  justified_nodes.clear();
  justified_types.clear();
  assert(justified_types.empty());
}

bool Solver::chooseNextLiteral(DagNode*& node, int& value) {
  decision_nodes++;
  const int nblocks = static_cast<int>(circuit->quantifiers.size());
  while (current_block < nblocks) {
    // Index 0 matches block_num 2, index 3 matches 8.
    QuantifierBlock* qb = circuit->quantifiers[current_block];
    LeafNode* pick = nullptr;
    int best = -1;
    for (int i = 0; i < qb->num_vars; i++) {
      DagNode* v = qb->vars[i];
      if (v->node_type != 1) continue;  // isLeaf() without the virtual call
      LeafNode* leaf = static_cast<LeafNode*>(v);
      // A variable that a later quantifier statement names again belongs to
      // that later block only; deciding it here would break the prefix order.
      if (leaf->block_num != 2 * (current_block + 1)) continue;
      if (!leaf->isDecision()) continue;
      int score = leaf->vsids[0] + leaf->vsids[1];
      // Strict comparison keeps the first of equals: scores 3, 5, 5 pick the second variable.
      // Starting from -1 lets a score of 0 win.
      if (score > best) {
        best = score;
        pick = leaf;
      }
    }
    if (pick != nullptr) {
      node = pick;
      value = 1;
      if (Common::phase && pick->isUniversal(last_linetype) == Common::phase_exist) {
        value = pick->last_value;
        assert(value == 1 || value == 0);
      }
      return true;
    }
    // Saved before the increment, on the trail of the level still open: stepping from block 0 to 1
    // records 0, and undoing that level reopens block 0.
    undo_stack.addNew(current_block, this);
    decision_nodes++;
    current_block++;
  }
  return false;
}
