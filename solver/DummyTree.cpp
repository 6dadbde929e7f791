#include "DummyTree.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdint>
#include <unordered_map>

#include "Common.h"

#include "Circuit.h"

namespace {
const int HASH_PRIME = 104729;
const int HASH_KEYS = 2 * HASH_PRIME + 2;

// The time check of the walks: a node of the tree costs about as much as 64
// units of the work count elsewhere, so inside a walk the clock is read at
// every 64th node; each walk starts with one.
inline void nodeTimeCheck() { Common::countWork(64); }
}  // namespace

DummyTreeNode::DummyTreeNode(int type) : type(type) {
  switch (type) {
    case AND:
      upValue = 0;
      downValue = 1;
      break;
    case OR:
      upValue = 1;
      downValue = 0;
      break;
    default:
      upValue = 3;
      downValue = 3;
      break;
  }
}

bool compareLeafs(int a, int b) {
  int ma = std::abs(a), mb = std::abs(b);
  return ma < mb || (ma == mb && a < b);
}

bool compareDummyNodes(const DummyTreeNode* a, const DummyTreeNode* b) {
  assert(a != nullptr && b != nullptr);
  return a->thisFunc < b->thisFunc;
}

// Both arrays are kept in descending comparator order: literals by falling
// magnitude (positive first), children by falling id. Children with equal ids
// keep their order, whatever their number.
void DummyTreeNode::sortChildren() {
  auto leafFirst = [](int a, int b) { return compareLeafs(b, a); };
  if (!std::is_sorted(leafs.begin(), leafs.end(), leafFirst))
    std::sort(leafs.begin(), leafs.end(), leafFirst);
  auto childFirst = [](const DummyTreeNode* a, const DummyTreeNode* b) {
    return compareDummyNodes(b, a);
  };
  if (std::is_sorted(children.begin(), children.end(), childFirst)) return;
  if (children.size() <= 16) {
    for (size_t i = 1; i < children.size(); ++i) {
      DummyTreeNode* c = children[i];
      size_t j = i;
      for (; j > 0 && childFirst(c, children[j - 1]); --j) children[j] = children[j - 1];
      children[j] = c;
    }
  } else {
    std::stable_sort(children.begin(), children.end(), childFirst);
  }
}

// The arithmetic is that of 32-bit integers; it is carried out in 64 bits so
// that very large ids cannot overflow, which gives the same keys otherwise.
int DummyTreeNode::hashValue(bool negated, int firstId) const {
  assert(type == AND || type == OR);
  int64_t h = 1;
  for (const DummyTreeNode* c : children) {
    int64_t id = negated ? c->negFunc : c->thisFunc;
    h = (firstId + 2 * id + 1021 * h) % HASH_PRIME;
  }
  for (int l : leafs) {
    int64_t lit = negated ? -static_cast<int64_t>(l) : l;
    h = (firstId + lit + 1021 * h) % HASH_PRIME;
  }
  int b = ((type == AND) == negated) ? 1 : 0;
  return static_cast<int>(2 * h + b);
}

bool sameFunc(const DummyTreeNode* a, const DummyTreeNode* b, bool negated) {
  if ((a->type != DummyTreeNode::AND && a->type != DummyTreeNode::OR) ||
      (b->type != DummyTreeNode::AND && b->type != DummyTreeNode::OR))
    return false;
  if (a->leafs.size() != b->leafs.size() || a->children.size() != b->children.size())
    return false;
  if (!negated) {
    if (a->type != b->type) return false;
    for (size_t i = 0; i < a->leafs.size(); ++i)
      if (a->leafs[i] != b->leafs[i]) return false;
    for (size_t i = 0; i < a->children.size(); ++i)
      if (a->children[i]->thisFunc != b->children[i]->thisFunc) return false;
    return true;
  }
  if (a->type == b->type) return false;
  for (size_t i = 0; i < a->leafs.size(); ++i)
    if (a->leafs[i] != -b->leafs[i]) return false;
  for (size_t i = 0; i < a->children.size(); ++i) {
    const DummyTreeNode* ca = a->children[i];
    const DummyTreeNode* cb = b->children[i];
    if (ca->negFunc != cb->thisFunc && cb->negFunc != ca->thisFunc) return false;
  }
  return true;
}

namespace {
inline uint64_t mix64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}
}  // namespace

uint64_t DummyTreeNode::fingerprint(bool negated) const {
  assert(type == AND || type == OR);
  assert(!negated || children.empty());
  int t = negated ? (type == AND ? OR : AND) : type;
  uint64_t h = mix64(static_cast<uint64_t>(t) * 0x9e3779b97f4a7c15ULL +
                     (static_cast<uint64_t>(leafs.size()) << 32) + children.size());
  for (const DummyTreeNode* c : children)
    h = mix64(h ^ static_cast<uint32_t>(c->thisFunc)) + 0x632be59bd9b4e019ULL;
  for (int l : leafs) h = mix64(h ^ static_cast<uint32_t>(negated ? -l : l));
  return h;
}

int FunctionHash::first(int key) const {
  assert(key >= 0 && key < HASH_KEYS);
  if (head.empty()) return -1;
  int i = head[static_cast<unsigned>(key) & mask];
  while (i >= 0 && entries[i].key != key) i = entries[i].next;
  return i;
}

int FunctionHash::next(int i) const {
  int key = entries[i].key;
  i = entries[i].next;
  while (i >= 0 && entries[i].key != key) i = entries[i].next;
  return i;
}

int FunctionHash::firstSame(int key, uint64_t fp) const {
  assert(key >= 0 && key < HASH_KEYS);
  if (fpHead.empty()) return -1;
  int i = fpHead[static_cast<unsigned>(fp) & fpMask];
  while (i >= 0 && (entries[i].fp != fp || entries[i].key != key)) i = entries[i].fpNext;
  return i;
}

int FunctionHash::nextSame(int i) const {
  const uint64_t fp = entries[i].fp;
  const int key = entries[i].key;
  i = entries[i].fpNext;
  while (i >= 0 && (entries[i].fp != fp || entries[i].key != key)) i = entries[i].fpNext;
  return i;
}

void FunctionHash::link(int i) {
  Entry& e = entries[i];
  unsigned slot = static_cast<unsigned>(e.key) & mask;
  e.next = -1;
  if (head[slot] < 0) {
    head[slot] = i;
    used.push_back(static_cast<int>(slot));
  } else {
    entries[tail[slot]].next = i;
  }
  tail[slot] = i;
  unsigned fslot = static_cast<unsigned>(e.fp) & fpMask;
  e.fpNext = -1;
  if (fpHead[fslot] < 0) {
    fpHead[fslot] = i;
    fpUsed.push_back(static_cast<int>(fslot));
  } else {
    entries[fpTail[fslot]].fpNext = i;
  }
  fpTail[fslot] = i;
}

// Doubles the tables (the key table stops growing beyond the keys' own
// range) and links every entry again in insertion order, which keeps each
// bucket's order.
void FunctionHash::grow() {
  size_t size = head.empty() ? 256 : 2 * head.size();
  if (!head.empty() && head.size() >= (1u << 19)) size = head.size();
  head.assign(size, -1);
  tail.assign(size, -1);
  used.clear();
  mask = static_cast<unsigned>(size - 1);
  size_t fpSize = fpHead.empty() ? 256 : 2 * fpHead.size();
  fpHead.assign(fpSize, -1);
  fpTail.assign(fpSize, -1);
  fpUsed.clear();
  fpMask = static_cast<unsigned>(fpSize - 1);
  for (size_t i = 0; i < entries.size(); ++i) link(static_cast<int>(i));
}

void FunctionHash::add(int key, uint64_t fp, DummyTreeNode* node) {
  assert(key >= 0 && key < HASH_KEYS);
  if (fpHead.empty() || entries.size() >= fpHead.size()) grow();
  entries.push_back({node, fp, key, -1, -1});
  link(static_cast<int>(entries.size()) - 1);
}

void FunctionHash::clear() {
  for (int slot : used) head[slot] = tail[slot] = -1;
  used.clear();
  for (int slot : fpUsed) fpHead[slot] = fpTail[slot] = -1;
  fpUsed.clear();
  entries.clear();
}

namespace {
// Naming of one node whose children have all been named (steps 3 to 6 of the
// walk). Copies that get no negation id are collected so that they can take
// the one found later for their function.
void nameNode(DummyTreeNode* n, FunctionHash& hashMap,
              std::vector<DummyTreeNode*>& functions, int firstId,
              std::vector<DummyTreeNode*>& copies) {
  for (DummyTreeNode* c : n->children) n->qGates += c->qGates;
  if (n->isQuantifier()) {
    n->qGates += 1;
    return;
  }
  if (n->type != DummyTreeNode::AND && n->type != DummyTreeNode::OR) return;
  if (n->qGates > 0) return;
  n->sortChildren();
  int key = n->hashValue(false, firstId);
  const uint64_t fp = n->fingerprint(false);
  DummyTreeNode* same = nullptr;
  // Only a node of the same fingerprint can be the same function.
  for (int i = hashMap.firstSame(key, fp); i >= 0; i = hashMap.nextSame(i)) {
    DummyTreeNode* r = hashMap.node(i);
    if (sameFunc(r, n, false)) {
      same = r;
      break;
    }
  }
  if (same != nullptr) {
    n->thisFunc = same->thisFunc;
    if (same->negFunc != 0) {
      n->negFunc = same->negFunc;
      return;
    }
  } else {
    assert(functions.size() < static_cast<size_t>(INT_MAX - firstId));
    n->thisFunc = firstId + static_cast<int>(functions.size());
    functions.push_back(n);
    hashMap.add(key, fp, n);
    same = n;
  }
  int negKey = n->hashValue(true, firstId);
  // Without children the negation has a fingerprint of its own; with them
  // sameFunc accepts the ids of either side, so the whole bucket is looked at.
  const bool byPrint = n->children.empty();
  const uint64_t negFp = byPrint ? n->fingerprint(true) : 0;
  for (int i = byPrint ? hashMap.firstSame(negKey, negFp) : hashMap.first(negKey); i >= 0;
       i = byPrint ? hashMap.nextSame(i) : hashMap.next(i)) {
    DummyTreeNode* m = hashMap.node(i);
    if (sameFunc(m, n, true)) {
      // A copy can find a negation that its first occurrence missed (the
      // children it was compared with knew less); record it there too.
      if (same != n) same->negFunc = m->thisFunc;
      m->negFunc = n->thisFunc;
      n->negFunc = m->thisFunc;
      return;
    }
  }
  if (same != n) copies.push_back(n);
}
}  // namespace

void DummyTreeNode::nameFunctions(FunctionHash& hashMap,
                                  std::vector<DummyTreeNode*>& functions, int firstId) {
  struct Frame {
    DummyTreeNode* node;
    size_t next;
  };
  std::vector<Frame> stack;
  std::vector<DummyTreeNode*> copies;
  Common::checkTime();
  auto enter = [&stack](DummyTreeNode* n) {
    nodeTimeCheck();
    assert(n != nullptr);
    assert(n->dummyValue == 3 && "dummyValue == 3");
    n->thisFunc = 0;
    n->negFunc = 0;
    n->qGates = 0;
    stack.push_back({n, 0});
  };
  enter(this);
  while (!stack.empty()) {
    Frame& f = stack.back();
    DummyTreeNode* n = f.node;
    if (f.next < n->children.size()) {
      DummyTreeNode* c = n->children[f.next++];
      enter(c);
      continue;
    }
    stack.pop_back();
    nameNode(n, hashMap, functions, firstId, copies);
  }
  // Every copy takes the negation id that its function has by now, so that
  // no pass assumes a function true below an assumption of its negation
  // without seeing the clash.
  for (DummyTreeNode* c : copies)
    if (c->negFunc == 0) c->negFunc = functions[c->thisFunc - firstId]->negFunc;
}

void DummyTreeNode::fixLeafs() {
  leafs.erase(std::remove(leafs.begin(), leafs.end(), 0), leafs.end());
  children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
}

namespace {
void deleteSubTree(DummyTreeNode* n) {
  n->wipeOut();
  delete n;
}

// Withdraws what a conjunction (s = 1) or disjunction (s = -1) assumed for
// its non-zero literals before position endLeaf and its children before
// position endChild.
void withdraw(DummyTreeNode* n, IntSet& ctx, int s, size_t endLeaf, size_t endChild) {
  for (size_t j = 0; j < endLeaf; ++j)
    if (n->leafs[j] != 0) ctx.del(s * n->leafs[j]);
  for (size_t j = 0; j < endChild; ++j) {
    DummyTreeNode* c = n->children[j];
    if (c == nullptr) continue;
    int id = s > 0 ? c->thisFunc : c->negFunc;
    if (id != 0) ctx.del(id);
  }
}
}  // namespace

bool DummyTreeNode::checkDown(IntSet& ctx) {
  struct Frame {
    DummyTreeNode* node;
    size_t next;
    bool changed;
  };
  std::vector<Frame> stack;
  // Looks at a node's own literals and children under the context and, unless
  // that settles the node, leaves it on the stack with its assumptions added.
  // Returns true with the node's result in res when it is settled at once.
  Common::checkTime();
  auto enter = [&stack, &ctx](DummyTreeNode* n, bool& res) -> bool {
    for (;;) {
      nodeTimeCheck();
      if (n->dummyValue != 3) {
        res = false;
        return true;
      }
      n->sortChildren();
      if (n->isQuantifier() || n->type == NOT) {
        assert(n->children.size() == 1 && "children.size() == 1");
        n = n->children[0];
        continue;
      }
      break;
    }
    assert(n->type == AND || n->type == OR);
    int s = n->type == AND ? 1 : -1;
    bool changed = false;
    for (size_t i = 0; i < n->leafs.size(); ++i) {
      int l = n->leafs[i];
      if (l == 0) continue;
      int v = ctx.value(l);
      if (v == 3) {
        ctx.add(s * l);
      } else if (v == n->downValue) {
        n->leafs[i] = 0;
        changed = true;
      } else {
        n->dummyValue = v;
        withdraw(n, ctx, s, i, 0);
        res = true;
        return true;
      }
    }
    for (size_t i = 0; i < n->children.size(); ++i) {
      DummyTreeNode* c = n->children[i];
      if (c == nullptr) continue;
      assert((c->thisFunc != 0 || n->qGates > 0) && "children[i]->thisFunc != 0 || qGates > 0");
      int val = c->thisFunc != 0 ? ctx.value(c->thisFunc) : 3;
      // Both the child and its negation assumed can only follow from a
      // contradictory context; the negation wins, which is as good as any
      // value there.
      int w = (c->negFunc != 0 && ctx.value(c->negFunc) == 1) ? 0 : val;
      if (w == 3) {
        int id = s > 0 ? c->thisFunc : c->negFunc;
        if (id != 0) ctx.add(id);
      } else if (w == n->downValue) {
        n->children[i] = nullptr;
        deleteSubTree(c);
        changed = true;
      } else {
        n->dummyValue = w;
        withdraw(n, ctx, s, n->leafs.size(), i);
        res = true;
        return true;
      }
    }
    n->fixLeafs();
    stack.push_back({n, 0, changed});
    return false;
  };
  // Withdraws the assumptions of a node whose children have all been looked
  // at and gives its result.
  auto leave = [&ctx](DummyTreeNode* n, bool changed) -> bool {
    int s = n->type == AND ? 1 : -1;
    for (int l : n->leafs) {
      assert(l != 0 && "leafs[i] != 0");
      (void)l;
    }
    withdraw(n, ctx, s, n->leafs.size(), n->children.size());
    if (n->leafs.empty() && n->children.empty()) {
      n->dummyValue = n->downValue;
      changed = true;
    }
    return changed;
  };

  bool res = false;
  if (enter(this, res)) return res;
  for (;;) {
    Frame& f = stack.back();
    DummyTreeNode* n = f.node;
    if (f.next < n->children.size()) {
      DummyTreeNode* c = n->children[f.next++];
      bool r = false;
      if (enter(c, r)) stack.back().changed |= r;
      continue;
    }
    bool r = leave(n, f.changed);
    stack.pop_back();
    if (stack.empty()) return r;
    stack.back().changed |= r;
  }
}

int DummyTreeNode::fixTree() {
  struct Frame {
    DummyTreeNode* node;
    size_t i;
  };
  std::vector<Frame> stack;
  // Settles a node at once (decided, or a quantifier chain over a decided
  // node) or leaves its scope on the stack.
  auto enter = [&stack](DummyTreeNode* n, int& r) -> bool {
    if (n->dummyValue != 3) {
      r = n->dummyValue;
      return true;
    }
    while (n->isQuantifier()) {
      assert(n->children.size() == 1 && "children.size() == 1");
      DummyTreeNode* c = n->children[0];
      if (c->dummyValue != 3) {
        r = c->dummyValue;
        return true;
      }
      n = c;
    }
    stack.push_back({n, 0});
    return false;
  };

  int r = 3;
  if (enter(this, r)) return r;
  bool haveChildResult = false;
  for (;;) {
    Frame& f = stack.back();
    DummyTreeNode* n = f.node;
    bool done = false;
    int out = 3;
    if (haveChildResult) {
      haveChildResult = false;
      if (n->type == NOT) {
        done = true;
        out = r == 3 ? 3 : opposite(r);
      } else if (r == n->upValue) {
        done = true;
        out = r;
      } else if (r == n->downValue) {
        DummyTreeNode* c = n->children[f.i];
        n->children[f.i] = n->children.back();
        n->children.pop_back();
        deleteSubTree(c);
      } else {
        ++f.i;
      }
    } else if (f.i < n->children.size()) {
      if (enter(n->children[f.i], r)) haveChildResult = true;
      continue;
    } else {
      done = true;
      if (n->leafs.empty() && n->children.empty()) {
        n->dummyValue = n->downValue;
        out = n->dummyValue;
      }
    }
    if (done) {
      stack.pop_back();
      if (stack.empty()) return out;
      r = out;
      haveChildResult = true;
    }
  }
}

int dummyTreePreproc(DummyTreeNode* top, int base, int* allVars) {
  const int firstId = base + 1;
  FunctionHash hashMap;
  std::vector<DummyTreeNode*> functions;
  IntSet context;
  top->nameFunctions(hashMap, functions, firstId);
  context.clear(static_cast<size_t>(firstId) + functions.size());
  int result = 3;
  for (;;) {
    if (!top->checkDown(context)) {
      *allVars = firstId + static_cast<int>(functions.size());
      break;
    }
    Common::checkTime();
    result = top->fixTree();
    if (result != 3) break;
    hashMap.clear();
    functions.clear();
    top->nameFunctions(hashMap, functions, firstId);
    context.clear(static_cast<size_t>(firstId) + functions.size());
  }
  return result;
}

void DummyTreeNode::listLeaves(std::vector<std::string>& names) const {
  for (int l : leafs) {
    assert(l != 0 && "leafs[i] != 0");
    Common::countWork(1);
    names.push_back(l < 0 ? "n" + toSt(-l) : toSt(l));
  }
}

namespace {
std::string funcName(int id) { return "f" + toSt(id); }

// Builds the gates of a tree. A function is built once; a function built
// under another name than "f" + id (the scope of a quantifier group, the top)
// is recorded as an alias, and "f" + id is joined to it by a one-child AND
// gate when some other occurrence names it.
class TreeBuilder {
 public:
  // With release, every sub-tree below the top is deleted as soon as its
  // gates exist, and its slot in its parent's children becomes null.
  TreeBuilder(GateSink& sink, IntSet& built, bool release)
      : sink(sink), built(built), release(release) {}

  void build(DummyTreeNode* top, const std::string& topName) {
    DummyTreeNode* scope = enterChain(top);
    bool canonical = scope->thisFunc != 0 && topName == funcName(scope->thisFunc);
    startNode(scope, topName, canonical);
    while (!stack.empty()) {
      Frame& f = stack.back();
      DummyTreeNode* n = f.node;
      if (f.next < n->children.size()) {
        const size_t slot = f.next++;
        DummyTreeNode* c = n->children[slot];
        bool hasId = c->thisFunc != 0;
        names.push_back(hasId ? funcName(c->thisFunc) : getNewName());
        DummyTreeNode* cs = enterChain(c);
        std::string childName = names.back();
        const size_t depth = stack.size();
        startNode(cs, std::move(childName), hasId);
        if (stack.size() > depth) {
          stack.back().held = c;
          stack.back().slot = slot;
        } else if (release) {
          n->children[slot] = nullptr;
          deleteTree(c);
        }
        continue;
      }
      // One array serves every gate's child names.
      childNames.assign(std::make_move_iterator(names.begin() + f.namesStart),
                        std::make_move_iterator(names.end()));
      names.resize(f.namesStart);
      sink.addGate(f.name, n->type, childNames);
      bool canon = f.canonical;
      std::string name = std::move(f.name);
      DummyTreeNode* held = f.held;
      const size_t slot = f.slot;
      stack.pop_back();
      markBuilt(n, name, canon);
      if (release && held != nullptr) {
        stack.back().node->children[slot] = nullptr;
        deleteTree(held);
      }
    }
  }

 private:
  struct Frame {
    DummyTreeNode* node;
    std::string name;
    bool canonical;
    size_t next;
    size_t namesStart;
    // The node in the parent's children at slot whose chain ends in node;
    // none for the top.
    DummyTreeNode* held;
    size_t slot;
  };

  // Adds the quantifier groups of a chain with the NOT gates of their
  // variables; returns the scope.
  DummyTreeNode* enterChain(DummyTreeNode* n) {
    while (n->isQuantifier()) {
      std::vector<std::string> vars;
      n->listLeaves(vars);
      sink.addQuantifier(vars, n->type == DummyTreeNode::FORALL ? 17 : 16);
      for (const std::string& v : vars) {
        childNames.assign(1, v);
        sink.addGate("n" + v, 4, childNames);
      }
      assert(n->children.size() == 1 && "children.size() == 1");
      n = n->children[0];
    }
    assert(n->type == DummyTreeNode::AND || n->type == DummyTreeNode::OR);
    return n;
  }

  // The name under which a built function can be referred to.
  std::string refName(int id) {
    auto it = alias.find(id);
    return it == alias.end() ? funcName(id) : it->second;
  }

  void markBuilt(DummyTreeNode* n, const std::string& name, bool canonical) {
    if (n->thisFunc == 0) return;
    built.add(n->thisFunc);
    if (!canonical) alias.emplace(n->thisFunc, name);
  }

  void startNode(DummyTreeNode* n, std::string name, bool canonical) {
    int id = n->thisFunc;
    if (id != 0 && built.value(id) == 1) {
      auto it = alias.find(id);
      if (canonical) {
        if (it != alias.end()) {
          std::vector<std::string> child(1, it->second);
          sink.addGate(name, 2, child);
          alias.erase(it);
        }
      } else {
        std::vector<std::string> child(1, refName(id));
        sink.addGate(name, 2, child);
      }
      return;
    }
    if (n->negFunc != 0 && built.value(n->negFunc) == 1) {
      std::vector<std::string> child(1, refName(n->negFunc));
      sink.addGate(name, 4, child);
      markBuilt(n, name, canonical);
      return;
    }
    size_t start = names.size();
    n->listLeaves(names);
    stack.push_back({n, std::move(name), canonical, 0, start, nullptr, 0});
  }

  GateSink& sink;
  IntSet& built;
  const bool release;
  std::unordered_map<int, std::string> alias;
  std::vector<Frame> stack;
  std::vector<std::string> names;
  std::vector<std::string> childNames;
};

class CircuitSink : public GateSink {
 public:
  explicit CircuitSink(Circuit& circuit) : circuit(circuit) {}
  void addQuantifier(std::vector<std::string>& names, int kind) override {
    circuit.addQuantifier(names, kind);
  }
  void addGate(const std::string& name, int kind, std::vector<std::string>& childNames) override {
    circuit.addGate(name, kind, childNames);
  }

 private:
  Circuit& circuit;
};
}  // namespace

void DummyTreeNode::makeCircuit(GateSink& sink, std::string name, IntSet& built) {
  TreeBuilder(sink, built, false).build(this, name);
}

// The tree is not needed once its gates exist: releasing each part as soon as
// it is built keeps the tree and the circuit from being held in full at once.
void DummyTreeNode::makeCircuit(Circuit& circuit, std::string name, IntSet& built) {
  CircuitSink sink(circuit);
  TreeBuilder(sink, built, true).build(this, name);
}

void DummyTreeNode::wipeOut() {
  // The nodes still to go are chained through their parent links, so this
  // takes no memory: it also runs while a refused allocation unwinds.
  DummyTreeNode* waiting = nullptr;
  auto enter = [&waiting](DummyTreeNode* n) {
    if (n == nullptr) return;
    n->parent = waiting;
    waiting = n;
  };
  for (DummyTreeNode* c : children) enter(c);
  std::vector<DummyTreeNode*>().swap(children);
  while (waiting != nullptr) {
    DummyTreeNode* n = waiting;
    if (!n->children.empty()) {
      DummyTreeNode* c = n->children.back();
      n->children.pop_back();
      enter(c);
      continue;
    }
    waiting = n->parent;
    delete n;
  }
}

void deleteTree(DummyTreeNode* top) {
  if (top == nullptr) return;
  top->wipeOut();
  delete top;
}
