/*
 * Derives learned sets from reasons and lets them take part in propagation. ComReason spells a
 * reason out into an OrderedNodeList, which files each literal by decision level and by block, and
 * resolves or reduces literals until one non-reducible literal stands alone at the top level.
 * LearningDB::addSet copies what is left into a LearnedSet, which watches up to two literals and,
 * when notified, moves a watch, forces a literal or reports that it fired. An analysis starts with
 * clear, then runs getImplicant or getEmpty; exportPointers reads the result.
 */
#include "LearningDB.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <new>

#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "Literal.h"
#include "Reason.h"

namespace {

// Per-line facts of a node, in one place.
inline int valueOn(DagNode* n, int t) { return n->getValue(t); }
inline int levelOn(DagNode* n, int t) { return n->getDLevel(t); }
inline int posOn(DagNode* n, int t) { return n->undo_pos[t]; }
inline Reason* reasonOn(DagNode* n, int t) { return n->reason[t]; }

// Value 3 means unassigned, so a literal that neither holds nor is free is set against.
inline bool litHolds(Literal* l, int t) { return valueOn(l->variable, t) == l->value; }
inline bool litFree(Literal* l, int t) { return valueOn(l->variable, t) == 3; }
inline bool litReducible(Literal* l, int t) { return l->variable->isUniversal(t); }

// The node's address is even, which leaves its lowest bit free to carry the literal's value.
inline PackedLit packLit(const Literal* l) {
  uintptr_t n = reinterpret_cast<uintptr_t>(l->variable);
  assert((n & 1) == 0 && (l->value == 0 || l->value == 1));
  return n | static_cast<uintptr_t>(l->value);
}

void proofLit(Literal* l) {
  if (l->value == 0) Common::proof_file << "-";
  Common::proof_file << l->variable->name;
}

// Takes the next id; ids are consumed only while the proof is written.
void proofId() {
  Common::proof_file << " | " << LearnedSet::freeId;
  LearnedSet::freeId++;
}

const char* const kUnsetPrefix =
    "                            ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";  // 28 blanks, 31 '~'
const char* const kDumpRule = "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~";     // 29 '~'

}  // namespace

// ---------------------------------------------------------------------------
// OrderedNodeList
// ---------------------------------------------------------------------------

namespace {
// The last stamp given to any list; shared, so that no two lists and no two
// analyses ever use the same one.
uint32_t last_stamp = 0;
}  // namespace

OrderedNodeList::OrderedNodeList()
    : linetype(1), size_(0), freeNodes(nullptr), next_seq(0), stamp(0) {
  count[0] = count[1] = 0;
  capacity[0] = capacity[1] = 20;
  level_buckets.resize(20);
  block_buckets.assign(20, nullptr);
  newStamp();
}

// A fresh stamp empties the index at once, because contains only believes nodes that carry the
// current one. Stamp 0 is never handed out, so it can mark a node as being in no list.
void OrderedNodeList::newStamp() {
  if (++last_stamp == 0) {
    // Wrapped: old stamps could look current, so every node forgets its own.
    for (DagNode* n : allNodes()) n->analysis_stamp = 0;
    last_stamp = 1;
  }
  stamp = last_stamp;
}

OrderedNodeList::~OrderedNodeList() {
  for (ListNode* n : all_nodes) delete n;
}

// Every list node hangs in exactly one block bucket, so walking those returns all of them to the
// free list; the level heaps then only need clearing. The new stamp spares a visit to each
// variable.
void OrderedNodeList::reset(short type) {
  assert(type == 0 || type == 1);
  linetype = type;
  for (int b = 0; b < count[1]; b++) {
    ListNode* n = block_buckets[b];
    while (n != nullptr) {
      ListNode* nx = n->next[1];
      n->lit = nullptr;
      n->next[0] = freeNodes;
      freeNodes = n;
      n = nx;
    }
    block_buckets[b] = nullptr;
  }
  for (int b = 0; b < count[0]; b++) level_buckets[b].clear();
  count[0] = count[1] = 0;
  size_ = 0;
  newStamp();
}

// Free nodes are chained through next[0]. all_nodes keeps every node ever allocated, in use or
// free, and is what the destructor deletes from.
ListNode* OrderedNodeList::newNode() {
  ListNode* n = freeNodes;
  if (n != nullptr) {
    freeNodes = n->next[0];
  } else {
    n = new ListNode();
    all_nodes.push_back(n);
  }
  n->next[0] = n->next[1] = n->prev[0] = n->prev[1] = nullptr;
  return n;
}

// A variable has room for one stamp only, so adding it to a second list takes it out of the index
// of the first.
void OrderedNodeList::indexInsert(DagNode* v, int value) {
  v->analysis_stamp = stamp;
  v->analysis_value = static_cast<uint8_t>(value);
}

void OrderedNodeList::indexErase(DagNode* v) {
  assert(v->analysis_stamp == stamp);
  v->analysis_stamp = 0;
}

// Looks up by variable, so the literal returned may carry the other value than l; the caller has
// to compare.
Literal* OrderedNodeList::contains(Literal* l) {
  DagNode* v = l->variable;
  return v->analysis_stamp == stamp ? getLiteral(v, v->analysis_value) : nullptr;
}

// Level order: later trail position first; among equal positions the later
// addition first.
static inline bool before(const ListNode* a, const ListNode* b) {
  if (a->undo_pos != b->undo_pos) return a->undo_pos > b->undo_pos;
  return a->seq > b->seq;
}

// Moves the node up by shifting parents into the gap. heap_pos is updated with every shift, since
// remove relies on it to find a node without a search.
void OrderedNodeList::heapUp(std::vector<ListNode*>& h, int i) {
  ListNode* n = h[i];
  while (i > 0) {
    int p = (i - 1) / 2;
    if (!before(n, h[p])) break;
    h[i] = h[p];
    h[i]->heap_pos = i;
    i = p;
  }
  h[i] = n;
  n->heap_pos = i;
}

void OrderedNodeList::heapDown(std::vector<ListNode*>& h, int i) {
  int sz = static_cast<int>(h.size());
  ListNode* n = h[i];
  for (;;) {
    int c = 2 * i + 1;
    if (c >= sz) break;
    if (c + 1 < sz && before(h[c + 1], h[c])) c++;
    if (!before(h[c], n)) break;
    h[i] = h[c];
    h[i]->heap_pos = i;
    i = c;
  }
  h[i] = n;
  n->heap_pos = i;
}

// The last entry fills the gap. It may come from another branch of the heap and so belong either
// above or below i; hence both passes, the second from wherever the first left it.
void OrderedNodeList::heapRemove(std::vector<ListNode*>& h, int i) {
  ListNode* last = h.back();
  h.pop_back();
  if (i == static_cast<int>(h.size())) return;
  h[i] = last;
  last->heap_pos = i;
  heapUp(h, i);
  heapDown(h, last->heap_pos);
}

// Grows past the index asked for: index 25 at capacity 20 gives 25 + 20 + 10 = 55 buckets.
void OrderedNodeList::growLevels(int index_) {
  if (index_ >= capacity[0]) {
    capacity[0] = index_ + capacity[0] + 10;
    level_buckets.resize(capacity[0]);
  }
}

void OrderedNodeList::growBlocks(int index_) {
  if (index_ >= capacity[1]) {
    capacity[1] = index_ + capacity[1] + 10;
    block_buckets.resize(capacity[1], nullptr);
  }
}

// The variable must not be in the list yet; ComReason::add checks that with contains. Trail
// position, reason and reducibility are copied into the node here, so the heap order stays fixed
// while the literal is listed. A negative level, as an unassigned variable has, is filed in bucket
// 0 together with level 0.
ListNode* OrderedNodeList::add(Literal* l) {
  assert(linetype == 0 || linetype == 1);
  DagNode* v = l->variable;
  ListNode* n = newNode();
  n->lit = l;
  size_++;
  int lvl = levelOn(v, linetype);
  n->level_bucket = lvl < 0 ? 0 : lvl;
  n->block = v->getBlockNum();
  assert(n->block >= 0);
  n->undo_pos = posOn(v, linetype);
  n->seq = next_seq++;
  n->has_reason = reasonOn(v, linetype) != nullptr;
  n->reducible = litReducible(l, linetype);

  growLevels(n->level_bucket);
  if (n->level_bucket >= count[0]) count[0] = n->level_bucket + 1;
  std::vector<ListNode*>& h = level_buckets[n->level_bucket];
  h.push_back(n);
  heapUp(h, static_cast<int>(h.size()) - 1);

  growBlocks(n->block);
  if (n->block >= count[1]) count[1] = n->block + 1;
  ListNode* head = block_buckets[n->block];
  n->next[1] = head;
  if (head != nullptr) head->prev[1] = n;
  block_buckets[n->block] = n;

  indexInsert(v, l->value);
  return n;
}

ListNode* OrderedNodeList::levelHead(int bucket) const {
  const std::vector<ListNode*>& h = level_buckets[bucket];
  return h.empty() ? nullptr : h[0];
}

int OrderedNodeList::levelBucketSize(int bucket) const {
  return static_cast<int>(level_buckets[bucket].size());
}

// Type 0 asks for the top level, type 1 for the deepest block; the list must not be empty. A head
// without a reason cannot be resolved, so the second in its bucket is offered instead, if there is
// one. Nothing is changed, so a pop right after a peek takes the same node.
ListNode* OrderedNodeList::peekDeepest(int type) {
  assert(count[type] > 0);
  if (type == 0) {
    const std::vector<ListNode*>& h = level_buckets[count[0] - 1];
    ListNode* head = h[0];
    if (!head->has_reason && h.size() >= 2) {
      // The second in order is the better of the head's two heap children.
      if (h.size() >= 3 && before(h[2], h[1])) return h[2];
      return h[1];
    }
    return head;
  }
  ListNode* head = block_buckets[count[1] - 1];
  if (!head->has_reason && head->next[1] != nullptr)
    return head->next[1];
  return head;
}

Literal* OrderedNodeList::popDeepest(int type) {
  ListNode* n = peekDeepest(type);
  Literal* l = n->lit;
  remove(n);
  return l;
}

// Takes the node out of both orders and the index, then recycles it. Its lit is null afterwards,
// so callers read the literal first. The closing loops lower both counts past empty buckets:
// peekDeepest looks into bucket count - 1 without a check and needs it to be filled.
void OrderedNodeList::remove(ListNode* n) {
  Literal* l = n->lit;
  heapRemove(level_buckets[n->level_bucket], n->heap_pos);
  if (n->prev[1] != nullptr)
    n->prev[1]->next[1] = n->next[1];
  else
    block_buckets[n->block] = n->next[1];
  if (n->next[1] != nullptr) n->next[1]->prev[1] = n->prev[1];
  indexErase(l->variable);
  size_--;
  n->lit = nullptr;
  n->next[1] = n->prev[1] = nullptr;
  n->next[0] = freeNodes;
  freeNodes = n;
  while (count[0] > 0 && level_buckets[count[0] - 1].empty()) count[0]--;
  while (count[1] > 0 && block_buckets[count[1] - 1] == nullptr) count[1]--;
}

// ---------------------------------------------------------------------------
// ComReason
// ---------------------------------------------------------------------------

ComReason::ComReason()
    : linetype(1), active(new OrderedNodeList()), universals(0), existentials(0),
      unsetBlock(-1), unsetCount(0) {
  frames.reserve(64);
}

ComReason::~ComReason() { delete active; }

bool ComReason::beReduced(Literal* l) const { return litReducible(l, linetype); }
bool ComReason::holds(Literal* l) const { return litHolds(l, linetype); }
bool ComReason::isFree(Literal* l) const { return litFree(l, linetype); }

// The list is reset before the reason is added. With no node and bound -1, addReason takes every
// literal of r into the set as it is.
void ComReason::clear(int t, Reason* r) {
  assert(t == 0 || t == 1);
  linetype = static_cast<short>(t);
  active->reset(linetype);
  universals = 0;
  existentials = 0;
  unsetBlock = -1;
  unsetCount = 0;
  if (Common::do_proof) Common::proof_file << t;
  addReason(r, nullptr, -1);
}

// Adding a literal that is already there changes nothing. Of the free literals only those of the
// lowest block are counted: blocks 4, 2, 2 end with unsetBlock 2 and unsetCount 2, and a later one
// of block 4 leaves that as it is.
void ComReason::add(Literal* l) {
  assert(l->value == 0 || l->value == 1);
  DagNode* v = l->variable;
  Literal* there = active->contains(l);
  if (there != nullptr) {
    assert(there == l);  // one variable with both values in one set
  } else {
    ListNode* n = active->add(l);
    // Lets getEmpty learn which list nodes a resolution step brought in.
    if (added != nullptr) added->push_back(n);
    if (isFree(l)) {
      int b = v->getBlockNum();
      if (unsetCount == 0 || b < unsetBlock) {
        unsetBlock = b;
        unsetCount = 1;
        if (verbose) std::cout << kUnsetPrefix << " new unsets (" << b << ") " << 1 << std::endl;
      } else if (b == unsetBlock) {
        unsetCount++;
        if (verbose)
          std::cout << kUnsetPrefix << " +++ unsets (" << b << ") " << unsetCount << std::endl;
      }
    }
    if (beReduced(l))
      universals++;
    else
      existentials++;
  }
  if (verbose)
    std::cout << "\tAdded " << v->name << " = \t" << valueToString(l->value) << " ("
              << levelOn(v, linetype) << ")\tto ComReason" << std::endl;
}

// Adds the literals of r, leaving out node, the variable being resolved. A bound of 0 or more
// admits only literals of lower blocks: with bound 3, a literal of block 1 is added, a reducible
// one of block 4 is dropped, and a non-reducible one of block 3 is replaced by its own reason,
// under the same bound. These nested derivations run on frames instead of recursion, so their
// depth does not burden the call stack.
void ComReason::addReason(Reason* r, DagNode* node, int bound) {
  // The loop is done when the frame stack is back to this height.
  const size_t base = frames.size();
  const bool proof = Common::do_proof;
  Reason* nr = r;
  DagNode* nnode = node;
  int nbound = bound;
  bool open = true;  // a derivation is to be begun with nr, nnode, nbound
  for (;;) {
    if (open) {
      open = false;
      assert(nr != nullptr);
      // An analysis can spell out far more derivations than the circuit has
      // nodes (a gate shared by many reasons is resolved again in each of
      // them): poll the time limit by the work done, as preprocessing does.
      if ((++derivations & 4095) == 0) Common::checkTime();
      if (proof) {
        Common::proof_file << " ( ";
        nr->printProofClause();
      }
      int n = nr->getSize();
      // A reducible literal that does not hold must not end up in the set beside literals of
      // deeper blocks, so the bound drops to the lowest block of such literals. Blocks 5 and 3
      // give bound 3; a nested reason with one in block 2 lowers it to 2 for its own frame, while
      // the outer frame keeps 3.
      if (nnode != nullptr && n > 0) {
        for (int i = 0; i < n; i++) {
          Literal* lit = nr->litAt(i);
          if (lit->variable != nnode && !holds(lit)) {
            assert(beReduced(lit));
            int b = lit->variable->getBlockNum();
            if (nbound == -1 || nbound > b) nbound = b;
          }
        }
      }
      frames.push_back(Frame{nr, nnode, nbound, 0, n, false});
    }
    if (frames.size() == base) break;
    // Fetched anew each round, since pushing a frame may move the others.
    Frame& f = frames.back();
    if (f.i == f.n) {
      if (proof) {
        // Only a derivation that dropped or resolved a literal yields something new and takes an
        // id.
        if (f.changed) proofId();
        Common::proof_file << " ) ";
      }
      frames.pop_back();
      if (frames.size() == base) break;
      continue;
    }
    Literal* lit = f.r->litAt(f.i++);
    if (lit->variable == f.node) {
      if (proof) {
        Common::proof_file << " a ";
        proofLit(lit);
      }
    } else if (f.bound < 0 || lit->variable->getBlockNum() < f.bound) {
      if (proof) {
        Common::proof_file << " a ";
        proofLit(lit);
      }
      add(lit);
    } else if (beReduced(lit)) {
      if (proof) {
        Common::proof_file << " l ";
        proofLit(lit);
      }
      f.changed = true;
    } else {
      if (proof) {
        Common::proof_file << " r ";
        proofLit(lit);
      }
      f.changed = true;
      // The nested derivation is opened at the top of the loop. This frame has already stepped
      // past the literal and carries on after it once the nested one is popped.
      nr = reasonOn(lit->variable, linetype);
      nnode = lit->variable;
      nbound = f.bound;
      open = true;
    }
  }
}

// The caller has removed l from the set already; this adds the rest of its reason, with the bound
// starting afresh. In a trial, a literal above level 1 without a usable reason sets stuck instead,
// which ends the loops of removeDeepest and getImplicant.
void ComReason::replaceLit(Literal* l) {
  DagNode* v = l->variable;
  Reason* r = reasonOn(v, linetype);
  if (trial && (r == nullptr || r->getSize() == 0) && levelOn(v, linetype) > 1) {
    stuck = true;
    return;
  }
  if (verbose) std::cout << "Expanding " << v->name << std::endl;
  if (Common::do_proof) {
    Common::proof_file << " r ";
    proofLit(l);
  }
  // Resolving a decision is undefined; only the root level may lack a reason
  // here, and then the derivation below stops on the missing reason.
  assert((r != nullptr && r->getSize() > 0) || levelOn(v, linetype) <= 1);
  addReason(r, v, -1);
  if (verbose) printSet();
}

void ComReason::printSet() {
  std::cout << "---\n" << kDumpRule << "\n(size = " << active->size() << ")\n";
  for (int b = 0; b < active->count[1]; b++) {
    for (ListNode* n = active->blockHead(b); n != nullptr; n = n->next[1]) {
      Literal* l = n->lit;
      std::cout << l->variable->name << "(" << valueToString(l->value) << ", "
                << levelOn(l->variable, linetype) << " ), ";
    }
  }
  std::cout << "\n" << kDumpRule << std::endl;
}

void ComReason::removeDeepestLit(bool block, Literal* l) {
  Literal* lit2 = active->popDeepest(block ? 1 : 0);
  assert(lit2 == l);
  (void)lit2;
  forget(l);
}

// Takes back what add counted. The list knows nothing of these counters, so every removal from it
// needs this call, or existentials + universals no longer matches its size.
void ComReason::forget(Literal* l) {
  if (beReduced(l))
    universals--;
  else
    existentials--;
  int b = l->variable->getBlockNum();
  if (!holds(l) && b == unsetBlock) {
    unsetCount--;
    if (verbose) std::cout << kUnsetPrefix << " --- unsets (" << b << ") " << unsetCount << std::endl;
    assert(unsetCount >= 0);
  }
}

// Reduces or resolves one literal, chosen by block or by level. The result is false, with the set
// unchanged, only for a choice by level that met a reducible literal which cannot be reduced yet.
bool ComReason::removeDeepest(bool block) {
  const ListNode* n = active->peekDeepest(block ? 1 : 0);
  Literal* l = n->lit;
  if (n->reducible) {
    // A reducible literal may go only when nothing in the set lies in a deeper block. One of block
    // 2 has to stay while block 5 is occupied. Chosen by block, the literal is itself in the
    // deepest block and the test holds.
    if (active->peekDeepest(1)->block <= n->block) {
      if (verbose)
        std::cout << "Reduced " << l->variable->name << " (block " << (block ? 1 : 0) << ")"
                  << std::endl;
      if (Common::do_proof) {
        Common::proof_file << " u ";
        proofLit(l);
      }
      removeDeepestLit(block, l);
      return true;
    }
    assert(block == false);
    return false;
  }
  removeDeepestLit(block, l);
  // The new literals may leave reducible ones in the deepest block, which are reduced right away.
  // Those calls end in the branch above, so the recursion goes one level deep.
  replaceLit(l);
  while (!stuck && !empty() && active->peekDeepest(1)->reducible) removeDeepest(true);
  return true;
}

// Works on the top level until it holds a single non-reducible literal with no counted free
// literal in a lower block, and returns that literal. Null means that the set became empty or, in
// a trial, that the analysis got stuck.
Literal* ComReason::getImplicant() {
  for (;;) {
    if (empty()) return nullptr;
    int top = active->count[0] - 1;
    ListNode* h = active->levelHead(top);
    if (active->levelBucketSize(top) >= 2 || h->reducible ||
        (unsetCount > 0 && h->block > unsetBlock)) {
      // When the literal chosen by level cannot be reduced yet, the deepest block is worked on
      // instead; that choice always makes progress.
      if (!removeDeepest(false)) {
        bool result = removeDeepest(true);
        assert(result);
        (void)result;
      }
      if (stuck) return nullptr;
      continue;
    }
    return active->peekDeepest(0)->lit;
  }
}

// Finds the next lower level that still has a literal in the set: literals at levels 7, 3 and 0
// give 3, and at 7 and 0 give 0. An empty set gives -2, and one filed only in bucket 0 gives -1.
int ComReason::lastBTLevel() {
  int c = active->count[0];
  if (c <= 1) return c - 2;
  for (int i = c - 2; i >= 1; i--)
    if (active->levelBucketSize(i) > 0) return i;
  return 0;
}

// The formula is decided: only the proof trace still needs the derivation of
// the empty set, so without it nothing is done. Resolving by block order, as
// the other analyses do, can take time exponential in the circuit: a literal
// resolved away comes back through the reason of another. Here every
// non-reducible literal is resolved once, the latest on the trail first: the
// literals of a reason were all assigned before the literal it implied, so
// what a step adds lies earlier on the trail and never brings back a literal
// already resolved. Only reducible literals are left then, and each is
// reduced, the deepest block first.
void ComReason::getEmpty() {
  if (!Common::do_proof) return;
  std::vector<ListNode*> heap;
  for (int b = 0; b < active->count[1]; b++)
    for (ListNode* n = active->blockHead(b); n != nullptr; n = n->next[1])
      if (!n->reducible) heap.push_back(n);
  // The standard heap puts its greatest element in front, so the arguments are swapped to bring
  // the latest trail position there.
  auto later = [](const ListNode* a, const ListNode* b) { return before(b, a); };
  std::make_heap(heap.begin(), heap.end(), later);
  std::vector<ListNode*> fresh;
  added = &fresh;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    ListNode* n = heap.back();
    heap.pop_back();
    // Read before remove clears it. The list node may be handed out again for a literal that
    // replaceLit adds, which does no harm because it has left the heap by now.
    Literal* l = n->lit;
    active->remove(n);
    forget(l);
    replaceLit(l);
    for (ListNode* m : fresh) {
      if (m->reducible) continue;
      heap.push_back(m);
      std::push_heap(heap.begin(), heap.end(), later);
    }
    fresh.clear();
  }
  added = nullptr;
  while (!empty()) {
    bool result = removeDeepest(true);
    assert(result);
    (void)result;
  }
  proofId();
}

// Runs the analysis as a trial, without output, proof text or proof ids, and tells whether it gets
// through without having to resolve a decision. An emptied set counts as success. The set is left
// as the trial made it, so the real analysis has to begin with clear.
bool ComReason::analysable(int t, Reason* r) {
  const bool was_verbose = ::verbose;
  const bool was_proof = Common::do_proof;
  ::verbose = false;
  Common::do_proof = false;
  trial = true;  // stuck is false outside a trial
  // A destructor puts the flags back, so they are restored even when an exception leaves the
  // function.
  struct Restore {
    ComReason* c;
    bool v, p;
    ~Restore() {
      ::verbose = v;
      Common::do_proof = p;
      c->trial = false;
      c->stuck = false;
    }
  } restore{this, was_verbose, was_proof};
  clear(t, r);
  getImplicant();
  return !stuck;
}

// Hands over two arrays allocated with mallocC, which the caller frees; a side without literals is
// null. Both come out in ascending block order, and LearnedSet::scan makes use of that.
void ComReason::exportPointers(Literal*** my, Literal*** other) {
  assert(existentials + universals == active->size());
  *my = existentials > 0 ? static_cast<Literal**>(mallocC(sizeof(Literal*) * existentials)) : nullptr;
  *other = universals > 0 ? static_cast<Literal**>(mallocC(sizeof(Literal*) * universals)) : nullptr;
  int im = 0, io = 0;
  for (int b = 0; b < active->count[1]; b++) {
    for (ListNode* n = active->blockHead(b); n != nullptr; n = n->next[1]) {
      if (beReduced(n->lit))
        (*other)[io++] = n->lit;
      else
        (*my)[im++] = n->lit;
    }
  }
  assert(im == existentials && io == universals);
}

// ---------------------------------------------------------------------------
// LearnedSet
// ---------------------------------------------------------------------------

int LearnedSet::freeId = 1;

bool LearnedSet::beReduced(Literal* l) const { return litReducible(l, linetype); }

// Copies the literals of set into the room behind the object, so it must be created with operator
// new given existentials + universals. With 3 and 2 literals, the packed ones fill words 0 to 4,
// my starts at word 5 and other at word 8. At least one non-reducible literal is required.
LearnedSet::LearnedSet(ComReason* set, int t, LearningDB* database)
    : id(freeId++), linetype(static_cast<short>(t)), my(nullptr), other(nullptr), numMy(0),
      numOther(0), watch1(nullptr), watch2(nullptr), cachedBlocker(0), db(database) {
  assert(set->getLineType() == linetype);
  Literal** exMy = nullptr;
  Literal** exOther = nullptr;
  set->exportPointers(&exMy, &exOther);
  numMy = set->existentials;
  numOther = set->universals;
  assert(numMy > 0);
  // Behind the set (room made by operator new): both packed, my, other.
  const int n = numMy + numOther;
  static_assert(sizeof(PackedLit) == sizeof(Literal*), "one word per packed literal");
  static_assert(sizeof(LearnedSet) % sizeof(PackedLit) == 0, "literals behind the set aligned");
  PackedLit* packed = reinterpret_cast<PackedLit*>(this + 1);
  my = reinterpret_cast<Literal**>(packed + n);
  for (int i = 0; i < numMy; i++) my[i] = exMy[i];
  other = numOther > 0 ? my + numMy : nullptr;
  for (int i = 0; i < numOther; i++) other[i] = exOther[i];
  // my and other lie back to back, so indexing my up to n covers both.
  for (int i = 0; i < n; i++) packed[i] = packLit(my[i]);
  std::free(exMy);
  std::free(exOther);

  // Picks a free literal, or else the one of the highest level, as first watch and the next
  // highest as second. Levels 3, 7, 5 give 7 and 5; level 3, free, level 5 give the free one and
  // 5.
  Literal* w1 = nullptr;
  Literal* w2 = nullptr;
  int M = -1;
  for (int i = 0; i < numMy; i++) {
    Literal* x = my[i];
    int d = levelOn(x->variable, t);
    bool xfree = litFree(x, t);
    if (M < d || xfree) {
      assert(!(d <= 0 && w1 != nullptr && litFree(w1, t)));
      if (w1 == nullptr) {
        w1 = x;
      } else if (d == -1) {
        w2 = w1;
        w1 = x;
      } else if (d > levelOn(w1->variable, t) && !litFree(w1, t)) {
        w2 = w1;
        w1 = x;
      } else if (w2 == nullptr || d > levelOn(w2->variable, t)) {
        w2 = x;
        M = d;
      }
    }
    x->variable->incrementVSIDS(t);
  }
  assert(w1 != nullptr);
  watch1 = w1;
  watch1->variable->addNotify(watch1->value, linetype, this);
  watch2 = w2;
  // With a single non-reducible literal, an assigned reducible one from a lower block than watch1
  // may serve as second watch; failing that, watch2 stays null. All literals gain activity,
  // whether watched or not.
  for (int i = 0; i < numOther; i++) {
    Literal* y = other[i];
    int d = levelOn(y->variable, t);
    if (watch2 == nullptr && d > M && y->variable->getBlockNum() < watch1->variable->getBlockNum()) {
      watch2 = y;
      M = d;
    }
    y->variable->incrementVSIDS(t);
  }
  if (watch2 != nullptr) watch2->variable->addNotify(watch2->value, linetype, this);
  cachedBlocker = 0;
}

LearnedSet::~LearnedSet() {}

namespace {
// Heap memory on a cache-line boundary; throws std::bad_alloc when the heap
// refuses. Kept out of line so the compiler pairs it with releaseLineAligned
// only.
__attribute__((noinline)) void* lineAligned(size_t bytes) {
  bytes = (bytes + 63) / 64 * 64;  // aligned_alloc wants a multiple of the alignment
  void* p = std::aligned_alloc(64, bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

__attribute__((noinline)) void releaseLineAligned(void* p) { std::free(p); }
}  // namespace

// Adds two words per literal, one packed and one pointer: with 8-byte words, 5 literals take 80
// bytes more than the object.
void* LearnedSet::operator new(size_t size, int numLiterals) {
  assert(numLiterals > 0);
  return lineAligned(size + 2 * sizeof(PackedLit) * static_cast<size_t>(numLiterals));
}

void LearnedSet::operator delete(void* p) { releaseLineAligned(p); }

// Counterpart of the operator new above, which the language calls when the constructor throws.
void LearnedSet::operator delete(void* p, int) { releaseLineAligned(p); }

int LearnedSet::getClauseSize(DagNode*) { return numMy + numOther; }

Literal* LearnedSet::getClauseLiteral(DagNode*, int i) {
  assert(i >= 0 && i < numMy + numOther);
  return i < numMy ? my[i] : other[i - numMy];
}

void LearnedSet::printProofClause(DagNode*) { Common::proof_file << "c-" << id; }

// The watch on who is not removed here but reported through remove, so that the notifying side
// drops the entry itself. An empty slot is simply filled.
void LearnedSet::moveWatch(Literal** slot, Literal* to, DagNode* who, bool* remove) {
  Literal* old = *slot;
  if (old != nullptr) {
    if (old->variable == who)
      *remove = true;
    else
      old->variable->removeNotify(old->value, linetype, this);
  }
  to->variable->addNotify(to->value, linetype, this);
  *slot = to;
}

int LearnedSet::notify(int, short type, DagNode* who, bool* remove) {
  assert(type == linetype);
  *remove = false;
  // A literal blocks when it is false, or free while its node is justified.
  // Most notifications end here, so the scan is a call of its own.
  if (cachedBlocker != 0) {
    // Remembers the literal that blocked last time and looks at that node alone. 0 means none yet,
    // which no packed literal can equal.
    const DagNode* n = packedNode(cachedBlocker);
    const int v = n->value[type];
    if (v == 3 ? n->isJustified(type) : v != packedValue(cachedBlocker)) return 0;
  }
  return scan(who, remove);
}

// Looks for a blocker, then for two literals to watch. Non-reducible literals come first, from the
// deepest block down, so w is the free one of the deepest block. Without a second free one, the
// set fires, forces w, or watches w together with a free reducible literal.
int LearnedSet::scan(DagNode* who, bool* remove) {
  const int t = linetype;
  const PackedLit* packed = packedLits();
  Literal* a = nullptr;  // pair to watch, when one is found
  Literal* b = nullptr;
  Literal* w = nullptr;
  int wi = -1;
  for (int i = numMy - 1; i >= 0; i--) {
    const PackedLit p = packed[i];
    const DagNode* n = packedNode(p);
    const int v = n->value[t];
    if (v == packedValue(p)) continue;
    if (v != 3 || n->isJustified(t)) {
      cachedBlocker = p;
      return 0;
    }
    if (wi < 0) {
      wi = i;
    } else {
      a = my[wi];
      b = my[i];
      break;
    }
  }
  if (wi >= 0) w = my[wi];
  if (a == nullptr) {
    const PackedLit* packedOther = packed + numMy;
    int ui = -1;
    int ublock = 0;
    for (int i = 0; i < numOther; i++) {
      const PackedLit p = packedOther[i];
      const DagNode* n = packedNode(p);
      const int v = n->value[t];
      if (v == packedValue(p)) continue;
      if (v != 3 || n->isJustified(t)) {
        cachedBlocker = p;
        return 0;
      }
      if (ui < 0 || n->block_num < ublock) {
        ui = i;
        ublock = n->block_num;
      }
    }
    Literal* u = ui >= 0 ? other[ui] : nullptr;
    if (w == nullptr) {
      // Every non-reducible literal holds: the set fires.
      db->circuit->resetLearnedSet(t, this, nullptr);
      return t == 1 ? -1 : 1;
    }
    // A free reducible literal holds w back only from the same or a lower block. With w in block
    // 3, one in block 2 gives the pair to watch, while one in block 5 is ignored and w is forced.
    if (u != nullptr && u->variable->getBlockNum() <= w->variable->getBlockNum()) {
      a = w;
      b = u;
    } else {
      // Unit on w.
      if (w != watch1 && w != watch2) {
        // forceWatch picks from the two watches, so w has to become one of them first, in place of
        // a reducible one.
        Literal** rediWatch = beReduced(watch1) ? &watch1 : &watch2;
        assert(*rediWatch != nullptr && beReduced(*rediWatch));
        assert((*rediWatch)->variable != who);
        (*rediWatch)->variable->removeNotify((*rediWatch)->value, linetype, this);
        w->variable->addNotify(w->value, linetype, this);
        *rediWatch = w;
      }
      assert(!w->variable->isAssigned(linetype));
      forceWatch(db->circuit);
      return 0;
    }
  }
  // Watch exactly a and b, moving as few watches as possible.
  if (watch2 == a) {
    if (watch1 != b) moveWatch(&watch1, b, who, remove);
  } else if (watch1 == b) {
    // watch1 is in place on b already, so only the other slot moves and no watch is taken off and
    // put back.
    moveWatch(&watch2, a, who, remove);
  } else {
    if (watch1 != a) moveWatch(&watch1, a, who, remove);
    if (watch2 != b) moveWatch(&watch2, b, who, remove);
  }
  return 0;
}

// Gives the free watch the value opposite to its literal, so that the set can no longer fire. One
// of the watches must be free. beginNewReason comes first, because the assignment takes
// circuit->current_reason along as its reason.
bool LearnedSet::forceWatch(Circuit* circuit) {
  const int t = linetype;
  Literal* w = litFree(watch1, t) ? watch1 : watch2;
  assert(w != nullptr && litFree(w, t));
  circuit->beginNewReason(this, nullptr);
  assign_value sig;
  sig.value = static_cast<short>(opposite(w->value));
  sig.type = linetype;
  sig.justified = false;
  w->variable->addToUPStack(w->variable, sig, circuit->current_reason, true);
  if (circuit->verbose)
    std::cout << (t == 1 ? "triggering forced literal from no good "
                         : "triggering forced literal from cube ")
              << id << "(" << w->variable->name << ")" << std::endl;
  return true;
}

void LearnedSet::print() {
  const int t = linetype;
  std::cout << "Adding Learned Set to db: " << id << ": " << "MyWatches: ";
  for (int i = 0; i < numMy; i++)
    std::cout << my[i]->variable->name << "=" << valueToString(my[i]->value) << "("
              << levelOn(my[i]->variable, t) << "), ";
  std::cout << "\nOther: ";
  for (int i = 0; i < numOther; i++)
    std::cout << other[i]->variable->name << "=" << valueToString(other[i]->value) << "("
              << levelOn(other[i]->variable, t) << "), ";
  std::cout << "\n\n";
  std::cout.flush();
}

// ---------------------------------------------------------------------------
// LearningDB
// ---------------------------------------------------------------------------

LearningDB::LearningDB(Circuit* c) : circuit(c) { numLearned[0] = numLearned[1] = 0; }

LearningDB::~LearningDB() {
  for (int t = 0; t < 2; t++)
    for (LearnedSet* s : sets[t]) delete s;
}

// Stores the result of an analysis on line t; the database owns the new set and deletes it in its
// destructor. The set takes its id from the counter the proof steps use, and writing that id ends
// the proof line that clear began. With force, the set must have a free watch, which is assigned
// at once.
void LearningDB::addSet(ComReason* set, int t, bool force) {
  assert(t == 0 || t == 1);
  LearnedSet* ls = new (set->existentials + set->universals) LearnedSet(set, t, this);
  sets[t].push_back(ls);
  numLearned[t]++;
  if (circuit->verbose) ls->print();
  if (Common::do_proof) Common::proof_file << " | " << ls->id << "\n";
  int n = numLearned[t];
  if (n % 100 == 0 && circuit->verbose) std::cout << "No Goods: " << n << std::endl;
  // Every 5000 sets on a line, the activity counters of that line are decayed.
  if (n % 5000 == 0) circuit->decayVSIDS(t);
  if (force) ls->forceWatch(circuit);
}
