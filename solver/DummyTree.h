// The block tree that the bexo reader builds, its propositional pre-solver and
// the construction of the circuit from what is left of it.
//
// Every walk over the tree keeps its own explicit stack, so a file nested a
// million blocks deep is handled like a shallow one.
#ifndef QBF_DUMMY_TREE_H
#define QBF_DUMMY_TREE_H

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class Circuit;
class DummyTreeNode;

// Signed assumption counters indexed by variable number or function id:
// positive, how often the index is assumed true; negative, how often false.
class IntSet {
 public:
  std::vector<int> values;

  void add(int i) {
    int& c = slot(i);
    assert(c == 0 || (c > 0) == (i > 0));
    if (c == 0) ++nonZero;
    c += i > 0 ? 1 : -1;
  }
  void del(int i) {
    int& c = slot(i);
    assert(c != 0 && (c > 0) == (i > 0));
    c -= i > 0 ? 1 : -1;
    if (c == 0) --nonZero;
  }
  // 1 when i is assumed, 0 when its opposite is, 3 when neither.
  int value(int i) const {
    assert(i != 0);
    size_t k = static_cast<size_t>(std::abs(i));
    assert(k < values.size());
    int c = values[k];
    if (c == 0) return 3;
    return (c > 0) == (i > 0) ? 1 : 0;
  }
  // Resizes to n counters, all 0. The counters in use before must all be 0
  // already; the count of non-zero counters checks that without a scan.
  void clear(size_t n) {
    oldMax = values.size();
    assert(nonZero == 0 && "i >= oldMax || values[i] == 0");
    values.resize(n, 0);
  }

 private:
  int& slot(int i) {
    assert(i != 0);
    size_t k = static_cast<size_t>(std::abs(i));
    assert(k < values.size());
    return values[k];
  }
  size_t oldMax = 0;
  size_t nonZero = 0;
};

// Receiver of the building operations of makeCircuit. The circuit is the
// receiver of a run; tests record the calls.
class GateSink {
 public:
  virtual ~GateSink() {}
  virtual void addQuantifier(std::vector<std::string>& names, int kind) = 0;
  virtual void addGate(const std::string& name, int kind,
                       std::vector<std::string>& childNames) = 0;
};

// Buckets of the naming walk by hash key. The slots of a table that grows
// with the number of entries hold the buckets of several keys; a bucket is
// walked with first and next, in insertion order.
//
// Each entry also carries a structural fingerprint, equal for nodes that
// sameFunc finds equal, and a second table chains the entries by
// fingerprint: firstSame and nextSame walk the entries of a bucket that have
// a given fingerprint, in the bucket's order, without touching the others,
// which buckets as coarse as the keys hold by the dozen.
class FunctionHash {
 public:
  // First entry of the key's bucket, -1 when it is empty.
  int first(int key) const;
  // The entry after i in i's bucket, -1 at its end.
  int next(int i) const;
  // The same over the entries of the key's bucket with fingerprint fp.
  int firstSame(int key, uint64_t fp) const;
  int nextSame(int i) const;
  DummyTreeNode* node(int i) const { return entries[i].node; }
  void add(int key, uint64_t fp, DummyTreeNode* node);
  void clear();

 private:
  struct Entry {
    DummyTreeNode* node;
    uint64_t fp;
    int key;
    int next;    // next entry of the same slot, -1 at the end
    int fpNext;  // next entry of the same fingerprint slot, -1 at the end
  };
  void link(int i);
  void grow();

  std::vector<int> head, tail;  // per slot
  std::vector<int> fpHead, fpTail;
  std::vector<Entry> entries;
  std::vector<int> used;        // slots in use
  std::vector<int> fpUsed;
  unsigned mask = 0;
  unsigned fpMask = 0;
};

class DummyTreeNode {
 public:
  // Node types.
  static const int AND = 2;
  static const int OR = 3;
  static const int NOT = 4;
  static const int FORALL = 5;
  static const int EXISTS = 6;

  explicit DummyTreeNode(int type);

  std::vector<int> leafs;
  std::vector<DummyTreeNode*> children;
  int type;
  DummyTreeNode* parent = nullptr;
  int qGates = 0;
  int dummyValue = 3;
  int upValue;
  int downValue;
  int thisFunc = 0;
  int negFunc = 0;

  bool isQuantifier() const { return type == FORALL || type == EXISTS; }

  void sortChildren();
  int hashValue(bool negated, int firstId) const;
  // A 64-bit digest of what sameFunc compares: type, literals and the ids of
  // the children; negated, of the negation of a node without children.
  uint64_t fingerprint(bool negated) const;
  void nameFunctions(FunctionHash& hashMap,
                     std::vector<DummyTreeNode*>& functions, int firstId);
  bool checkDown(IntSet& context);
  int fixTree();
  // Removes the literal slots holding 0 and the null child slots.
  void fixLeafs();
  // Builds the sub-tree into the circuit, deleting the sub-trees of its
  // scope's children as they are built: afterwards only this node, its
  // quantifier chain and the scope are left, the scope's children all null.
  void makeCircuit(Circuit& circuit, std::string name, IntSet& built);
  // The same towards any receiver, leaving the tree as it is.
  void makeCircuit(GateSink& sink, std::string name, IntSet& built);
  void listLeaves(std::vector<std::string>& names) const;
  // Deletes every node below this one, not this one.
  void wipeOut();
};

bool compareLeafs(int a, int b);
bool compareDummyNodes(const DummyTreeNode* a, const DummyTreeNode* b);
bool sameFunc(const DummyTreeNode* a, const DummyTreeNode* b, bool negated);

// Simplifies the tree in place: 0 false, 1 true, 3 open. base is the variable
// count plus one; on 3, *allVars receives the size that makeCircuit's set of
// built functions needs.
int dummyTreePreproc(DummyTreeNode* top, int base, int* allVars);

// Deletes the node and everything below it.
void deleteTree(DummyTreeNode* top);

#endif
