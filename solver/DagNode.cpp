#include "DagNode.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Circuit.h"
#include "Common.h"
#include "Reason.h"
#include "UndoRecord.h"

namespace {
// Holds the nodes in order of creation, so a node's index here equals its seq.
std::vector<DagNode*>& registry() {
  static std::vector<DagNode*> nodes;
  return nodes;
}

// The first stamp handed out is 1, so the scratch_mark of 0 in a new node does not match it.
uint32_t scratch_counter = 0;

inline const char* lineDigit(short type) { return type == 1 ? "1" : "0"; }

// The trace lines, out of the way of the paths that run without them.
__attribute__((noinline, cold)) void traceNamed(const char* text, const char* name) {
  std::cout << text << name << std::endl;
}

__attribute__((noinline, cold)) void traceOnLine(const char* text, const char* name, short type) {
  std::cout << text << name << " on " << lineDigit(type) << std::endl;
}

__attribute__((noinline, cold)) void traceAssign(const char* name, short v, short type) {
  std::cout << "\tAssign " << name << " to " << valueToString(v) << " on " << lineDigit(type)
            << std::endl;
}
}  // namespace

const std::vector<DagNode*>& allNodes() { return registry(); }

uint32_t newScratchStamp() { return ++scratch_counter; }

// Frees what the nodes hold, not the node objects themselves. Swapping with an empty vector gives
// the memory back, which clear() would not do. Numbering by seq starts again at 0 afterwards.
void releaseNodeParts() {
  for (DagNode* n : registry()) {
    delete n->childNames;
    n->childNames = nullptr;
    std::free(n->name);
    n->name = nullptr;
    delete[] n->children;
    n->children = nullptr;
    n->num_children = 0;
    std::vector<DagNode*>().swap(n->parents);
    for (auto& per_index : n->notify_list)
      for (auto& list : per_index) std::vector<Notifiable*>().swap(list);
  }
  registry().clear();
}

DagNode::DagNode(std::string& node_name, Circuit* owner)
    : childNames(nullptr),
      name(nullptr),
      children(nullptr),
      num_children(0),
      literals{Literal(this, 0), Literal(this, 1)},
      last_value(1),
      dont_care(false),
      universal(false),
      analysis_value(0),
      gate_up_value(0),
      analysis_stamp(0),
      circuit(owner),
      node_type(0),
      block_num(-1),

      visit_mark(0),
      scratch_mark(0),
      dupes_dropped(false) {
  name = static_cast<char*>(mallocC(node_name.size() + 1));
  std::memcpy(name, node_name.c_str(), node_name.size() + 1);
  for (int t = 0; t < 2; t++) {
    value[t] = 3;
    justified[t] = false;
    reason[t] = nullptr;
    dlevel[t] = -1;
    undo_pos[t] = -1;
  }
  // Read before the node is entered, so the first node gets 0.
  seq = static_cast<uint32_t>(registry().size());
  registry().push_back(this);
}

const char* valueToString(int value) {
  switch (value) {
    case 0: return "FALSE";
    case 1: return "TRUE";
    case 2: return "DONT_CARE";
    case 3: return "UNASSIGNED";
    default: return "?";
  }
}

int DagNode::assign(assign_value new_value, Reason* why, bool& already, bool forced, int level,
                    int trail_pos) {
  const short t = new_value.type;
  const short v = new_value.value;
  already = false;
  assert(v != 2 && value[t] != 2);
  int result;
  if (value[t] != 3) {
    if (value[t] == v) {
      if (new_value.justified) setJustified(true, t, why);
      already = true;
      return 0;
    }
    if (t == 1) {
      result = -1;
      if (::verbose) traceNamed("** Conflict - two values assigned to ", name);
    } else {
      assert(t == 0);
      result = 1;
      if (::verbose) traceNamed("** Solution - two values sufficient for ", name);
    }
  } else {
    // A node can be don't care here: the mark follows the parents of one line
    // but covers both, so the other line may still force it. Its clash leaves
    // the node free in the set, and when that node lies outside a decision
    // the set also needs, the analysis would have to resolve the decision.
    // Such a clash is not taken: the value is dropped as for any other
    // don't-care node, which is sound (propagation only misses an
    // implication; every set is still derived from reasons), and the other
    // line's value of the parents, fixed without this node, meets the clash
    // elsewhere. A clash whose analysis gets through stands.
    if (forced && isUniversal(t)) {
      if (dont_care && !circuit->clashAnalysable(t, why)) {
        already = true;
        return 0;
      }
      if (t == 1) {
        result = -1;
        if (::verbose) traceNamed("** Conflict - forced universal ", name);
      } else {
        assert(t == 0);
        result = 1;
        if (::verbose) traceNamed("** Solution - sufficient existential ", name);
      }
    } else {
      if (dont_care || justified[t]) {
        already = true;
        return 0;
      }
      assert(reason[t] == nullptr);
      value[t] = v;
      dlevel[t] = level;
      undo_pos[t] = trail_pos;
      reason[t] = why;
      if (new_value.justified) setJustified(true, t, why);
      if (::verbose) traceAssign(name, v, t);
      return 0;
    }
  }
  if (why != nullptr) {
    circuit->resetLearnedSet(t, why);
  } else {
    assert(this == circuit->root_node);
    circuit->resetLearnedSet(t, this);
  }
  return result;
}

// The target is node; this object merely supplies the circuit. A contrary value is queued like a
// new one, and no clash is detected here. If the value already stands, at most the justification
// is added.
void DagNode::addToUPStack(DagNode* node, assign_value v, Reason* why, bool forced) {
  if (node->value[v.type] != v.value) {
    circuit->up_stack->addNew(node, v, why, forced);
    return;
  }
  if (v.justified) {
    if (forced) assert(why != nullptr && why->getSize() > 0);
    node->setJustified(true, v.type, why);
  }
}

// Type 5 stands for the don't care mark, types 0 and 1 for a single line. An undo record and a
// queue entry are made just on the change from unset to set, so repeated calls add nothing.
void DagNode::setJustified(bool new_justified, short type, Reason* why) {
  if (type == 5) {
    if (!dont_care && new_justified) {
      circuit->undo_stack->addNew(14, this, 5);
      if (::verbose) traceNamed("\tDont Care ", name);
      circuit->addJustified(this, 5);
    }
    dont_care = new_justified;
    return;
  }
  if (dont_care) {
    // A line cannot be cleared while the node is don't care, so that mark has to be taken back
    // first.
    assert(new_justified);
    return;
  }
  if (new_justified && !justified[type]) {
    circuit->undo_stack->addNew(14, this, type);
    if (::verbose) traceOnLine("\tJustified ", name, type);
    circuit->addJustified(this, type);
    if (why != nullptr) assert(why->getSize() > 0);
  }
  justified[type] = new_justified;
}

// Sets the marks directly, without an undo record or a queue entry.
void DagNode::forceJustified() {
  dont_care = true;
  justified[0] = true;
  justified[1] = true;
}

// Inputs get even numbers and gates odd ones: block index 3 gives 6.
void DagNode::setQuantifier(int kind, int blockIndex) {
  block_num = 2 * blockIndex;
  universal = kind == 17;
}

void DagNode::removeNotify(int index, short type, Notifiable* watcher) {
  std::vector<Notifiable*>& list = notify_list[index][type];
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i] == watcher) {
      // The last watcher fills the gap, so the order of the list is not kept.
      list[i] = list.back();
      list.pop_back();
      return;
    }
  }
}

int DagNode::notifyWatches(int index, short type) {
  assert(index == 0 || index == 1 || index == 2);
  std::vector<Notifiable*>& list = notify_list[index][type];
  size_t pos = 0;
  // Not reset between calls, so each watcher has to write it, as notifyJustified does at its
  // start.
  bool remove = false;
  while (pos < list.size()) {
    const size_t size = list.size();
    // Long lists are mostly learned sets spread over the heap: fetch the
    // watcher after next while this one is served, both its first cache line
    // and the next (a gate's per-line state, a set's first literals).
    if (pos + 2 < size) {
      const char* ahead = reinterpret_cast<const char*>(list[pos + 2]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    Notifiable* w = list[pos];
    int result = index == 2 ? w->notifyJustified(this, type, &remove)
                            : w->notify(index, type, this, &remove);
    // A watcher may enter itself in another list during the call but must not change the one being
    // walked.
    assert(notify_list[index][type].size() == size);
    if (remove) {
      // The last watcher moves into this place and is served next, since pos stays: removing A
      // from A, B, C leaves C, B. This happens before a clash returns, so the list is intact
      // either way.
      list[pos] = list.back();
      list.pop_back();
    } else {
      pos++;
    }
    if (result != 0) return result;
  }
  return 0;
}

// The node watches one parent per line. When that parent is justified, the watch moves to another
// parent still open on the line; if there is none, the node becomes don't care and the watch stays
// where it is.
int DagNode::notifyJustified(DagNode* /*who*/, short type, bool* remove) {
  *remove = false;
  if (value[type] != 3 || dont_care || justified[type]) return 0;
  for (DagNode* p : parents) {
    if (!p->dont_care && !p->justified[type]) {
      *remove = true;
      p->notify_list[2][type].push_back(this);
      return 0;
    }
  }
  setJustified(true, 5, nullptr);
  return 0;
}

void DagNode::initializeJustifiedWatches() {
  // A node without parents, such as the root, gets no such watch and so is not made don't care
  // through one.
  if (parents.empty()) return;
  parents[0]->addNotify(2, 0, this);
  parents[0]->addNotify(2, 1, this);
}

void DagNode::initializeAllWatches() {
  initializeTrueFalseWatches();
  initializeJustifiedWatches();
}

void DagNode::setDummyChildren(std::vector<std::string>& names) {
  assert(childNames == nullptr);
  childNames = new std::vector<std::string>(names);
}

// Takes ownership of the list and deletes it. A child listed twice gets two parent entries. Former
// children keep this node among their parents unless the caller removes it.
void DagNode::setChildren(std::vector<DagNode*>* list) {
  delete[] children;
  num_children = static_cast<int>(list->size());
  children = new DagNode*[list->size()];
  for (int i = 0; i < num_children; i++) {
    children[i] = (*list)[i];
    children[i]->parents.push_back(this);
  }
  delete list;
}

void DagNode::removeParent(DagNode* p) {
  size_t i = 0;
  while (i < parents.size()) {
    if (parents[i] == p) {
      parents[i] = parents.back();
      // The index stays, because the entry moved here may be the same parent again.
      parents.pop_back();
    } else {
      i++;
    }
  }
}

bool DagNode::containsParent(DagNode* p) const {
  return std::find(parents.begin(), parents.end(), p) != parents.end();
}

namespace {
// Creation order, unlike the order of addresses, does not vary with where the heap places the
// nodes.
bool bySeq(const DagNode* a, const DagNode* b) { return a->seq < b->seq; }

// Block number of a gate from its children as they stand, then the children
// put in the order of node identity.
void numberGate(DagNode* g, bool isRoot) {
  int m = 0;
  for (int i = 0; i < g->num_children; i++) m = std::max(m, g->children[i]->block_num);
  // Rounds the highest child number up to an odd one: children 2 and 4 give 5, and so do 2 and 5.
  // The root gets 1 whatever its children have.
  g->block_num = isRoot ? 1 : (m % 2 == 1 ? m : m + 1);
  g->universal = false;
  if (!std::is_sorted(g->children, g->children + g->num_children, bySeq))
    std::stable_sort(g->children, g->children + g->num_children, bySeq);
}
}  // namespace

void DagNode::setBlockNum(bool isRoot, bool childrenDone) {
  if (block_num != -1) return;
  assert(!isLeaf());
  if (childrenDone) {
    numberGate(this, isRoot);
    return;
  }
  // Post-order over the unnumbered gates below, with an explicit stack: the
  // number of a gate depends only on its children, so the children are all
  // numbered first in child order, as a recursion would.
  struct Frame {
    DagNode* node;
    int next;
  };
  std::vector<Frame> stack;
  stack.push_back({this, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.node->num_children) {
      DagNode* c = f.node->children[f.next++];
      if (c->block_num != -1) continue;
      assert(!c->isLeaf());
      stack.push_back({c, 0});
      continue;
    }
    DagNode* done = f.node;
    stack.pop_back();
    Common::countWork(1 + static_cast<size_t>(done->num_children));
    // A gate may be reached twice before it is finished only through a
    // cycle, which linking rules out.
    if (done->block_num == -1) numberGate(done, done == this && isRoot);
  }
}
