// The search over the circuit: root level, propagation on both lines,
// learning of no-goods and cubes with backjumping, and decisions taken from
// the quantifier prefix by activity and saved phase.
#ifndef QBF_SOLVER_H
#define QBF_SOLVER_H

#include <cstdint>
#include <deque>
#include <vector>

#include "LearningDB.h"
#include "PropRecord.h"
#include "UndoRecord.h"

class Circuit;
class DagNode;

class Solver {
 public:
  // Binds the circuit's search fields (stacks, queues, verbose) to this
  // Solver. The circuit must be finished and preprocessed.
  Solver(Circuit* circuit, bool verbose);
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // True when the formula is true. Run once. Lets the time-out (int -1) pass.
  bool solve();
  // "Number of decision nodes: ", "Backtracks: ", "Maximum search depth: "
  // on the error stream.
  void printStats();

  void newDecisionLevel(DagNode* node, int value, bool root);
  void undoDecisionLevel();
  int unitPropagate();
  int propagateJustified();
  void resetStacks();
  bool chooseNextLiteral(DagNode*& node, int& value);
  int getDLevel() const { return dlevel; }

  Circuit* circuit;
  bool verbose;
  LearningDB db;
  short last_linetype;
  int dlevel;
  int max_depth;
  int decision_nodes;
  int current_block;
  std::vector<int> undo_marks;
  int undo_mark;
  UndoStack undo_stack;
  std::vector<DagNode*> decisions;
  std::vector<int> decision_values;
  UPstack up_stack;
  std::deque<DagNode*> justified_nodes;
  std::deque<short> justified_types;

 private:
  // The time check of every new level (Common::checkTime), without its
  // system call while the limit is provably out of reach.
  void checkTime();
  // A processor-clock reading and the monotonic clock at that moment, both in
  // microseconds; -1 before the first reading.
  int64_t time_ref_cpu = -1;
  int64_t time_ref_wall = 0;
};

#endif
