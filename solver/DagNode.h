// One node of the solver's circuit, input variable or gate, with its
// structure (name, children, parents, kind, quantifier block) and, for each
// of the two lines of the search, its value, justified flag, reason, level
// and trail position, and three watch lists per line.
//
// Lines: 1 asserts the output TRUE (clash -1), 0 asserts it FALSE (clash +1);
// the pseudo-line 5 stands for both lines in the justification operations.
// Values: 0 FALSE, 1 TRUE, 2 DONT_CARE (only named), 3 UNASSIGNED.
// Kinds (node_type): 1 input, 2 AND, 3 OR, 4 NOT.
#ifndef QBF_DAG_NODE_H
#define QBF_DAG_NODE_H

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "Literal.h"
#include "Notifiable.h"
#include "PropRecord.h"

class Circuit;
class Reason;

class DagNode : public Notifiable {
 public:
  DagNode(std::string& name, Circuit* circuit);
  ~DagNode() override {}
  DagNode(const DagNode&) = delete;
  DagNode& operator=(const DagNode&) = delete;

  // --- virtual operations added to Notifiable's, in this order ---
  virtual bool isLeaf() { return false; }
  virtual int propagate(short type) = 0;
  virtual void incrementVSIDS(int /*type*/) {}
  virtual void initializeTrueFalseWatches() = 0;

  // Passes the justification of the watched parent `who` on line `type` on:
  // moves the watch to a parent still needing this node, or makes the node
  // don't care when none does. Always 0.
  int notifyJustified(DagNode* who, short type, bool* remove) override;

  // --- search ---
  int assign(assign_value new_value, Reason* reason, bool& already, bool forced, int dlevel,
             int undo_pos);
  void setValue(short new_value, short type, int level, int trail_pos, Reason* why) {
    if (new_value == 3) last_value = value[type];
    value[type] = new_value;
    dlevel[type] = level;
    undo_pos[type] = trail_pos;
    reason[type] = why;
  }
  // Queues the implication that `node` takes `v`; this node only supplies the
  // circuit.
  void addToUPStack(DagNode* node, assign_value v, Reason* reason, bool forced);
  void setJustified(bool new_justified, short type, Reason* reason);
  bool isJustified(short type) const { return dont_care || justified[type]; }
  void forceJustified();
  bool isUniversal(short type) {
    return type == 1 ? universal : (!universal && node_type == 1);
  }
  void setQuantifier(int kind, int blockIndex);

  void addNotify(int index, short type, Notifiable* watcher) {
    notify_list[index][type].push_back(watcher);
  }
  void removeNotify(int index, short type, Notifiable* watcher);
  int notifyWatches(int index, short type);
  int notifyWatches(short type) {
    assert(value[type] != 2);
    return notifyWatches(static_cast<int>(value[type]), type);
  }
  void initializeJustifiedWatches();
  void initializeAllWatches();

  // --- building and preprocessing ---
  void setDummyChildren(std::vector<std::string>& names);
  // Takes ownership of `list`; appends this node to the parents of every
  // entry (once per occurrence). The old children's parents are untouched.
  void setChildren(std::vector<DagNode*>* list);
  void addParent(DagNode* p) { parents.push_back(p); }
  void removeParent(DagNode* p);
  bool containsParent(DagNode* p) const;
  void setBlockNum(bool isRoot, bool childrenDone);

  // --- accessors ---
  short getValue(short type) const { return value[type]; }
  int getDLevel(short type) const { return dlevel[type]; }
  int getBlockNum() const { return block_num; }
  int getNumChildren() const { return num_children; }
  bool isAssigned(short type) const { return value[type] != 3; }
  // Creation order: the identity by which children, parents and hashing keys
  // are ordered, fixed for the run.
  uint32_t getSeq() const { return seq; }

  // --- fields, in declared order ---
  std::vector<std::string>* childNames;
  char* name;
  DagNode** children;
  int num_children;
  std::vector<DagNode*> parents;
  // The node's two literals, (this, 0) and (this, 1), the only ones of the
  // pairs. Kept right before the per-line state, so that a literal and the
  // value it is tested against mostly share a cache line.
  Literal literals[2];
  short value[2];
  short last_value;
  bool justified[2];
  bool dont_care;
  bool universal;
  // Membership in the set under conflict analysis (OrderedNodeList): the
  // stamp of the analysis that holds this node and the value of the literal
  // it holds. Placed in the padding before `reason`, beside the per-line
  // state that the analysis reads anyway.
  uint8_t analysis_value;
  // An AND or OR gate's controlling value (its up_value) once more, in the
  // cache line of the per-line state that a notification reads first.
  uint8_t gate_up_value;
  uint32_t analysis_stamp;
  Reason* reason[2];
  int dlevel[2];
  int undo_pos[2];
  Circuit* circuit;
  int node_type;
  int block_num;
  std::vector<Notifiable*> notify_list[3][2];

  // --- bookkeeping of this implementation ---
  uint32_t seq;
  // Membership in the circuit's `visited` set (see NodeMarkSet).
  uint32_t visit_mark;
  // Scratch stamp of single operations (duplicate tests, linking state).
  uint32_t scratch_mark;
  // Set by flattening when it left repeated children out of this gate's new
  // list: until duplicate removal has run, hashing treats the gate as one
  // that lists a child twice (it never merges), as it would the full list.
  bool dupes_dropped;
};

// The unique literal of (node, value); value must be 0 or 1.
inline Literal* getLiteral(DagNode* node, int value) {
  assert(value != 3);
  assert(value == 1 || value == 0);
  return &node->literals[value];
}

// The constant text of a value: "FALSE", "TRUE", "DONT_CARE", "UNASSIGNED",
// "?" for any other number.
const char* valueToString(int value);

// Every node made since the last release, in creation order.
const std::vector<DagNode*>& allNodes();
// Releases the parts every node owns (name copy, child array, parent and
// watch lists) and forgets the nodes; called by deleteAllNodes right before
// the node memory goes.
void releaseNodeParts();
// A fresh stamp for scratch_mark, never given out before in this process.
uint32_t newScratchStamp();

#endif
