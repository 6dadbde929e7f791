// The primitive node operations: assignment and its clashes, justification
// and don't care, watch-list walks, justification watches, parent lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Circuit.h"
#include "CircuitBuilder.h"
#include "Common.h"
#include "LearningDB.h"
#include "Reason.h"

namespace {

class DagNodeTest : public CircuitTest {
 protected:
  // The circuit must be built before it is preprocessed, and fields is bound last. From then on
  // the undo records and announcements made by node calls can be read from fields.
  void setUpCircuit(const std::string& text) {
    Common::preprocess = false;
    build(text);
    circuit->preprocess();
    fields.bind(*circuit);
  }
  // Assigns at decision level 2, with the current undo length as trail position. The result is 0
  // without a clash and 1 or -1 with one; already reports that there was nothing left to set.
  int assign(const std::string& name, short value, short line, bool justified, bool forced,
             bool& already, Reason* reason = nullptr) {
    return node(name)->assign(makeAssignValue(value, line, justified), reason, already, forced, 2,
                              fields.undo.size());
  }
  SearchFields fields;
};

TEST_F(DagNodeTest, SameValueAgain) {
  setUpCircuit("exists a b; g = and a b; output g");
  bool already = true;
  // already starts as true to show that assign writes it even when the value is new.
  EXPECT_EQ(assign("g", 1, 1, false, true, already), 0);
  EXPECT_FALSE(already);
  EXPECT_EQ(node("g")->getValue(1), 1);
  EXPECT_EQ(node("g")->getDLevel(1), 2);
  EXPECT_EQ(assign("g", 1, 1, false, true, already), 0);
  EXPECT_TRUE(already);
  // Neither the new value nor its repetition left an undo record; the caller of assign has to keep
  // track of plain assignments.
  EXPECT_EQ(fields.undo.size(), 0);
  // With the justified mark: the line becomes justified once.
  Reason r(node("g"), nullptr);
  EXPECT_EQ(assign("g", 1, 1, true, true, already, &r), 0);
  EXPECT_TRUE(already);
  EXPECT_TRUE(node("g")->isJustified(1));
  EXPECT_FALSE(node("g")->isJustified(0));
  EXPECT_EQ(assign("g", 1, 1, true, true, already, &r), 0);
  ASSERT_EQ(fields.undo.size(), 1);
  EXPECT_EQ(fields.undo.records[0].type, 14);
  EXPECT_EQ(fields.undo.records[0].linetype, 1);
  ASSERT_EQ(fields.nodes.size(), 1u);
  EXPECT_EQ(fields.types.back(), 1);
}

TEST_F(DagNodeTest, ClashResultsByLine) {
  setUpCircuit("exists a b; g = and a b; output g");
  for (short line = 0; line < 2; line++) {
    bool already;
    EXPECT_EQ(assign("a", 0, line, false, false, already), 0);
    Reason r(node("g"), node("a"));
    EXPECT_EQ(assign("a", 1, line, false, true, already, &r), line == 1 ? -1 : 1);
    EXPECT_FALSE(already);
    EXPECT_EQ(node("a")->getValue(line), 0);
    ASSERT_NE(circuit->com_reason, nullptr);
    EXPECT_EQ(circuit->com_reason->getLineType(), line);
  }
}

TEST_F(DagNodeTest, ForcedUniversalClashes) {
  setUpCircuit("exists e; forall u; g = and e u; output g");
  bool already;
  Reason r(node("g"), nullptr);
  EXPECT_EQ(assign("u", 1, 1, false, true, already, &r), -1);
  EXPECT_FALSE(node("u")->isAssigned(1));
  EXPECT_EQ(assign("e", 1, 0, false, true, already, &r), 1);
  EXPECT_FALSE(node("e")->isAssigned(0));
  // Forced the other way round, or decided, they take the value.
  EXPECT_EQ(assign("u", 1, 0, false, true, already, &r), 0);
  EXPECT_EQ(assign("e", 1, 1, false, true, already, &r), 0);
  EXPECT_EQ(assign("u", 0, 1, false, false, already), 0);
  EXPECT_EQ(node("u")->getValue(1), 0);
}

TEST_F(DagNodeTest, DontCareAndJustifiedLinesTakeNoValue) {
  setUpCircuit("exists a b; g = and a b; output g");
  bool already;
  node("a")->setJustified(true, 5, nullptr);
  EXPECT_EQ(assign("a", 1, 1, false, false, already), 0);
  EXPECT_TRUE(already);
  EXPECT_FALSE(node("a")->isAssigned(1));
  node("b")->setJustified(true, 0, nullptr);
  EXPECT_EQ(assign("b", 1, 0, false, false, already), 0);
  EXPECT_TRUE(already);
  EXPECT_EQ(assign("b", 1, 1, false, false, already), 0);
  EXPECT_FALSE(already);
  // The two records belong to the setJustified calls; the three assignments added none.
  EXPECT_EQ(fields.undo.size(), 2);
  EXPECT_EQ(fields.types[0], 5);
}

// Value 3 is the unassigned state. Clearing a node must not overwrite last_value, which keeps the
// 0 the node last held.
TEST_F(DagNodeTest, SetValueKeepsPhase) {
  setUpCircuit("exists a b; g = and a b; output g");
  DagNode* a = node("a");
  EXPECT_EQ(a->last_value, 1);
  a->setValue(0, 1, 2, 0, nullptr);
  a->setValue(3, 1, -1, -1, nullptr);
  EXPECT_EQ(a->last_value, 0);
  EXPECT_EQ(a->getValue(1), 3);
  EXPECT_EQ(a->getDLevel(1), -1);
}

// A watcher that records its calls and answers as told.
struct Probe : Notifiable {
  // The log is shared by several probes and belongs to the test, so its order shows who was told
  // when.
  std::vector<int>* log;
  int id;
  bool remove_me;
  int answer;
  Probe(std::vector<int>* l, int i, bool r, int a) : log(l), id(i), remove_me(r), answer(a) {}
  int notify(int, short, DagNode*, bool* remove) override {
    log->push_back(id);
    *remove = remove_me;
    return answer;
  }
};

TEST_F(DagNodeTest, WatchWalkRemovalAndEarlyEnd) {
  setUpCircuit("exists a b; g = and a b; output g");
  DagNode* b = node("b");
  std::vector<int> log;
  Probe p1(&log, 1, true, 0), p2(&log, 2, false, 0), p3(&log, 3, false, 0);
  // Building the circuit may have placed watches of its own here; without clearing them the list
  // would hold more than the probes.
  b->notify_list[1][0].clear();
  b->addNotify(1, 0, &p1);
  b->addNotify(1, 0, &p2);
  b->addNotify(1, 0, &p3);
  // Removal moves the last watcher into the freed slot, so [p1, p2, p3] becomes [p3, p2]. The walk
  // must visit that slot again, or p3 would miss the event.
  EXPECT_EQ(b->notifyWatches(1, 0), 0);
  // p1 asked to go: p3 took its place and was still told.
  EXPECT_EQ(log, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(b->notify_list[1][0], (std::vector<Notifiable*>{&p3, &p2}));
  log.clear();
  p3.answer = -1;
  // A nonzero answer ends the walk at once: p3 now stands first, so p2 is not told.
  EXPECT_EQ(b->notifyWatches(1, 0), -1);
  EXPECT_EQ(log, (std::vector<int>{3}));
  b->removeNotify(1, 0, &p3);
  EXPECT_EQ(b->notify_list[1][0], (std::vector<Notifiable*>{&p2}));
}

// An unassigned child watches one parent at a time. When that parent is justified, the child looks
// for another that still needs it, and becomes don't care if there is none.
TEST_F(DagNodeTest, JustificationWatches) {
  setUpCircuit("exists a b c; g = and a b; h = or a c; top = and g h; output top");
  DagNode* a = node("a");
  // Duplicate removal leaves h listed again after [g, h]; only the order of
  // first occurrences matters.
  ASSERT_EQ(a->parents.size(), 3u);
  DagNode* first = node("g");
  DagNode* second = node("h");
  ASSERT_EQ(a->parents[0], first);
  ASSERT_EQ(a->parents[1], second);
  bool remove;
  // Another parent still needs a: the watch moves there.
  first->setJustified(true, 1, nullptr);
  EXPECT_EQ(a->notifyJustified(first, 1, &remove), 0);
  // The caller must now drop a from the list of g, since a has entered itself with h.
  EXPECT_TRUE(remove);
  EXPECT_EQ(second->notify_list[2][1].back(), a);
  // No parent needs it any more: don't care, announced on line 5.
  second->setJustified(true, 1, nullptr);
  // Justifying g and h made announcements too; they are cleared so that only the one for a is
  // counted.
  fields.nodes.clear();
  fields.types.clear();
  EXPECT_EQ(a->notifyJustified(second, 1, &remove), 0);
  // With no parent left to move to, the watch stays where it is.
  EXPECT_FALSE(remove);
  EXPECT_TRUE(a->dont_care);
  ASSERT_EQ(fields.nodes.size(), 1u);
  EXPECT_EQ(fields.nodes[0], a);
  EXPECT_EQ(fields.types[0], 5);
  // An assigned child keeps its watch.
  bool already;
  DagNode* c = node("c");
  EXPECT_EQ(c->assign(makeAssignValue(1, 0, false), nullptr, already, false, 2, 0), 0);
  node("h")->setJustified(true, 0, nullptr);
  EXPECT_EQ(c->notifyJustified(node("h"), 0, &remove), 0);
  EXPECT_FALSE(remove);
  EXPECT_FALSE(c->dont_care);
}

// addParent keeps duplicates, while removeParent takes out all entries of a node at once: g from
// the build and the added g go together, then both entries of b. The lists are one-sided, so b
// gains no link to a.
TEST_F(DagNodeTest, ParentLists) {
  setUpCircuit("exists a b; g = and a b; output g");
  DagNode* a = node("a");
  DagNode* g = node("g");
  DagNode* b = node("b");
  a->addParent(b);
  a->addParent(g);
  a->addParent(b);
  a->removeParent(g);
  EXPECT_FALSE(a->containsParent(g));
  EXPECT_TRUE(a->containsParent(b));
  a->removeParent(b);
  EXPECT_TRUE(a->parents.empty());
  EXPECT_FALSE(b->containsParent(a));
}

// Numbers outside 0 to 3 give "?" on both sides of the range.
TEST(ValueText, Constants) {
  EXPECT_STREQ(valueToString(0), "FALSE");
  EXPECT_STREQ(valueToString(1), "TRUE");
  EXPECT_STREQ(valueToString(2), "DONT_CARE");
  EXPECT_STREQ(valueToString(3), "UNASSIGNED");
  EXPECT_STREQ(valueToString(4), "?");
  EXPECT_STREQ(valueToString(-1), "?");
}

}  // namespace
