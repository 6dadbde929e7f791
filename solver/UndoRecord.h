// The trail: one entry per change the search must undo on backtrack, and the
// Solver's stack of them.
#ifndef QBF_UNDO_RECORD_H
#define QBF_UNDO_RECORD_H

#include <vector>

class DagNode;
class Solver;

class UndoRecord {
 public:
  // 13: unassign `node` on `linetype` (an input on both lines);
  // 14: clear the justified flag of `linetype` (0, 1) or don't care (5).
  void set(short type, DagNode* node, short linetype);
  // 15: restore the Solver's current quantifier block.
  void set(int block, Solver* solver);
  void undo();

  short type;  // 13, 14 or 15; -1 when not in use
  union {
    DagNode* node;  // 13, 14
    int block;      // 15
  };
  union {
    short linetype;  // 13, 14
    Solver* solver;  // 15
  };
};

class UndoStack {
 public:
  static const int num_first = 300;
  static const int num_inc = 30;

  UndoStack();

  void addNew(short type, DagNode* node, short linetype);
  void addNew(int block, Solver* solver);
  bool empty() const { return used == 0; }
  int size() const { return used; }
  void undoAndPop();

  std::vector<UndoRecord> records;
  int used;
};

#endif
