// The trail: one entry per change the search must undo on backtrack, and the
// Solver's stack of them.
#ifndef QBF_UNDO_RECORD_H
#define QBF_UNDO_RECORD_H

#include <cassert>
#include <vector>

class DagNode;
class Solver;

class UndoRecord {
 public:
  // 13: unassign `node` on `linetype` (an input on both lines);
  // 14: clear the justified flag of `linetype` (0, 1) or don't care (5).
  void set(short t, DagNode* n, short line) {
    type = t;
    node = n;
    linetype = line;
  }
  // 15: restore the Solver's current quantifier block.
  void set(int b, Solver* s) {
    type = 15;
    block = b;
    solver = s;
  }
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

  void addNew(short type, DagNode* node, short linetype) {
    if (used == static_cast<int>(records.size())) grow();
    records[used].set(type, node, linetype);
    used++;
  }
  void addNew(int block, Solver* solver) {
    if (used == static_cast<int>(records.size())) grow();
    records[used].set(block, solver);
    used++;
  }
  bool empty() const { return used == 0; }
  int size() const { return used; }
  void undoAndPop() {
    assert(!empty());
    records[used - 1].undo();
    used--;
  }

  std::vector<UndoRecord> records;
  int used;

 private:
  // num_inc more records, each of type -1.
  void grow();
};

#endif
