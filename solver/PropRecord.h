// Pending assignments: the record passed with every assignment, one pending
// assignment, and the Solver's stack of them (taken last-in first-out).
#ifndef QBF_PROP_RECORD_H
#define QBF_PROP_RECORD_H

#include <vector>

class DagNode;
class Reason;
class Solver;

// A value on a line, and whether the value is also justified there (set for
// values a gate infers from its children).
struct assign_value {
  short value;
  short type;
  bool justified;
};

inline assign_value makeAssignValue(short value, short type, bool justified) {
  assign_value v;
  v.value = value;
  v.type = type;
  v.justified = justified;
  return v;
}

class PropRecord {
 public:
  // Assigns the record's value (an input on both lines) and pushes the trail
  // entry when the node changed. Result 0, -1 or +1; `already` is set when
  // nothing changed.
  int propagate1(Solver* s, bool& already);

  assign_value value;
  DagNode* node;
  Reason* reason;
  bool forced;
};

class UPstack {
 public:
  static const int num_first = 300;
  static const int num_inc = 30;

  UPstack();

  void addNew(DagNode* node, assign_value value, Reason* reason, bool forced) {
    if (used == static_cast<int>(records.size())) records.resize(used + num_inc);
    PropRecord& r = records[used];
    r.value = value;
    r.node = node;
    r.reason = reason;
    r.forced = forced;
    used++;
  }
  bool empty() const { return used == 0; }
  int size() const { return used; }
  // Applies the top record, pops it and, when the node changed, propagates it.
  int propAndPop(Solver* s);
  void clear() { used = 0; }

  std::vector<PropRecord> records;
  int used;
};

#endif
