// Conflict analysis (ComReason over an OrderedNodeList), the stored no-goods
// and cubes (LearnedSet) and the store that owns them (LearningDB).
//
// Lines: 1 asserts the output TRUE (clashes learn no-goods), 0 asserts it
// FALSE (clashes learn cubes). A literal is reducible on a line when its node
// is universal there: a universal input on line 1, an existential input on
// line 0, never a gate.
#ifndef QBF_LEARNING_DB_H
#define QBF_LEARNING_DB_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Notifiable.h"

class Circuit;
class DagNode;
class Literal;
class Reason;
class LearningDB;

// One literal of the set under analysis, linked into both orders: order 0 by
// decision level, order 1 by quantifier block.
struct ListNode {
  Literal* lit;
  // Order 1 (block) is a doubly linked list per bucket; order 0 (level) keeps
  // each bucket as a heap (see OrderedNodeList), so only the block links are
  // real links. The level links are kept for the chain of spare nodes.
  ListNode* next[2];
  ListNode* prev[2];
  // Facts of the literal fixed while it is in the set.
  int level_bucket;  // decision level on the list's line, 0 when free
  int block;
  int undo_pos;      // trail position on the list's line
  uint64_t seq;      // insertion stamp: later additions first among equal positions
  int heap_pos;      // index inside its level bucket's heap
  bool has_reason;   // the node has a reason on the list's line
  bool reducible;    // the literal is reducible on the list's line
};

// The literals of a ComReason in two bucketed orders. Within a level bucket
// the literals run from the latest trail position to the earliest (ties: the
// most recently added first); within a block bucket the most recently added
// literal comes first.
class OrderedNodeList {
 public:
  OrderedNodeList();
  ~OrderedNodeList();
  OrderedNodeList(const OrderedNodeList&) = delete;
  OrderedNodeList& operator=(const OrderedNodeList&) = delete;

  // Empties the list for an analysis on line `type`; nodes are kept for reuse.
  void reset(short type);
  // The literal of l's variable held in the list, or none.
  Literal* contains(Literal* l);
  // Inserts a literal whose variable is not yet held; returns its node.
  ListNode* add(Literal* l);
  // Takes one node out of both orders.
  void remove(ListNode* n);
  // Deepest node of order `type` (0 by level, 1 by block). The head of the top
  // bucket, or its second node when the head has no reason on the line.
  ListNode* peekDeepest(int type);
  Literal* popDeepest(int type);
  int size() const { return size_; }

  // Order 0: the latest literal of a level bucket (none when empty) and
  // whether the bucket holds more than one.
  ListNode* levelHead(int bucket) const;
  int levelBucketSize(int bucket) const;
  // Order 1: the head of a block bucket; follow next[1] along the bucket.
  ListNode* blockHead(int bucket) const { return block_buckets[bucket]; }

  // Buckets in use per order: one above the highest index holding a node.
  int count[2];
  int capacity[2];
  short linetype;

 private:
  ListNode* newNode();
  void growLevels(int index);
  void growBlocks(int index);
  void heapUp(std::vector<ListNode*>& h, int i);
  void heapDown(std::vector<ListNode*>& h, int i);
  void heapRemove(std::vector<ListNode*>& h, int i);
  // Membership by variable: a node is held when its analysis_stamp is this
  // list's stamp, which every reset renews (stamps are never reused).
  void indexInsert(DagNode* v, int value);
  void indexErase(DagNode* v);
  void newStamp();

  std::vector<std::vector<ListNode*>> level_buckets;  // heaps, latest first
  std::vector<ListNode*> block_buckets;
  int size_;
  ListNode* freeNodes;
  std::vector<ListNode*> all_nodes;  // every node ever made, owned
  uint64_t next_seq;

  uint32_t stamp;
};

// The set under analysis: resolution on reasons and reduction of reducible
// literals until one non-reducible literal is left at the deepest level.
class ComReason {
 public:
  ComReason();
  ~ComReason();
  ComReason(const ComReason&) = delete;
  ComReason& operator=(const ComReason&) = delete;

  void clear(int linetype, Reason* r);
  void addReason(Reason* r, DagNode* node, int bound);
  void add(Literal* l);
  void replaceLit(Literal* l);
  void removeDeepestLit(bool block, Literal* l);
  bool removeDeepest(bool block);
  Literal* getImplicant();
  int lastBTLevel();
  void getEmpty();
  // Runs the analysis of a clash on line `linetype` from r as clear and
  // getImplicant would, writing nothing, and tells whether it gets through
  // without having to resolve a decision. The set is left to the next clear.
  bool analysable(int linetype, Reason* r);
  // Fresh arrays (mallocC) of the non-reducible and the reducible literals in
  // block order; the caller owns them. A count of 0 gives none.
  void exportPointers(Literal*** my, Literal*** other);
  bool empty() const { return active->size() == 0; }
  short getLineType() const { return linetype; }

  short linetype;
  OrderedNodeList* active;
  int universals;
  int existentials;
  int unsetBlock;
  int unsetCount;

 private:
  bool beReduced(Literal* l) const;
  bool holds(Literal* l) const;
  // Counts a literal taken out of the set off the counters.
  void forget(Literal* l);
  bool isFree(Literal* l) const;
  void printSet();

  // Explicit stack of the derivations of addReason, so that long chains of
  // resolutions never exhaust the call stack.
  struct Frame {
    Reason* r;
    DagNode* node;
    int bound;
    int i;
    int n;
    bool changed;
  };
  std::vector<Frame> frames;

  // While analysable runs: set when the analysis would resolve a decision,
  // which ends that run.
  bool trial = false;
  bool stuck = false;
  // Derivations begun since the run began, for polling the time limit.
  uint64_t derivations = 0;
  // While getEmpty walks: the nodes that add() inserts.
  std::vector<ListNode*>* added = nullptr;
};

// A literal in one word: its node's address with the value in the lowest bit
// (nodes are pointer-aligned). The watch maintenance of learned sets scans
// these, so that testing a literal touches only its node.
typedef uintptr_t PackedLit;
inline DagNode* packedNode(PackedLit p) { return reinterpret_cast<DagNode*>(p & ~uintptr_t(1)); }
inline int packedValue(PackedLit p) { return static_cast<int>(p & 1); }

// A stored no-good (line 1) or cube (line 0), watching two of its literals.
// A set is made on a cache-line boundary with its literals right behind it
// (new (numLiterals) LearnedSet(...)): everything a notification reads before
// it scans (the fields up to cachedBlocker) lies in one cache line, and the
// packed literals that the scan reads start in the next.
class LearnedSet : public Notifiable {
 public:
  static void* operator new(size_t size, int numLiterals);
  static void operator delete(void* p);
  // Only called when the constructor placed by the operator above throws.
  static void operator delete(void* p, int numLiterals);

  LearnedSet(ComReason* set, int linetype, LearningDB* db);
  ~LearnedSet() override;
  LearnedSet(const LearnedSet&) = delete;
  LearnedSet& operator=(const LearnedSet&) = delete;

  int notify(int value, short type, DagNode* who, bool* remove) override;
  int getClauseSize(DagNode* child) override;
  Literal* getClauseLiteral(DagNode* child, int i) override;
  void printProofClause(DagNode* child) override;

  bool forceWatch(Circuit* circuit);
  void print();

  // Numbers learned sets and the ids of the proof trace, from 1.
  static int freeId;

  int id;
  short linetype;
  // Behind the set: the packed form of my and other (see packedLits), then
  // `my`, then `other` (none when numOther is 0).
  Literal** my;
  Literal** other;
  int numMy;
  int numOther;
  Literal* watch1;
  Literal* watch2;
  PackedLit cachedBlocker;  // 0: none
  LearningDB* db;

  // my and other packed, in clause order.
  const PackedLit* packedLits() const { return reinterpret_cast<const PackedLit*>(this + 1); }

 private:
  bool beReduced(Literal* l) const;
  // The notification past a cached blocker that no longer blocks.
  __attribute__((noinline)) int scan(DagNode* who, bool* remove);
  // Moves *slot to `to`; a registration on the node being walked is dropped
  // by the walker through *remove.
  void moveWatch(Literal** slot, Literal* to, DagNode* who, bool* remove);
};

class LearningDB {
 public:
  explicit LearningDB(Circuit* circuit);
  ~LearningDB();
  LearningDB(const LearningDB&) = delete;
  LearningDB& operator=(const LearningDB&) = delete;

  void addSet(ComReason* set, int linetype, bool force);

  std::vector<LearnedSet*> sets[2];
  int numLearned[2];
  Circuit* circuit;
};

#endif
