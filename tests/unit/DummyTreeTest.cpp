// The block-tree pre-solver: canonical order, hashing, structural comparison,
// the simplifying passes and the circuit construction, checked on trees
// built directly, with the building operations recorded.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AllocationHooks.h"
#include "Common.h"
#include "DummyTree.h"
#include "TestScale.h"

namespace {
// Builds small and very deep formula trees by hand, runs the pre-solver over them and compares the
// verdict, the rewritten tree or the emitted gates with worked results. Trees come from the
// helpers C, D, E and A, and a Tree handle owns the root and, through it, the whole structure.
// Most simplification tests go through presolve, which rewrites the tree in place and, if it stays
// open, sends its circuit to a Recorder. The expected texts depend on function ids and on the
// global counter Common::tmp, so that counter has to be reset before a tree whose groups take
// temporary names.
typedef DummyTreeNode Node;

// Allocates a node and hangs the kids under it, setting their parent links. The kids are owned
// through the parent from then on, so a subtree may be passed to one block only, and only the root
// belongs in a Tree.
Node* block(int type, std::vector<int> pos, std::vector<int> neg, std::vector<Node*> kids) {
  Node* n = new Node(type);
  for (int v : pos) n->leafs.push_back(v);
  for (int v : neg) n->leafs.push_back(-v);
  for (Node* k : kids) {
    n->children.push_back(k);
    k->parent = n;
  }
  return n;
}
// Literals are written signed here: C({1, -2}) holds 1 and the negation of 2.
Node* C(std::vector<int> lits, std::vector<Node*> kids = {}) {
  return block(Node::AND, lits, {}, kids);
}
Node* D(std::vector<int> lits, std::vector<Node*> kids = {}) {
  return block(Node::OR, lits, {}, kids);
}
// A quantifier group keeps its variables in leafs and has exactly one child, its scope.
Node* E(std::vector<int> vars, Node* scope) { return block(Node::EXISTS, vars, {}, {scope}); }
Node* A(std::vector<int> vars, Node* scope) { return block(Node::FORALL, vars, {}, {scope}); }

// Releases the whole tree below the node, so a handle must hold a root and never a node that has a
// parent.
struct TreeDeleter {
  void operator()(Node* n) const { deleteTree(n); }
};
typedef std::unique_ptr<Node, TreeDeleter> Tree;

// Records the building operations, one line per call.
class Recorder : public GateSink {
 public:
  // A line is the call's letter, then its numbers and names: "Q 16 2 1" quantifies 2 and 1
  // existentially (17 is universal), and "G f4 2 2" defines f4 as a gate of kind 2 over the child
  // 2. Kind 2 is a conjunction, 3 a disjunction and 4 a negation.
  std::vector<std::string> calls;
  std::set<std::string> defined;
  std::set<std::string> used;

  void addQuantifier(std::vector<std::string>& names, int kind) override {
    std::string s = "Q " + std::to_string(kind);
    for (const std::string& n : names) {
      s += " " + n;
      defined.insert(n);
    }
    calls.push_back(s);
  }
  void addGate(const std::string& name, int kind, std::vector<std::string>& childNames) override {
    std::string s = "G " + name + " " + std::to_string(kind);
    for (const std::string& n : childNames) {
      s += " " + n;
      used.insert(n);
    }
    calls.push_back(s);
    defined.insert(name);
  }
  // Names used as children that nothing defines.
  std::vector<std::string> undefined() const {
    // Compares the two sets after the whole build, so a name that is used before its definition
    // still counts as defined. The order itself is checked only by the exact texts and by the
    // checker of the deep chains.
    std::vector<std::string> out;
    for (const std::string& n : used)
      if (!defined.count(n)) out.push_back(n);
    return out;
  }
};

class DummyTreeTest : public ::testing::Test {
 protected:
  // These are globals shared by the whole test program. The widest limit keeps the clock from
  // ending a run, and a zero counter makes the first temporary name tmp0.
  void SetUp() override {
    Common::timeout = UINT32_MAX;
    Common::start_time = Common::processorTicks();
    Common::tmp = 0;
  }
};

// Runs the pre-solver on a tree over `count` variables and, when it stays
// open, builds it into a recorder under "output".
struct Presolved {
  // 0 means the formula is false, 1 that it is true, and 3 that it is still open and has a circuit
  // to build.
  int result;
  int allVars;
  Recorder rec;
};
Presolved presolve(Node* top, int count) {
  Presolved p;
  // The value -1 shows whether the pre-solver wrote a size; the tests of decided and stopped runs
  // expect it to stay.
  p.allVars = -1;
  p.result = dummyTreePreproc(top, count + 1, &p.allVars);
  if (p.result == 3) {
    // Function ids start at the variable count plus 2, and allVars is one past the greatest id.
    // With 2 variables and two functions the ids are 4 and 5 and allVars is 6, so an id can index
    // this set directly.
    IntSet built;
    built.clear(static_cast<size_t>(p.allVars));
    top->makeCircuit(p.rec, "output", built);
  }
  return p;
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + "\n";
  return s;
}
}  // namespace

TEST_F(DummyTreeTest, HashOfTheWorkedExample) {
  // Count 3, so the first function id is 5.
  Tree c(C({2, -1}));
  // Starting from 1, literal 2 gives 5 + 2 + 1021 = 1028, and literal -1 gives (5 - 1 + 1021 *
  // 1028) % 104729 = 2302. A conjunction doubles this to 4604. The negated hash flips the literals
  // and the type: 1024, then 102949, then 2 * 102949 + 1 = 205899.
  EXPECT_EQ(c->hashValue(false, 5), 4604);
  EXPECT_EQ(c->hashValue(true, 5), 205899);
  Tree d(D({-2, 1}));
  // The dual node hashes to the negated hash of c, which is what lets a function and its negation
  // be found under one key.
  EXPECT_EQ(d->hashValue(false, 5), 205899);
}

TEST_F(DummyTreeTest, HashFoldsChildIdsAndTheirNegations) {
  // Children enter the hash before the literals, and only through their ids, so the contents of
  // the two disjunctions play no part.
  Tree n(C({3}, {D({1}), D({2})}));
  n->children[0]->thisFunc = 7;
  n->children[0]->negFunc = 9;
  n->children[1]->thisFunc = 6;
  // h = 1; child 7: (5 + 14 + 1021) = 1040; child 6: (5 + 12 + 1021 * 1040) % 104729;
  // literal 3; conjunction: low bit 0.
  int64_t h = 1;
  h = (5 + 2 * 7 + 1021 * h) % 104729;
  h = (5 + 2 * 6 + 1021 * h) % 104729;
  h = (5 + 3 + 1021 * h) % 104729;
  EXPECT_EQ(n->hashValue(false, 5), 2 * h);
  int64_t g = 1;
  g = (5 + 2 * 9 + 1021 * g) % 104729;
  // The second child has no known negation, and its negFunc of 0 goes into the sum as it is.
  g = (5 + 0 + 1021 * g) % 104729;
  g = (5 - 3 + 1021 * g) % 104729;
  EXPECT_EQ(n->hashValue(true, 5), 2 * g + 1);
}

TEST_F(DummyTreeTest, CanonicalOrder) {
  Tree n(C({1, -2, 3, -5, 5}, {D({1}), D({2}), D({3}), D({4})}));
  int ids[] = {4, 9, 4, 6};
  for (int i = 0; i < 4; ++i) n->children[i]->thisFunc = ids[i];
  Node* firstFour = n->children[0];
  Node* secondFour = n->children[2];
  n->sortChildren();
  // Literals go by falling magnitude whatever their sign, and of an equal pair the positive one
  // comes first: 5 before -5.
  EXPECT_EQ(n->leafs, (std::vector<int>{5, -5, 3, -2, 1}));
  ASSERT_EQ(n->children.size(), 4u);
  EXPECT_EQ(n->children[0]->thisFunc, 9);
  EXPECT_EQ(n->children[1]->thisFunc, 6);
  EXPECT_EQ(n->children[2], firstFour);  // equal ids keep their order
  EXPECT_EQ(n->children[3], secondFour);

  // True means that the first argument ranks below the second and so ends up behind it in a sorted
  // node. Equal literals must give false, as a strict ordering requires.
  EXPECT_TRUE(compareLeafs(1, -2));
  EXPECT_TRUE(compareLeafs(-2, 2));
  EXPECT_FALSE(compareLeafs(2, -2));
  EXPECT_FALSE(compareLeafs(3, 3));
}

TEST_F(DummyTreeTest, CanonicalOrderKeepsEqualIdsInOrderBeyondSixteenChildren) {
  std::vector<Node*> kids;
  for (int i = 0; i < 40; ++i) kids.push_back(D({1}));
  Tree n(C({}, kids));
  // The ids run 0, 11, 10, 0, 10, 11 and repeat, so each of the three values has many holders
  // spread over the list. A sort that is not stable can still look stable on a handful of
  // elements, hence the forty children.
  for (int i = 0; i < 40; ++i) n->children[i]->thisFunc = i % 3 == 0 ? 0 : 10 + i % 2;
  std::vector<Node*> zeros, tens, elevens;
  for (Node* k : n->children)
    (k->thisFunc == 0 ? zeros : k->thisFunc == 10 ? tens : elevens).push_back(k);
  n->sortChildren();
  std::vector<Node*> expected = elevens;
  expected.insert(expected.end(), tens.begin(), tens.end());
  expected.insert(expected.end(), zeros.begin(), zeros.end());
  EXPECT_EQ(n->children, expected);
}

TEST_F(DummyTreeTest, StructuralComparison) {
  struct Row {
    std::function<Node*()> a, b;
    bool negated;
    bool same;
    const char* what;
  };
  // Gives each child its pair of thisFunc and negFunc by hand, because the comparison looks at
  // children through these ids and no naming pass has run here.
  auto withKids = [](Node* n, std::vector<std::pair<int, int>> ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
      n->children[i]->thisFunc = ids[i].first;
      n->children[i]->negFunc = ids[i].second;
    }
    return n;
  };
  // For the negated question the types must differ, the literals must be opposite, and each pair
  // of children must be known as negations. It is enough that one side knows: ids 7 and 8 match if
  // either the 8 records 7 or the 7 records 8. Two quantifier nodes never compare as the same,
  // even with equal contents.
  std::vector<Row> rows = {
      {[] { return C({2, -1}); }, [] { return C({2, -1}); }, false, true, "equal literals"},
      {[] { return C({2, -1}); }, [] { return D({2, -1}); }, false, false, "other type"},
      {[] { return C({2, -1}); }, [] { return C({2}); }, false, false, "fewer literals"},
      {[] { return C({2, -1}); }, [] { return D({-2, 1}); }, true, true, "dual"},
      {[] { return C({2, -1}); }, [] { return C({-2, 1}); }, true, false, "dual needs other type"},
      {[&] { return withKids(C({}, {D({1})}), {{7, 0}}); },
       [&] { return withKids(D({}, {C({1})}), {{8, 7}}); }, true, true, "child negation known on b"},
      {[&] { return withKids(C({}, {D({1})}), {{7, 8}}); },
       [&] { return withKids(D({}, {C({1})}), {{8, 0}}); }, true, true, "child negation known on a"},
      {[&] { return withKids(C({}, {D({1})}), {{7, 0}}); },
       [&] { return withKids(D({}, {C({1})}), {{8, 0}}); }, true, false, "child negation unknown"},
      {[&] { return withKids(C({}, {D({1})}), {{7, 0}}); },
       [&] { return withKids(C({}, {D({1})}), {{7, 3}}); }, false, true, "same child ids"},
      {[] { return E({1}, C({1})); }, [] { return E({1}, C({1})); }, false, false, "quantifier"},
  };
  for (const Row& r : rows) {
    Tree a(r.a()), b(r.b());
    EXPECT_EQ(sameFunc(a.get(), b.get(), r.negated), r.same) << r.what;
  }
}

TEST_F(DummyTreeTest, IntSetCountsAssumptions) {
  IntSet s;
  s.clear(10);
  // A literal that is not assumed reads as 3, an assumed one as 1 and the opposite of an assumed
  // one as 0.
  EXPECT_EQ(s.value(3), 3);
  s.add(3);
  s.add(3);
  EXPECT_EQ(s.value(3), 1);
  EXPECT_EQ(s.value(-3), 0);
  s.add(-4);
  EXPECT_EQ(s.value(4), 0);
  EXPECT_EQ(s.value(-4), 1);
  s.del(3);
  // 3 was added twice, so one removal leaves it assumed. Nested scopes rely on this when an inner
  // one repeats an assumption of an outer one.
  EXPECT_EQ(s.value(3), 1);
  s.del(3);
  s.del(-4);
  EXPECT_EQ(s.value(3), 3);
  EXPECT_EQ(s.value(-4), 3);
  s.clear(20);
  EXPECT_EQ(s.values.size(), 20u);
  for (int v : s.values) EXPECT_EQ(v, 0);
}

TEST_F(DummyTreeTest, MakeCircuitWorkedExample) {
  // e 1, a 2 over (1 or (2 and -1)): -1 goes, assumed false in the disjunction.
  Tree t(E({1}, A({2}, D({1}, {C({2, -1})}))));
  Presolved p = presolve(t.get(), 2);
  ASSERT_EQ(p.result, 3);
  EXPECT_EQ(p.allVars, 6);  // count 2 + 2 + two functions
  // The inner conjunction keeps only 2 and still becomes a gate of its own, f4. The scope of the
  // last quantifier is not called f5 after its id but takes the name handed to makeCircuit.
  EXPECT_EQ(join(p.rec.calls), join({"Q 16 1", "G n1 4 1", "Q 17 2", "G n2 4 2", "G f4 2 2",
                                     "G output 3 1 f4"}));
}

TEST_F(DummyTreeTest, PresolverDecides) {
  struct Row {
    std::function<Node*()> tree;
    int count;
    int result;
    const char* what;
  };
  // In the "only shrinks" row the top conjunction assumes 1, so the inner conjunction with -1 is
  // false and drops out, leaving 1 and (2), which is open. In the next row the disjunction also
  // holds -1 itself, so nothing is left in it and the whole formula is false.
  std::vector<Row> rows = {
      {[] { return C({1, -1}); }, 1, 0, "conjunction of a literal and its negation"},
      {[] { return E({1}, D({1, -1})); }, 1, 1, "disjunction of a literal and its negation"},
      {[] { return E({1}, C({})); }, 1, 1, "empty conjunction as the scope"},
      {[] { return E({1}, D({})); }, 1, 0, "empty disjunction as the scope"},
      {[] { return E({1}, C({1}, {D({})})); }, 1, 0, "empty disjunction in the top conjunction"},
      {[] { return E({1, 2}, C({1}, {D({2}, {C({-1})})})); }, 2, 3, "only shrinks"},
      {[] { return E({1, 2}, C({1}, {D({-1}, {C({-1, 2})})})); }, 2, 0,
       "both ways down the same literal"},
      {[] { return E({1}, D({1}, {E({2}, C({-1}, {D({}, {C({1, 2})})}))})); }, 2, 3,
       "shrinks through a nested quantifier"},
      {[] { return E({1, 2}, C({1}, {A({2}, D({-1}, {C({-1})}))})); }, 2, 0,
       "scope of a nested quantifier becomes false"},
      {[] { return E({1, 2}, D({}, {C({1, 2}), C({1, 2})})); }, 2, 3, "equal disjuncts stay"},
      {[] { return E({1, 2}, D({}, {C({1, 2}), D({-1, -2})})); }, 2, 1,
       "a function or its negation"},
      {[] { return E({1, 2}, C({}, {C({1, 2}), D({-1, -2})})); }, 2, 0,
       "a function and its negation"},
  };
  for (const Row& r : rows) {
    Tree t(r.tree());
    Presolved p = presolve(t.get(), r.count);
    EXPECT_EQ(p.result, r.result) << r.what;
    if (p.result == 3) {
      EXPECT_TRUE(p.rec.undefined().empty()) << r.what;
    }
  }
}

TEST_F(DummyTreeTest, LiteralAssumedFalseInsideDisjunctionIsRemoved) {
  // 1 or (-1 and 2): the conjunction keeps only 2.
  Tree t(E({1, 2}, D({1}, {C({-1, 2})})));
  Presolved p = presolve(t.get(), 2);
  ASSERT_EQ(p.result, 3);
  // Variables are listed from the greatest down, and each one gets its negation gate even if no
  // gate uses it.
  EXPECT_EQ(join(p.rec.calls), join({"Q 16 2 1", "G n2 4 2", "G n1 4 1", "G f4 2 2",
                                     "G output 3 1 f4"}));
}

TEST_F(DummyTreeTest, EqualDisjunctsInAConjunctionGoButStayInADisjunction) {
  {
    Tree t(E({1, 2, 3}, C({3}, {D({1, 2}), D({1, 2})})));
    Presolved p = presolve(t.get(), 3);
    ASSERT_EQ(p.result, 3);
    // One copy of the disjunction is left, with id 5, the first id for 3 variables.
    EXPECT_EQ(join(p.rec.calls), join({"Q 16 3 2 1", "G n3 4 3", "G n2 4 2", "G n1 4 1",
                                       "G f5 3 2 1", "G output 2 3 f5"}));
  }
  // Restarts the temporary names, since SetUp runs once for the whole test and not for each block.
  Common::tmp = 0;
  {
    Tree t(E({1, 2, 3}, D({3}, {D({1, 2}), D({1, 2})})));
    Presolved p = presolve(t.get(), 3);
    ASSERT_EQ(p.result, 3);
    // Both copies share id 5, so f5 is built once and listed twice as a child.
    EXPECT_EQ(join(p.rec.calls), join({"Q 16 3 2 1", "G n3 4 3", "G n2 4 2", "G n1 4 1",
                                       "G f5 3 2 1", "G output 3 3 f5 f5"}));
  }
}

TEST_F(DummyTreeTest, NegationAssumedThroughASiblingIsRemoved) {
  // (1 and 2) or (3 and (-1 or -2)): the inner negation goes, 3 stays alone.
  Tree t(E({1, 2, 3}, D({}, {C({1, 2}), C({3}, {D({-1, -2})})})));
  Presolved p = presolve(t.get(), 3);
  ASSERT_EQ(p.result, 3);
  EXPECT_TRUE(p.rec.undefined().empty());
  std::vector<std::string> gates;
  // Drops the quantifier lines and the variables' negation gates, whose names begin with n, and
  // keeps the gates of the functions.
  for (const std::string& c : p.rec.calls)
    if (c[0] == 'G' && c.compare(0, 3, "G n") != 0) gates.push_back(c);
  // The naming walk meets (3) first after the pass: id 5, then (2 1): 6.
  EXPECT_EQ(join(gates), join({"G f6 2 2 1", "G f5 2 3", "G output 3 f6 f5"}));
}

TEST_F(DummyTreeTest, FunctionBuiltSecondIsTheNegationOfTheFirst) {
  // 3 and (4 or A) and (5 or -A), A = (1 and 2): both stay, in separate scopes.
  Tree t(E({1, 2, 3, 4, 5}, C({3}, {D({4}, {C({1, 2})}), D({5}, {D({-1, -2})})})));
  Presolved p = presolve(t.get(), 5);
  ASSERT_EQ(p.result, 3);
  std::vector<std::string> gates;
  for (const std::string& c : p.rec.calls)
    if (c[0] == 'G' && c.compare(0, 3, "G n") != 0) gates.push_back(c);
  // Children are visited from the greatest id down, so f10 and its child f9, (-2 or -1), are built
  // before f8. By then the negation of f7 exists, and f7 becomes a negation gate over f9 instead
  // of a conjunction of 2 and 1.
  EXPECT_EQ(join(gates), join({"G f9 3 n2 n1", "G f10 3 5 f9", "G f7 4 f9", "G f8 3 4 f7",
                               "G output 2 3 f10 f8"}));
}

TEST_F(DummyTreeTest, NestedScopeWithdrawsItsAssumptions) {
  // F and (2 or F) and (2 or 4), F = (1 and 3): the middle disjunction is true
  // through F; its assumption of -2 must not reach (2 or 4).
  Tree t(E({1, 2, 3, 4}, C({}, {C({1, 3}), D({2}, {C({1, 3})}), D({2, 4})})));
  int firstId = 6;
  FunctionHash hash;
  std::vector<Node*> functions;
  Node* top = t->children[0];
  top->nameFunctions(hash, functions, firstId);
  IntSet ctx;
  // The context is indexed by variables and function ids alike, so it has to reach past the last
  // id just given out.
  ctx.clear(static_cast<size_t>(firstId) + functions.size());
  EXPECT_TRUE(t->checkDown(ctx));
  // Every assumption made on the way down must have been taken back. A count left over would act
  // as an assumption in parts of the tree where it does not hold.
  for (int v : ctx.values) EXPECT_EQ(v, 0);
  Node* middle = nullptr;
  Node* last = nullptr;
  // The literals are in canonical order by now, so the disjunction written as (2 or 4) is found as
  // {4, 2}.
  for (Node* k : top->children) {
    if (k->leafs == std::vector<int>{4, 2}) last = k;
    if (k->type == Node::OR && k->leafs == std::vector<int>{2}) middle = k;
  }
  ASSERT_NE(middle, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(middle->dummyValue, 1);
  EXPECT_EQ(last->dummyValue, 3);
  EXPECT_EQ(t->fixTree(), 3);
  ctx.clear(static_cast<size_t>(firstId) + functions.size());  // the context is all 0
  Common::tmp = 0;
  // fixTree has already changed the first tree, so the full run gets a fresh copy.
  Tree again(E({1, 2, 3, 4}, C({}, {C({1, 3}), D({2}, {C({1, 3})}), D({2, 4})})));
  Presolved p = presolve(again.get(), 4);
  ASSERT_EQ(p.result, 3);
  std::vector<std::string> gates;
  for (const std::string& c : p.rec.calls)
    if (c[0] == 'G' && c.compare(0, 3, "G n") != 0) gates.push_back(c);
  // f6 still has both 4 and 2, which shows that the -2 assumed in the middle disjunction did not
  // reach it.
  EXPECT_EQ(join(gates), join({"G f7 2 3 1", "G f6 3 4 2", "G output 2 f7 f6"}));
}

TEST_F(DummyTreeTest, NothingToSimplify) {
  Tree t(E({1, 2, 3}, C({1}, {D({2, 3})})));
  Presolved p = presolve(t.get(), 3);
  ASSERT_EQ(p.result, 3);
  EXPECT_EQ(p.allVars, 3 + 2 + 2);
  EXPECT_EQ(t->children[0]->children[0]->leafs, (std::vector<int>{3, 2}));
}

TEST_F(DummyTreeTest, OrderOfVariablesAndChildNames) {
  Tree t(E({1, 3, 2}, D({1, 3, -2})));
  Presolved p = presolve(t.get(), 3);
  ASSERT_EQ(p.result, 3);
  // The order goes by variable number, so the negated 2 stands between 3 and 1 under its
  // negation's name, n2.
  EXPECT_EQ(join(p.rec.calls), join({"Q 16 3 2 1", "G n3 4 3", "G n2 4 2", "G n1 4 1",
                                     "G output 3 3 n2 1"}));
}

TEST_F(DummyTreeTest, SharedScopeOfTwoGroupsIsJoined) {
  // Two groups whose scopes are the same quantifier-free function.
  Tree t(E({2, 3}, C({}, {E({1}, D({2, 3})), A({4}, D({2, 3}))})));
  Presolved p = presolve(t.get(), 4);
  ASSERT_EQ(p.result, 3);
  EXPECT_TRUE(p.rec.undefined().empty()) << join(p.rec.calls);
  // Scopes of nested groups take temporary names. The first group builds the disjunction as tmp0,
  // and the second finds it already built, so tmp1 is only a conjunction with the single child
  // tmp0.
  EXPECT_EQ(join(p.rec.calls),
            join({"Q 16 3 2", "G n3 4 3", "G n2 4 2", "Q 16 1", "G n1 4 1", "G tmp0 3 3 2",
                  "Q 17 4", "G n4 4 4", "G tmp1 2 tmp0", "G output 2 tmp0 tmp1"}));
}

TEST_F(DummyTreeTest, ScopeSharedWithPlainOccurrencesResolves) {
  struct Row {
    std::function<Node*()> tree;
    int count;
    const char* what;
  };
  // A scope is built under its group's name, such as tmp0, while a plain occurrence goes by f and
  // its id. Each row makes the two meet in a different order or polarity, where a parent could end
  // up naming a gate that was never defined.
  std::vector<Row> rows = {
      {[] { return E({2, 3}, C({}, {D({2, 3}), E({1}, D({2, 3}))})); }, 3,
       "function first, then the scope"},
      {[] {
         return E({2, 3, 5}, C({}, {D({5}, {E({1}, D({2, 3}))}), E({4}, C({4}, {D({2, 3})}))}));
       },
       5, "scope first, then the function"},
      {[] {
         return E({2, 3, 5}, C({}, {D({5}, {E({1}, D({2, 3}))}), E({4}, C({4}, {C({-2, -3})}))}));
       },
       5, "scope first, then its negation"},
      {[] {
         return E({2, 3, 5}, C({}, {D({5}, {E({1}, D({2, 3}))}), E({4}, C({-2, -3}))}));
       },
       5, "negation as the scope of a second group"},
      {[] { return E({2, 3}, C({}, {D({2, 3}), E({1}, C({-2, -3}))})); }, 3,
       "function, then its negation as a scope"},
  };
  for (const Row& r : rows) {
    Common::tmp = 0;
    Tree t(r.tree());
    Presolved p = presolve(t.get(), r.count);
    // A row that the passes decide has no circuit, so there are no names to look at.
    if (p.result != 3) continue;
    EXPECT_TRUE(p.rec.undefined().empty()) << r.what << "\n" << join(p.rec.calls);
  }
}

TEST_F(DummyTreeTest, MillionDeepChains) {
  const int depth = MILLION;
  // Every level assumes 1; the bottom holds -1: false, decided in one pass.
  {
    Node* bottom = C({-1});
    Node* top = bottom;
    // Conjunctions with 1 alternate with disjunctions with -1, and both lead to the assumption of
    // 1 for what lies below. At this depth, code that recursed once per level could exhaust the
    // call stack.
    for (int i = 0; i < depth; ++i) top = (i % 2 ? C : D)({i % 2 ? 1 : -1}, {top});
    Tree t(E({1}, top));
    int allVars = -1;
    int r = dummyTreePreproc(t.get(), 2, &allVars);
    EXPECT_TRUE(r == 0 || r == 1);
    EXPECT_EQ(allVars, -1);
  }
  // Distinct literals: nothing simplifies, so the whole chain is built.
  {
    Node* top = C({depth + 1});
    for (int i = depth; i >= 1; --i) top = (i % 2 ? C : D)({i}, {top});
    std::vector<int> vars;
    for (int i = 1; i <= depth + 1; ++i) vars.push_back(i);
    Tree t(E(vars, top));
    int allVars = -1;
    ASSERT_EQ(dummyTreePreproc(t.get(), depth + 2, &allVars), 3);
    // Children come before their parents here, so every name must be known
    // when it is used.
    struct Checker : GateSink {
      std::vector<char> quantified, definedF;
      size_t calls = 0, unknown = 0;
      static size_t number(const std::string& s, size_t from) {
        return static_cast<size_t>(std::stoul(s.substr(from)));
      }
      static void mark(std::vector<char>& v, size_t i) {
        // Growing to twice the index keeps the number of reallocations small while the ids climb.
        if (v.size() <= i) v.resize(2 * i + 1, 0);
        v[i] = 1;
      }
      static bool has(const std::vector<char>& v, size_t i) { return i < v.size() && v[i]; }
      void addQuantifier(std::vector<std::string>& names, int) override {
        ++calls;
        for (const std::string& n : names) mark(quantified, number(n, 0));
      }
      void addGate(const std::string& name, int, std::vector<std::string>& kids) override {
        ++calls;
        for (const std::string& k : kids) {
          // The first letter tells what a name refers to: f a function's gate, n the negation of a
          // variable, and a bare number the variable itself. The last two count as known once the
          // variable is quantified.
          bool known = k[0] == 'f'   ? has(definedF, number(k, 1))
                       : k[0] == 'n' ? has(quantified, number(k, 1))
                                     : has(quantified, number(k, 0));
          unknown += !known;
        }
        // The top gate is called "output" and has no number, and no other gate uses it as a child.
        if (name[0] == 'f') mark(definedF, number(name, 1));
      }
    } checker;
    IntSet built;
    built.clear(static_cast<size_t>(allVars));
    t->makeCircuit(checker, "output", built);
    EXPECT_EQ(checker.unknown, 0u);
    // One quantifier call, a negation gate for each of the depth + 1 variables, and a gate for
    // each of the depth + 1 functions, the last of them being the output.
    EXPECT_EQ(checker.calls, 1u + (depth + 1) + (depth + 1));
  }
}

// The reader releases its tree while a refused allocation unwinds, so the
// release takes no memory, whatever the tree's depth and width.
TEST_F(DummyTreeTest, DeletingATreeTakesNoMemory) {
  Node* top = C({1});
  // The deep child sits between two small ones, so a release that follows only the first or the
  // last child would not get through the chain.
  for (int i = 0; i < MILLION / 4; ++i) top = (i % 2 ? C : D)({2}, {C({3}), top, D({-3})});
  Node* wide = D({});
  for (int i = 0; i < MILLION / 4; ++i) wide->children.push_back(C({i % 3 + 1}));
  Tree t(E({1, 2, 3}, C({}, {top, wide})));
  // Counting starts only now, after the trees have taken their own memory.
  AllocationCount count;
  t.reset();
  EXPECT_EQ(count.count(), 0u);
}

TEST_F(DummyTreeTest, TimeLimitStopsThePasses) {
  // Limit 0 with the run started long ago: the first check throws.
  Common::timeout = 0;
  Common::start_time = Common::processorTicks() - 5 * 1000000;
  Tree t(E({1, 2}, C({1}, {D({2}, {C({-1})})})));
  int allVars = -1;
  bool thrown = false;
  try {
    dummyTreePreproc(t.get(), 3, &allVars);
  } catch (int e) {
    // The time limit is reported by throwing the int -1, and any other value leaves the test
    // failing.
    thrown = e == -1;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(allVars, -1);
  // The limit is global and would otherwise still be 0 for tests that do not use this fixture.
  Common::timeout = UINT32_MAX;
}
