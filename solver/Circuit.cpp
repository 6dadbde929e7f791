#include "Circuit.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Allocator.h"
#include "AndOrGate.h"
#include "Common.h"
#include "LeafNode.h"
#include "LearningDB.h"
#include "NodeFactory.h"
#include "NotGate.h"
#include "PropRecord.h"
#include "Reason.h"
#include "UndoRecord.h"

namespace {
uint32_t visit_generation = 0;
}

NodeMarkSet::NodeMarkSet() : gen(++visit_generation), held(0) {}

bool NodeMarkSet::insert(DagNode* n) {
  if (n->visit_mark == gen) return false;
  n->visit_mark = gen;
  held++;
  return true;
}

void NodeMarkSet::erase(DagNode* n) {
  if (n->visit_mark != gen) return;
  n->visit_mark = 0;
  held--;
}

void NodeMarkSet::clear() {
  gen = ++visit_generation;
  held = 0;
}

Circuit::Circuit()
    : root_node(nullptr),
      up_stack(nullptr),
      undo_stack(nullptr),
      justified_nodes(nullptr),
      justified_types(nullptr),
      verbose(false),
      level_allocator(nullptr),
      current_reason(nullptr),
      com_reason(nullptr),
      last_entered(name_map.end()) {}

Circuit::~Circuit() {
  for (QuantifierBlock* q : quantifiers) delete q;
  delete level_allocator;
  while (!saved_allocators.empty()) {
    delete saved_allocators.top();
    saved_allocators.pop();
  }
  delete com_reason;
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

namespace {
const size_t INLINE_NAME = 15;

uint64_t mixBits(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Where a key's search begins, and the tag of its slot: the high bit set and
// seven bits of the hash (0 marks a free slot).
//
// Names tend to come in runs that differ only in a trailing number ("f17",
// "f16", ...; "n5", "n6", ...), made and looked up in that order. A short
// name's hash therefore takes the number apart from the rest: sixteen
// consecutive numbers after the same text get consecutive slots, so a run
// of names touches a few cache lines instead of one each.
struct Probe {
  uint64_t home;
  uint8_t tag;
};

Probe probeOf(const uint64_t key[2]) {
  if (key[1] >> 63) {  // a long name's hash
    const uint64_t h = mixBits(key[0] ^ mixBits(key[1]));
    return {h, static_cast<uint8_t>(0x80 | (h >> 57))};
  }
  unsigned char bytes[16];
  std::memcpy(bytes, key, 16);
  const size_t len = bytes[15];
  size_t digits = 0;
  uint64_t num = 0, scale = 1;
  while (digits < 9 && digits < len && bytes[len - 1 - digits] >= '0' &&
         bytes[len - 1 - digits] <= '9') {
    num += (bytes[len - 1 - digits] - '0') * scale;
    scale *= 10;
    bytes[len - 1 - digits] = 0;
    digits++;
  }
  uint64_t rest[2];
  std::memcpy(rest, bytes, 16);
  const uint64_t text = mixBits(rest[0] ^ mixBits(rest[1] ^ digits));
  const uint64_t group = mixBits(text ^ (num >> 4));
  const uint64_t tag = mixBits(text + num);
  return {(group << 4) | (num & 15), static_cast<uint8_t>(0x80 | (tag >> 57))};
}
}  // namespace

// A short name is its own key: its bytes, zero-padded, and its length in the
// last byte. A long one is keyed by a hash and its length with the top bit
// set, which no short key has.
void NameIndex::keyOf(const std::string& name, uint64_t key[2]) {
  const size_t n = name.size();
  if (n <= INLINE_NAME) {
    unsigned char bytes[16] = {0};
    std::memcpy(bytes, name.data(), n);
    bytes[15] = static_cast<unsigned char>(n);
    std::memcpy(key, bytes, 16);
    return;
  }
  uint64_t h = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < n; i++) h = (h ^ static_cast<unsigned char>(name[i])) * 0x100000001b3ULL;
  key[0] = h;
  key[1] = static_cast<uint64_t>(n) | (1ULL << 63);
}

// Probing runs over the tags, a byte per slot, so that a search touches a
// slot only where the tag matches.
DagNode* NameIndex::find(const std::string& name) const {
  if (held == 0) return nullptr;
  uint64_t key[2];
  keyOf(name, key);
  const Probe p = probeOf(key);
  const uint8_t tag = p.tag;
  const bool isLong = name.size() > INLINE_NAME;
  const size_t mask = slots.size() - 1;
  for (size_t i = p.home & mask;; i = (i + 1) & mask) {
    if (tags[i] == 0) return nullptr;
    if (tags[i] != tag) continue;
    const Slot& s = slots[i];
    if (s.key[0] != key[0] || s.key[1] != key[1]) continue;
    // A node's name holds every byte of the text it was made from.
    if (!isLong || std::memcmp(s.node->name, name.data(), name.size()) == 0) return s.node;
  }
}

void NameIndex::prefetch(const std::string& name) const {
  if (slots.empty()) return;
  uint64_t key[2];
  keyOf(name, key);
  const size_t i = probeOf(key).home & (slots.size() - 1);
  __builtin_prefetch(&tags[i]);
  __builtin_prefetch(&slots[i]);
}

void NameIndex::place(const Slot& s) {
  const size_t mask = slots.size() - 1;
  const Probe p = probeOf(s.key);
  size_t i = p.home & mask;
  while (tags[i] != 0) i = (i + 1) & mask;
  tags[i] = p.tag;
  slots[i] = s;
}

void NameIndex::grow() {
  std::vector<Slot> old;
  std::vector<uint8_t> old_tags;
  old.swap(slots);
  old_tags.swap(tags);
  const size_t size = old.empty() ? 1024 : 2 * old.size();
  slots.resize(size);
  tags.assign(size, 0);
  for (size_t i = 0; i < old.size(); i++)
    if (old_tags[i] != 0) place(old[i]);
}

void NameIndex::insert(DagNode* n, const std::string& name) {
  // At most three quarters full, so that misses end soon.
  if (4 * (held + 1) > 3 * slots.size()) grow();
  Slot s;
  keyOf(name, s.key);
  s.node = n;
  place(s);
  held++;
}

DagNode* NameIndex::findOrInsert(DagNode* n, const std::string& name) {
  if (4 * (held + 1) > 3 * slots.size()) grow();
  Slot s;
  keyOf(name, s.key);
  s.node = n;
  const Probe p = probeOf(s.key);
  const uint8_t tag = p.tag;
  const bool isLong = name.size() > INLINE_NAME;
  const size_t mask = slots.size() - 1;
  size_t i = p.home & mask;
  for (; tags[i] != 0; i = (i + 1) & mask) {
    if (tags[i] != tag) continue;
    const Slot& t = slots[i];
    if (t.key[0] != s.key[0] || t.key[1] != s.key[1]) continue;
    if (!isLong || std::memcmp(t.node->name, name.data(), name.size()) == 0) return t.node;
  }
  tags[i] = tag;
  slots[i] = s;
  held++;
  return nullptr;
}

void NameIndex::clear() {
  std::vector<Slot>().swap(slots);
  std::vector<uint8_t>().swap(tags);
  held = 0;
}

// name_map is public: should it have been changed behind the index's back,
// the index is made again from it.
void Circuit::syncIndex() {
  if (name_index.size() == name_map.size()) return;
  name_index.clear();
  for (const auto& entry : name_map) name_index.insert(entry.second, entry.first);
  last_entered = name_map.end();
}

DagNode* Circuit::lookup(const std::string& name) {
  syncIndex();
  return name_index.find(name);
}

void Circuit::enterName(const std::string& name, DagNode* node) {
  syncIndex();
  if (name_index.findOrInsert(node, name) != nullptr) return;
  last_entered = name_map.emplace_hint(last_entered, name, node);
}

// The readers tend to make names in order (numbers counting down, ids of
// sibling functions), so the entry made last is offered as the place of the
// new one: a right guess saves the descent through the ordered map.
void Circuit::enterNew(const std::string& name, DagNode* node) {
  last_entered = name_map.emplace_hint(last_entered, name, node);
  name_index.insert(node, name);
}

DagNode* Circuit::makeInput(const std::string& name) {
  std::string n = name;
  LeafNode* leaf = createLeafNode(n, this);
  // Only made for a name that is not held.
  enterNew(name, leaf);
  leaf_nodes.push_back(leaf);
  return leaf;
}

// Building polls the time limit by the names it handles, each counted before
// it changes anything: a time-out leaves the circuit as the names before it
// made it.
void Circuit::addInputs(std::vector<std::string>& names) {
  Common::countWork(1);
  for (const std::string& n : names) {
    Common::countWork(1);
    if (lookup(n) == nullptr) makeInput(n);
  }
}

void Circuit::addQuantifier(std::vector<std::string>& names, int kind) {
  Common::countWork(1);
  if (quantifiers.empty() || quantifiers.back()->type != kind) {
    QuantifierBlock* q = new QuantifierBlock();
    q->type = kind;
    q->num_vars = 0;
    quantifiers.push_back(q);
  }
  QuantifierBlock* q = quantifiers.back();
  const int k = static_cast<int>(quantifiers.size());
  for (const std::string& n : names) {
    Common::countWork(1);
    DagNode* node = lookup(n);
    if (node == nullptr) node = makeInput(n);
    q->vars.push_back(node);
    q->num_vars++;
    node->setQuantifier(kind, k);
  }
}

void Circuit::addGate(std::string name, int kind, std::vector<std::string>& childNames) {
  Common::countWork(1 + childNames.size());
  DagNode* g = createGate(kind, name, this);
  g->setDummyChildren(childNames);
  enterName(name, g);
}

void Circuit::addOutput(std::string name) { outputs.push_back(name); }

void Circuit::addOutputs(std::vector<std::string>& names) {
  outputs.insert(outputs.end(), names.begin(), names.end());
}

// The ISCAS reader takes names back in upper case, so the joining gate must
// not meet any name as read back: "Root" with as many "0"s appended as the
// first free spelling needs, compared with the circuit's names in upper case.
std::string Circuit::joiningGateName() const {
  static const char kBase[] = "ROOT";
  std::vector<bool> taken;  // taken[k]: "ROOT" and k zeros, read back, is held
  for (const auto& entry : name_map) {
    const std::string& n = entry.first;
    if (n.size() < 4) continue;
    size_t i = 0;
    for (; i < 4; i++) {
      char c = n[i];
      if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
      if (c != kBase[i]) break;
    }
    if (i < 4 || n.find_first_not_of('0', 4) != std::string::npos) continue;
    const size_t zeros = n.size() - 4;
    if (taken.size() <= zeros) taken.resize(zeros + 1, false);
    taken[zeros] = true;
  }
  std::string name = "Root";
  for (size_t k = 0; k < taken.size() && taken[k]; k++) name += "0";
  return name;
}

bool Circuit::finalize() {
  if (outputs.empty()) {
    error("the circuit has no output");
    return false;
  }
  if (outputs.size() == 1) {
    root_node = lookup(outputs[0]);
    if (root_node == nullptr) {
      error(("the output " + outputs[0] + " names no node").c_str());
      return false;
    }
  } else {
    std::string name = joiningGateName();
    DagNode* root = createGate(2, name, this);
    root->setDummyChildren(outputs);
    enterName(name, root);
    root_node = root;
  }
  outputs.clear();
  bool plain = true;
  const bool linked = buildDag(plain);
  if (!linked) return false;
  // The walk that linked the graph has seen every reachable node unless it
  // met a gate linked before; where it saw nothing amiss only the quantifier
  // statements remain to be checked.
  if (!(plain ? checkQuantifiedGates() : checkLinked())) return false;
  root_node->setBlockNum(true, false);
  // Nothing looks names up in a finished circuit but level splitting; the
  // index is made again should it be needed.
  name_index.clear();
  level_allocator = nullptr;
  com_reason = nullptr;
  return true;
}

namespace {
// Look-ahead of the prefetches that overlap the memory accesses of the
// lookups and node visits in linking.
const size_t AHEAD = 16;

inline void prefetchNode(const DagNode* n) {
  __builtin_prefetch(&n->childNames);
  __builtin_prefetch(&n->block_num);
  __builtin_prefetch(&n->scratch_mark);
}
}  // namespace

// Links the gates below the root depth-first, children in order, each child
// linked before it is appended. An explicit stack keeps deep circuits off the
// call stack; the child lists under construction share one array, each frame
// owning the segment above its parent's, and so do the child nodes that a
// frame looks up when it starts, all at once so that the probes overlap.
//
// The walk also numbers each gate when its children are done and notes what
// the checks of the linked graph look for. plain stays true when every
// reachable node was seen here and none of them fails a check; a gate linked
// before keeps its part of the graph from being seen, and from then on the
// numbering is left to setBlockNum.
bool Circuit::buildDag(bool& plain) {
  struct Frame {
    DagNode* node;
    size_t next;
    size_t start;
    size_t kids;  // where its looked-up children begin in `found`
  };
  syncIndex();
  std::vector<DagNode*> found;
  auto resolve = [&](DagNode* n) {
    const std::vector<std::string>& names = *n->childNames;
    // Counted before anything of n changes: a time-out leaves every gate
    // either linked or with its child names.
    Common::countWork(1 + names.size());
    const size_t base = found.size();
    found.resize(base + names.size());
    const size_t ahead = std::min(names.size(), AHEAD);
    for (size_t i = 0; i < ahead; i++) name_index.prefetch(names[i]);
    for (size_t i = 0; i < names.size(); i++) {
      if (i + AHEAD < names.size()) name_index.prefetch(names[i + AHEAD]);
      found[base + i] = name_index.find(names[i]);
    }
    for (size_t i = 0; i < ahead; i++)
      if (found[base + i] != nullptr) prefetchNode(found[base + i]);
    return base;
  };

  const uint32_t in_progress = newScratchStamp();
  const uint32_t linked_here = newScratchStamp();
  bool numbering = true;
  std::vector<Frame> stack;
  std::vector<DagNode*> lists;
  auto seen = [&](DagNode* n) {
    if (n->isLeaf()) {
      if (n->block_num == -1) plain = false;
    } else if (n->scratch_mark != linked_here) {
      plain = false;
      numbering = false;
    }
  };
  if (root_node->childNames == nullptr) {
    seen(root_node);
    return true;
  }
  root_node->scratch_mark = in_progress;
  stack.push_back({root_node, 0, 0, resolve(root_node)});
  while (!stack.empty()) {
    Frame& f = stack.back();
    std::vector<std::string>& names = *f.node->childNames;
    if (f.next < names.size()) {
      if (f.next + AHEAD < names.size() && found[f.kids + f.next + AHEAD] != nullptr)
        prefetchNode(found[f.kids + f.next + AHEAD]);
      DagNode* child = found[f.kids + f.next];
      if (child == nullptr) {
        std::cerr << "Can't find the child " << names[f.next] << "\n";
        std::cerr.flush();
        return false;
      }
      if (child->childNames != nullptr) {
        if (child->scratch_mark == in_progress) {
          error(("the gate " + std::string(child->name) +
                 " is defined through itself (a cycle of gate definitions)")
                    .c_str());
          return false;
        }
        // Linked first; appended to this list when its frame is done.
        child->scratch_mark = in_progress;
        const size_t start = lists.size();
        const size_t kids = resolve(child);  // may move `found` and `stack`
        stack.push_back({child, 0, start, kids});
        continue;
      }
      seen(child);
      lists.push_back(child);
      f.next++;
      continue;
    }
    DagNode* done = f.node;
    std::vector<DagNode*>* list =
        new std::vector<DagNode*>(lists.begin() + f.start, lists.end());
    lists.resize(f.start);
    found.resize(f.kids);
    stack.pop_back();
    done->setChildren(list);
    delete done->childNames;
    done->childNames = nullptr;
    done->scratch_mark = linked_here;
    if (((done->node_type == 2 || done->node_type == 3) && done->num_children == 0) ||
        (done->node_type == 4 && done->num_children != 1))
      plain = false;
    if (numbering) done->setBlockNum(done == root_node, true);
    if (!stack.empty()) {
      lists.push_back(done);
      stack.back().next++;
    }
  }
  return true;
}

// The input errors of the linked graph, found before numbering reaches them.
bool Circuit::checkLinked() {
  const uint32_t seen = newScratchStamp();
  std::vector<DagNode*> stack;
  stack.push_back(root_node);
  root_node->scratch_mark = seen;
  while (!stack.empty()) {
    DagNode* n = stack.back();
    stack.pop_back();
    Common::countWork(1 + static_cast<size_t>(n->num_children));
    const std::string name(n->name);
    if (n->isLeaf()) {
      if (n->block_num == -1) {
        error(("the input " + name + " is in no quantifier block").c_str());
        return false;
      }
      continue;
    }
    if ((n->node_type == 2 || n->node_type == 3) && n->num_children == 0) {
      error(("the gate " + name + " has no children").c_str());
      return false;
    }
    if (n->node_type == 4 && n->num_children != 1) {
      error(("the NOT gate " + name + " has " + toSt(n->num_children) +
             " children instead of one")
                .c_str());
      return false;
    }
    for (int i = n->num_children - 1; i >= 0; i--) {
      DagNode* c = n->children[i];
      if (c->scratch_mark != seen) {
        c->scratch_mark = seen;
        stack.push_back(c);
      }
    }
  }
  return checkQuantifiedGates();
}

bool Circuit::checkQuantifiedGates() {
  for (QuantifierBlock* q : quantifiers) {
    Common::countWork(1 + q->vars.size());
    for (DagNode* v : q->vars) {
      if (!v->isLeaf()) {
        error(("a quantifier statement names the gate " + std::string(v->name)).c_str());
        return false;
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Preprocessing
//
// Every pass is a depth-first traversal from the root over the children in
// their current order, handling each node once through `visited`. They run
// on explicit stacks that keep the order of the recursive formulation, so
// circuits of any depth stay off the call stack.
// ---------------------------------------------------------------------------

bool Circuit::preprocess() {
  hash_buckets.clear();
  visited.clear();
  if (Common::preprocess) {
    bool changed;
    do {
      visited.clear();
      mergeCommonSubformulas(root_node);
      hash_buckets.clear();
      visited.clear();
      removeDupes(root_node);
      visited.clear();
      changed = simplify(root_node);
    } while (changed);
    // The buckets' own table goes too, before the watches take their room.
    decltype(hash_buckets)().swap(hash_buckets);
    countParents(root_node, true);
    visited.clear();
    removeDupes(root_node);
    if (Common::larify) {
      visited.clear();
      larify(root_node);
    }
  } else {
    removeDupes(root_node);
  }
  // The last duplicate removal may bypass gates that level splitting then no
  // longer reaches while their children still list them; splitting drops
  // such parents instead of tripping the check.
  countParents(root_node, Common::preprocess && Common::larify);
  visited.clear();
  initializeAndVerify(root_node);
  if (!silent) {
    std::cout << "num vars = " << name_map.size() << "\n"
              << "reduced to " << visited.size() << "\n";
    std::cout.flush();
  }
  for (auto it = name_map.begin(); it != name_map.end();) {
    if (visited.contains(it->second)) {
      ++it;
      continue;
    }
    if (it->second->isLeaf()) it->second->forceJustified();
    it = name_map.erase(it);
  }
  last_entered = name_map.end();
  name_index.clear();
  return true;
}

namespace {
inline uint64_t mixSeq(uint32_t seq) {
  uint64_t x = seq + 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Equal nodes (same kind, same children in any order) get equal keys; the
// key is finer than a remainder modulo a small prime, so buckets stay short,
// and within a bucket nodes are compared in the order they were entered.
uint64_t hashKey(DagNode* n) {
  uint64_t key = static_cast<uint64_t>(n->node_type) * 0xff51afd7ed558ccdULL;
  for (int i = 0; i < n->num_children; i++) key += mixSeq(n->children[i]->seq);
  return key;
}

struct WalkFrame {
  DagNode* node;
  int next;
};

bool bySeq(const DagNode* a, const DagNode* b) { return a->seq < b->seq; }

// The passes poll the time limit by the work done (a node handled, a child
// moved), as the readers and the building do.
inline void prepTick(size_t units) { Common::countWork(units); }

// Visits the nodes below start depth-first, children in their current order,
// as the recursive walk would, without using the call stack: enter(n) handles
// n when it is reached and says whether to go on into its children.
template <class Enter>
void preorderWalk(DagNode* start, Enter enter) {
  std::vector<WalkFrame> stack;
  if (enter(start)) stack.push_back({start, 0});
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    if (f.next < f.node->num_children) {
      DagNode* c = f.node->children[f.next++];
      if (enter(c)) stack.push_back({c, 0});
      continue;
    }
    stack.pop_back();
  }
}

// The same walk in post-order: descend(c) says whether to go into c (it is
// asked for start too), and leave(n) handles n once its children are done.
template <class Descend, class Leave>
void postorderWalk(DagNode* start, Descend descend, Leave leave) {
  std::vector<WalkFrame> stack;
  if (!descend(start)) return;
  stack.push_back({start, 0});
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    DagNode* n = f.node;
    if (f.next < n->num_children) {
      DagNode* c = n->children[f.next++];
      if (descend(c)) stack.push_back({c, 0});
      continue;
    }
    stack.pop_back();
    leave(n);
  }
}

bool strictlyAscending(DagNode* const* begin, DagNode* const* end) {
  // A node without children may have no array at all: no arithmetic on null.
  if (end - begin < 2) return true;
  for (DagNode* const* p = begin; p + 1 < end; p++)
    if (p[0]->seq >= p[1]->seq) return false;
  return true;
}

// The passes take parents off lists with removeParent semantics: every
// occurrence goes, each hole filled with the list's last entry. A scan of the
// whole list per removal is quadratic under a node with many parents (an
// input under many gates, a gate that merging gives many parents), so long
// lists are edited through an index instead, and end entry for entry as the
// scans would leave them.

constexpr uint32_t kNoEntry = UINT32_MAX;
constexpr size_t kShortList = 16;

// Edits one parent list at a time. Every entry is a record, chained with the
// other entries of its parent through head_ and next_; rec_pos_ and pos_rec_
// follow the records as the removals move them.
class ParentListEditor {
 public:
  void begin(std::vector<DagNode*>* list) {
    list_ = list;
    if (head_.size() < allNodes().size()) head_.resize(allNodes().size(), kNoEntry);
    for (size_t i = 0; i < list->size(); i++) enter((*list)[i], static_cast<uint32_t>(i));
  }

  void append(DagNode* p) {
    enter(p, static_cast<uint32_t>(list_->size()));
    list_->push_back(p);
  }

  // Every occurrence of p goes; returns the entries it took.
  size_t removeAll(DagNode* p) {
    positions_.clear();
    for (uint32_t r = head_[p->seq]; r != kNoEntry; r = next_[r]) {
      if (rec_pos_[r] == kNoEntry) continue;
      positions_.push_back(rec_pos_[r]);
      rec_pos_[r] = kNoEntry;
    }
    head_[p->seq] = kNoEntry;  // p has no live record left
    // The scan meets the occurrences lowest first.
    std::sort(positions_.begin(), positions_.end());
    const size_t taken = positions_.size();
    std::vector<DagNode*>& list = *list_;
    size_t done = 0;
    while (done < positions_.size()) {
      const uint32_t last = static_cast<uint32_t>(list.size() - 1);
      if (list[last] == p) {
        // The scan would move p onto itself and look again: the last
        // occurrence simply goes.
        assert(positions_.back() == last);
        list.pop_back();
        positions_.pop_back();
        continue;
      }
      const uint32_t hole = positions_[done++];
      list[hole] = list[last];
      list.pop_back();
      pos_rec_[hole] = pos_rec_[last];
      rec_pos_[pos_rec_[hole]] = hole;
    }
    return taken;
  }

  void end() {
    for (DagNode* p : touched_) head_[p->seq] = kNoEntry;
    touched_.clear();
    next_.clear();
    rec_pos_.clear();
    pos_rec_.clear();
    list_ = nullptr;
  }

 private:
  void enter(DagNode* p, uint32_t pos) {
    const uint32_t r = static_cast<uint32_t>(next_.size());
    if (head_[p->seq] == kNoEntry) touched_.push_back(p);
    next_.push_back(head_[p->seq]);
    head_[p->seq] = r;
    rec_pos_.push_back(pos);
    if (pos_rec_.size() <= pos) pos_rec_.resize(pos + 1, kNoEntry);
    pos_rec_[pos] = r;
  }

  std::vector<DagNode*>* list_ = nullptr;
  std::vector<uint32_t> head_;  // per node, by seq; kNoEntry outside an edit
  std::vector<uint32_t> next_, rec_pos_, pos_rec_, positions_;
  std::vector<DagNode*> touched_;
};

// Within a pass, a long list's removals and additions wait in a log and are
// replayed in order through the editor once the log reaches half the list's
// length, so a replay costs about as much as the steps it replays; a list is
// replayed before anything reads it, and every log at the end of the pass.
class ParentRelinker {
 public:
  explicit ParentRelinker(size_t num_nodes) : slot_(num_nodes, kNoEntry) {}

  // k->removeParent(n), at once or by logging it; returns the work done.
  size_t unlink(DagNode* k, DagNode* n) {
    std::vector<Step>* log = logOf(k);
    if (log == nullptr) {
      if (k->parents.size() <= kShortList || k->seq >= slot_.size()) {
        const size_t scanned = k->parents.size();
        k->removeParent(n);
        return scanned;
      }
      log = startLog(k);
    }
    log->push_back({n, false});
    return 1 + replayIfLong(k);
  }

  // k->addParent(p).
  size_t add(DagNode* k, DagNode* p) {
    std::vector<Step>* log = logOf(k);
    if (log == nullptr) {
      k->parents.push_back(p);
      return 1;
    }
    log->push_back({p, true});
    return 1 + replayIfLong(k);
  }

  // After target->setChildren: the entries it appended to lists that have a
  // log move to the log, behind the steps already there (all of them first,
  // for a child listed twice).
  size_t linked(DagNode* target) {
    size_t work = 0;
    for (int i = 0; i < target->num_children; i++) {
      DagNode* k = target->children[i];
      std::vector<Step>* log = logOf(k);
      if (log == nullptr) continue;
      assert(k->parents.back() == target);
      k->parents.pop_back();
      log->push_back({target, true});
      work++;
    }
    for (int i = 0; i < target->num_children; i++) work += replayIfLong(target->children[i]);
    return work;
  }

  // Brings k's list up to date before it is read.
  size_t settle(DagNode* k) { return logOf(k) == nullptr ? 0 : replay(k); }

  // Replays every log.
  size_t finish() {
    size_t work = 0;
    for (size_t seq = 0; seq < slot_.size(); seq++)
      if (slot_[seq] != kNoEntry) work += replay(allNodes()[seq]);
    return work;
  }

 private:
  struct Step {
    DagNode* parent;
    bool add;  // appended, else every occurrence removed
  };

  std::vector<Step>* logOf(DagNode* k) {
    if (k->seq >= slot_.size() || slot_[k->seq] == kNoEntry) return nullptr;
    return &logs_[slot_[k->seq]];
  }

  std::vector<Step>* startLog(DagNode* k) {
    uint32_t slot;
    if (free_.empty()) {
      slot = static_cast<uint32_t>(logs_.size());
      logs_.emplace_back();
    } else {
      slot = free_.back();
      free_.pop_back();
    }
    slot_[k->seq] = slot;
    return &logs_[slot];
  }

  size_t replayIfLong(DagNode* k) {
    std::vector<Step>* log = logOf(k);
    if (log == nullptr || 2 * log->size() < k->parents.size()) return 0;
    return replay(k);
  }

  size_t replay(DagNode* k) {
    std::vector<Step>& log = logs_[slot_[k->seq]];
    size_t work = k->parents.size() + log.size();
    editor_.begin(&k->parents);
    for (const Step& step : log) {
      if (step.add)
        editor_.append(step.parent);
      else
        work += editor_.removeAll(step.parent);
    }
    editor_.end();
    std::vector<Step>().swap(log);
    free_.push_back(slot_[k->seq]);
    slot_[k->seq] = kNoEntry;
    return work;
  }

  std::vector<uint32_t> slot_;  // per node, by seq: its log, or kNoEntry
  std::vector<std::vector<Step>> logs_;
  std::vector<uint32_t> free_;
  ParentListEditor editor_;
};

// Replaces a child of a gate in every place the gate lists it, as a scan of
// its children would; a gate with many children is given an index of the
// places, built the first time it is asked, so that merging or bypassing
// many of its children costs no scan each. Whoever gives such a gate a new
// child array must forget its index.
class ChildReplacer {
 public:
  // Every occurrence of from among p's children becomes to; whether there was
  // one.
  bool replace(DagNode* p, DagNode* from, DagNode* to, size_t& work) {
    if (static_cast<size_t>(p->num_children) <= kShortList) {
      work += static_cast<size_t>(p->num_children);
      bool held = false;
      for (int j = 0; j < p->num_children; j++) {
        if (p->children[j] == from) {
          p->children[j] = to;
          held = true;
        }
      }
      return held;
    }
    auto found = index_.find(p);
    if (found == index_.end()) {
      found = index_.emplace(p, Places()).first;
      Places& places = found->second;
      places.reserve(static_cast<size_t>(p->num_children));
      for (int j = 0; j < p->num_children; j++) places[p->children[j]].push_back(j);
      work += static_cast<size_t>(p->num_children);
    }
    Places& places = found->second;
    auto at = places.find(from);
    if (at == places.end()) return false;
    std::vector<int> moved;
    moved.swap(at->second);
    places.erase(at);
    work += moved.size();
    for (int j : moved) {
      assert(p->children[j] == from);
      p->children[j] = to;
    }
    std::vector<int>& into = places[to];
    into.insert(into.end(), moved.begin(), moved.end());
    return true;
  }

  void forget(DagNode* p) { index_.erase(p); }

 private:
  using Places = std::unordered_map<DagNode*, std::vector<int>>;
  std::unordered_map<DagNode*, Places> index_;
};

// The relinking of the pass that is running, if any: mergeNodes, which the
// passes call, edits the lists through it.
struct PassLinks {
  explicit PassLinks(size_t num_nodes) : parents(num_nodes) {}
  ParentRelinker parents;
  ChildReplacer children;
};
PassLinks* pass_links = nullptr;

// Installs a pass's links for its duration. finish() replays the logs at the
// pass's end; a time-out thrown from within just leaves the lists as they
// are, since nothing reads them after it.
class PassScope {
 public:
  PassScope() : links_(allNodes().size()) {
    assert(pass_links == nullptr);
    pass_links = &links_;
  }
  ~PassScope() { pass_links = nullptr; }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;
  PassLinks& links() { return links_; }
  void finish() { prepTick(links_.parents.finish()); }

 private:
  PassLinks links_;
};

bool listsAChildTwice(DagNode* n) {
  const uint32_t seen = newScratchStamp();
  for (int i = 0; i < n->num_children; i++) {
    DagNode* c = n->children[i];
    if (c->scratch_mark == seen) return true;
    c->scratch_mark = seen;
  }
  return false;
}
}  // namespace

bool compareNodes(DagNode* a, DagNode* b) {
  if (a->node_type != b->node_type || a->num_children != b->num_children) return false;
  // A gate whose repeated children flattening left out still counts as
  // listing a child twice.
  if (a->dupes_dropped || b->dupes_dropped) return false;
  const uint32_t in_a = newScratchStamp();
  for (int i = 0; i < a->num_children; i++) {
    DagNode* c = a->children[i];
    if (c->scratch_mark == in_a) return false;
    c->scratch_mark = in_a;
  }
  const uint32_t matched = newScratchStamp();
  for (int i = 0; i < b->num_children; i++) {
    DagNode* c = b->children[i];
    if (c->scratch_mark != in_a) return false;  // not in a, or listed twice in b
    c->scratch_mark = matched;
  }
  return true;
}

void Circuit::mergeNodes(DagNode* keep, DagNode* drop) {
  if (keep == drop) return;
  // Only the passes merge, each inside its PassScope.
  assert(pass_links != nullptr && "mergeNodes outside a pass");
  ParentRelinker& lists = pass_links->parents;
  size_t work = lists.settle(drop);
  for (size_t i = 0; i < drop->parents.size(); i++) {
    DagNode* p = drop->parents[i];
    pass_links->children.replace(p, drop, keep, work);
    work += lists.add(keep, p);
  }
  if (drop == root_node) root_node = keep;
  for (int i = 0; i < drop->num_children; i++) work += lists.unlink(drop->children[i], drop);
  prepTick(work);
}

void Circuit::mergeCommonSubformulas(DagNode* start) {
  std::vector<WalkFrame> stack;
  hash_buckets.reserve(allNodes().size());
  if (!visited.insert(start)) return;
  PassScope scope;
  stack.push_back({start, 0});
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    DagNode* n = f.node;
    if (n->isLeaf()) {
      stack.pop_back();
      continue;
    }
    if (f.next < n->num_children) {
      DagNode* c = n->children[f.next++];
      if (visited.insert(c)) {
        prepTick(1);
        stack.push_back({c, 0});
      }
      continue;
    }
    stack.pop_back();
    // A gate that lists a child twice equals no node, so it is neither
    // looked up nor entered: many such gates over the same children would
    // otherwise all be compared with each other.
    if (n->dupes_dropped || listsAChildTwice(n)) continue;
    auto entry = hash_buckets.emplace(hashKey(n), HashBucket{n, {}});
    if (entry.second) continue;  // a new bucket
    HashBucket& bucket = entry.first->second;
    DagNode* equal = compareNodes(n, bucket.first) ? bucket.first : nullptr;
    for (size_t i = 0; equal == nullptr && i < bucket.more.size(); i++)
      if (compareNodes(n, bucket.more[i])) equal = bucket.more[i];
    if (equal != nullptr)
      mergeNodes(equal, n);
    else
      bucket.more.push_back(n);
  }
  scope.finish();
}

void Circuit::removeDupes(DagNode* start) {
  // A gate may have many single-child gates among its children.
  ChildReplacer bypass;
  preorderWalk(start, [&](DagNode* n) {
    if (!visited.insert(n)) return false;
    prepTick(1);
    n->dupes_dropped = false;
    if (n->num_children > 0) {
      if (strictlyAscending(n->children, n->children + n->num_children)) {
        // Already the new list: relinking only lists the node once more in
        // each child's parents.
        for (int i = 0; i < n->num_children; i++) n->children[i]->parents.push_back(n);
      } else {
        std::vector<DagNode*>* kids =
            new std::vector<DagNode*>(n->children, n->children + n->num_children);
        std::sort(kids->begin(), kids->end(), bySeq);
        kids->erase(std::unique(kids->begin(), kids->end()), kids->end());
        n->setChildren(kids);
        bypass.forget(n);
      }
    }
    if (!strictlyAscending(n->parents.data(), n->parents.data() + n->parents.size())) {
      std::sort(n->parents.begin(), n->parents.end(), bySeq);
      n->parents.erase(std::unique(n->parents.begin(), n->parents.end()), n->parents.end());
    }
    if (n->num_children == 1 && (n->node_type == 2 || n->node_type == 3)) {
      DagNode* c = n->children[0];
      if (n == root_node) {
        root_node = c;
      } else {
        size_t work = 0;
        for (DagNode* p : n->parents) {
          const bool held = bypass.replace(p, n, c, work);
          // A gate in which an earlier pass already bypassed this node stays
          // listed among its parents but no longer holds it (the node can be
          // reached again through a parent that flattening had unlisted).
          // A single-child gate that this walk has bypassed already is left
          // out: handing it on would pass every bypassed gate of a chain down
          // the chain, quadratic in time and memory.
          if (held && !(visited.contains(p) && p->num_children == 1 &&
                        (p->node_type == 2 || p->node_type == 3)))
            c->parents.push_back(p);
        }
        prepTick(work);
      }
    }
    return true;
  });
}

// Flattening and double negation. A flattened gate whose only parent is the
// gate flattening it leaves its new child list on the shared array instead of
// linking it: the parent takes the list over as it stands, so a long chain of
// gates of one kind is flattened in time linear in its size. Such a gate is
// unreachable afterwards, like every flattened gate with no other parent.
//
// A list is linked without its repeated children (first occurrences kept, in
// order). Written out in full, a shared gate flattened into several parents
// of its kind hands its children, repetitions and all, to each of them, and
// the lists double at every level of such sharing. Duplicate removal, which
// the loop of preprocess runs before anything reads the lists again but
// hashing, makes the same lists of both; a gate whose full list would hold a
// child twice is marked dupes_dropped, so that hashing refuses it as it would
// refuse the full list.
bool Circuit::simplify(DagNode* start) {
  struct Frame {
    DagNode* node;
    int next;
    size_t start;
    DagNode* child;
    bool changed;
    bool marked;
    bool repeats;  // the full list holds some child twice
  };
  std::vector<Frame> stack;
  std::vector<DagNode*> lists;
  bool result = false;
  PassScope scope;
  ParentRelinker& relinker = scope.links().parents;

  // Handles child c of the frame on top after its own simplify returned;
  // `deferred`: c's list lies on top of the frame's segment already, and
  // `child_repeats` says whether that list repeats a child.
  auto handleChild = [&](Frame& f, DagNode* c, bool child_changed, bool deferred,
                         bool child_repeats) {
    DagNode* n = f.node;
    if (child_changed) f.changed = true;
    if (c->node_type == 4 && n->node_type == 4) {
      mergeNodes(c->children[0], n);
      f.changed = true;
    } else if (c->node_type == n->node_type) {
      size_t work = static_cast<size_t>(c->num_children);
      if (deferred) {
        // Only c's own children still list c.
        for (int i = 0; i < c->num_children; i++) work += relinker.unlink(c->children[i], c);
        if (child_repeats) f.repeats = true;
      } else {
        for (int i = 0; i < c->num_children; i++) {
          DagNode* x = c->children[i];
          lists.push_back(x);
          work += relinker.unlink(x, c);
        }
        if (c->dupes_dropped) f.repeats = true;
      }
      work += relinker.unlink(c, n);
      prepTick(work);
      f.changed = true;
      f.marked = true;
    } else {
      lists.push_back(c);
    }
    f.next++;
  };

  if (!visited.insert(start) || start->num_children == 0) return false;
  stack.push_back({start, 0, 0, nullptr, false, false, false});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.node->num_children) {
      DagNode* c = f.node->children[f.next];
      f.child = c;
      if (!visited.insert(c) || c->num_children == 0) {
        handleChild(f, c, false, false, false);
        continue;
      }
      prepTick(1);
      stack.push_back({c, 0, lists.size(), nullptr, false, false, false});
      continue;
    }
    DagNode* n = f.node;
    const bool changed = f.changed;
    bool repeats = f.repeats;
    bool deferred = false;
    if (f.marked) {
      Frame* parent = stack.size() >= 2 ? &stack[stack.size() - 2] : nullptr;
      prepTick(relinker.settle(n));
      deferred = parent != nullptr && parent->node->node_type == n->node_type &&
                 n != root_node && n->parents.size() == 1 && n->parents[0] == parent->node;
      if (!deferred) {
        const uint32_t listed = newScratchStamp();
        size_t kept = f.start;
        for (size_t i = f.start; i < lists.size(); i++) {
          DagNode* x = lists[i];
          if (x->scratch_mark == listed) {
            repeats = true;
            continue;
          }
          x->scratch_mark = listed;
          lists[kept++] = x;
        }
        prepTick(lists.size() - f.start);
        n->setChildren(new std::vector<DagNode*>(lists.begin() + f.start, lists.begin() + kept));
        prepTick(relinker.linked(n));
        scope.links().children.forget(n);
        n->dupes_dropped = repeats;
        lists.resize(f.start);
      }
    } else {
      lists.resize(f.start);
    }
    stack.pop_back();
    if (stack.empty()) {
      result = changed;
    } else {
      Frame& p = stack.back();
      handleChild(p, p.child, changed, deferred, repeats);
    }
  }
  scope.finish();
  return result;
}

bool Circuit::countParents(DagNode* start, bool remove) {
  auto held = [&](DagNode* c) { return visited.contains(c); };
  ParentListEditor editor;
  postorderWalk(start, held, [&](DagNode* n) {
    // Handling the node again after dropping a parent finds its children
    // done already, so only the parents are looked at again. The entries
    // before the first parent not reached stay where they are, so the next
    // such parent is looked for from there on.
    size_t work = 1 + n->parents.size();
    size_t from = 0;
    bool editing = false;
    while (true) {
      while (from < n->parents.size() && visited.contains(n->parents[from])) from++;
      if (from == n->parents.size()) break;
      assert(remove);
      if (!editing && n->parents.size() > kShortList) {
        editor.begin(&n->parents);
        editing = true;
      }
      if (editing) {
        work += editor.removeAll(n->parents[from]);
      } else {
        work += n->parents.size();
        n->removeParent(n->parents[from]);
      }
    }
    if (editing) editor.end();
    prepTick(work);
    visited.erase(n);
  });
  return true;
}

void Circuit::larify(DagNode* start) {
  const int num_levels = static_cast<int>(quantifiers.size()) + 1;
  // Every gate handled leaves its children's lists and is listed there once
  // more (or its level gate is): nothing reads the lists meanwhile.
  PassScope scope;
  ParentRelinker& relinker = scope.links().parents;
  auto first_time = [&](DagNode* c) { return visited.insert(c); };
  postorderWalk(start, first_time, [&](DagNode* n) {
    size_t work = 1 + static_cast<size_t>(n->num_children);
    if (n->num_children == 0) {
      prepTick(work);
      return;
    }
    // Children by level, keeping their order within a level.
    std::vector<std::pair<int, DagNode*>> by_level;
    by_level.reserve(n->num_children);
    for (int i = 0; i < n->num_children; i++) {
      int level = n->children[i]->block_num / 2;
      assert(level >= 0 && level < num_levels);
      by_level.push_back({level, n->children[i]});
    }
    std::stable_sort(by_level.begin(), by_level.end(),
                     [](const std::pair<int, DagNode*>& a, const std::pair<int, DagNode*>& b) {
                       return a.first < b.first;
                     });
    DagNode* chain = nullptr;
    size_t i = 0;
    while (i < by_level.size()) {
      const int level = by_level[i].first;
      size_t j = i;
      while (j < by_level.size() && by_level[j].first == level) j++;
      if (j - i == 1 && chain == nullptr) {
        chain = by_level[i].second;
        i = j;
        continue;
      }
      DagNode* target = n;
      if (j < by_level.size()) {
        std::string name = std::string(n->name) + "[lvl " + toSt(level) + "]";
        target = createGate(n->node_type, name, this);
        enterName(name, target);
        visited.insert(target);
        work += name.size();
      }
      std::vector<DagNode*>* kids = new std::vector<DagNode*>();
      for (size_t k = i; k < j; k++) kids->push_back(by_level[k].second);
      if (chain != nullptr) kids->push_back(chain);
      for (DagNode* k : *kids) work += relinker.unlink(k, n);
      target->setChildren(kids);
      work += relinker.linked(target);
      target->setBlockNum(target == root_node, true);
      if (target != n) assert(target->block_num == 2 * level + 1);
      chain = target;
      i = j;
    }
    prepTick(work);
  });
  scope.finish();
}

bool Circuit::initializeAndVerify(DagNode* start) {
  // Parent lists can be long (an input under many gates): those are looked
  // up through a set built once instead of a scan per gate.
  std::unordered_map<DagNode*, std::vector<DagNode*>> sorted_parents;
  auto listsParent = [&](DagNode* c, DagNode* p) {
    if (c->parents.size() <= 16) return c->containsParent(p);
    auto it = sorted_parents.find(c);
    if (it == sorted_parents.end()) {
      prepTick(c->parents.size());
      it = sorted_parents.emplace(c, c->parents).first;
      std::sort(it->second.begin(), it->second.end());
    }
    return std::binary_search(it->second.begin(), it->second.end(), p);
  };
  std::vector<WalkFrame> stack;
  if (!visited.insert(start)) return true;
  start->initializeAllWatches();
  stack.push_back({start, 0});
  while (!stack.empty()) {
    WalkFrame& f = stack.back();
    DagNode* n = f.node;
    if (f.next < n->num_children) {
      DagNode* c = n->children[f.next++];
      // A gate's watches take a step per child, as does the check of each.
      prepTick(1);
      assert(listsParent(c, n));
      if (visited.insert(c)) {
        c->initializeAllWatches();
        stack.push_back({c, 0});
      }
      continue;
    }
    stack.pop_back();
  }
  return true;
}

// ---------------------------------------------------------------------------
// ISCAS writer
// ---------------------------------------------------------------------------

void Circuit::printIscas(std::ostream& out) {
  for (QuantifierBlock* q : quantifiers) {
    out << (q->type == 16 ? "EXISTS( " : "FORALL( ");
    for (int i = 0; i < q->num_vars; i++) {
      if (i > 0) out << ", ";
      out << q->vars[i]->name;
    }
    out << " )\n";
  }
  out << "INPUT( ";
  bool first = true;
  for (const auto& entry : name_map) {
    if (!entry.second->isLeaf()) continue;
    if (!first) out << ", ";
    out << entry.first;
    first = false;
  }
  out << " )\n";
  out << "OUTPUT( " << root_node->name << " )\n";
  visited.clear();
  printIscasCircuit(root_node, out);
}

void Circuit::printIscasCircuit(DagNode* start, std::ostream& out) {
  preorderWalk(start, [&](DagNode* n) {
    if (n->isLeaf() || !visited.insert(n)) return false;
    out << n->name << " = ";
    switch (n->node_type) {
      case 3: out << "OR( "; break;
      case 4: out << "NOT( "; break;
      case 2: out << "AND( "; break;
      default: assert(false && "a gate of an unknown kind");
    }
    for (int i = 0; i < n->num_children; i++) {
      if (i > 0) out << ", ";
      out << n->children[i]->name;
    }
    out << " )\n";
    return true;
  });
}

// ---------------------------------------------------------------------------
// Search state
// ---------------------------------------------------------------------------

void Circuit::newDecisionLevel() {
  // The new allocator comes first: a refused request must not leave the
  // current one both saved and current, which the destructor would free twice.
  std::unique_ptr<Allocator> fresh(new Allocator());
  saved_allocators.push(level_allocator);
  level_allocator = fresh.release();
}

void Circuit::undoDecisionLevel() {
  delete level_allocator;
  level_allocator = saved_allocators.top();
  saved_allocators.pop();
}

void Circuit::beginNewReason(Notifiable* source, DagNode* node) {
  current_reason = new (level_allocator) Reason(source, node);
}

void Circuit::beginNewReason(int type, DagNode* node) {
  current_reason = new (level_allocator) Reason(node, type);
}

void Circuit::decayVSIDS(int type) {
  for (LeafNode* leaf : leaf_nodes) leaf->vsids[type] /= 2;
}

void Circuit::resetLearnedSet(int type, Notifiable* source, DagNode* node) {
  Reason r(source, node);
  resetLearnedSet(type, &r);
}

void Circuit::resetLearnedSet(int type, DagNode* node) {
  Reason r(node, type);
  resetLearnedSet(type, &r);
}

void Circuit::resetLearnedSet(int type, Reason* reason) {
  if (com_reason == nullptr) com_reason = new ComReason();
  com_reason->clear(type, reason);
}

bool Circuit::clashAnalysable(int type, Reason* reason) {
  if (com_reason == nullptr) com_reason = new ComReason();
  return com_reason->analysable(type, reason);
}
