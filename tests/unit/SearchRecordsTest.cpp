// Literals, reasons, the pending stack, the trail and the search-state
// operations of the circuit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "AllocationHooks.h"
#include "Circuit.h"
#include "CircuitBuilder.h"
#include "Common.h"
#include "TestPaths.h"
#include "LeafNode.h"
#include "Literal.h"
#include "PropRecord.h"
#include "Reason.h"
#include "Solver.h"
#include "UndoRecord.h"

namespace {

using SearchRecordsTest = CircuitTest;

// Checks the records that the search keeps: literals, unit reasons, the pending stack, the undo
// stack and the per-level allocators. The solver tests follow one path: an entry goes onto
// up_stack, propAndPop applies it to the node and notes it in undo_stack, and undoAndPop reverses
// that note. Most tests share one small or-gate circuit, with a level already open on it.
TEST_F(SearchRecordsTest, LiteralsAreUnique) {
  build("exists a; g = not a; output g");
  Literal* a0 = getLiteral(node("a"), 0);
  EXPECT_EQ(getLiteral(node("a"), 0), a0);
  EXPECT_NE(getLiteral(node("a"), 1), a0);
  EXPECT_EQ(a0->variable, node("a"));
  EXPECT_EQ(a0->value, 0);
  EXPECT_EQ(getLiteral(node("g"), 1)->variable, node("g"));
}

TEST_F(SearchRecordsTest, UnitReason) {
  build("exists a; g = not a; output g");
  // A unit reason holds the literal opposite to the given value: g with 1 gives the literal g = 0,
  // and g with 0 gives g = 1. Its size is 1, yet index 3 returns the same literal.
  Reason r(node("g"), 1);
  EXPECT_TRUE(r.isUnit);
  EXPECT_EQ(r.getSize(), 1);
  EXPECT_EQ(r.litAt(0), getLiteral(node("g"), 0));
  EXPECT_EQ(r.litAt(3), getLiteral(node("g"), 0));
  EXPECT_EQ(Reason(node("g"), 0).litAt(0), getLiteral(node("g"), 1));
  const std::string path = privateTempPath("unit_reason_proof");
  Common::proof_file.open(path, std::ios::trunc);
  r.printProofClause();
  // Closing flushes the buffered text, so the read below sees all of it.
  Common::proof_file.close();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "o");
  std::remove(path.c_str());
}

// records.size() is the allocated room and size() the entries in use. Both stacks start with room
// for 300; the 301st entry (i = 300) raises it to 330, and the 331st to 360.
TEST(SearchStacks, GrowByThirty) {
  UPstack up;
  UndoStack undo;
  EXPECT_EQ(up.records.size(), 300u);
  EXPECT_EQ(undo.records.size(), 300u);
  EXPECT_EQ(undo.records[299].type, -1);
  for (int i = 0; i < 331; i++) {
    up.addNew(nullptr, makeAssignValue(1, 1, false), nullptr, true);
    undo.addNew(i, nullptr);
    if (i == 300) {
      EXPECT_EQ(up.records.size(), 330u);
      EXPECT_EQ(undo.records.size(), 330u);
      // Slots added by growth start with type -1, just like the initial ones.
      EXPECT_EQ(undo.records[329].type, -1);
    }
  }
  EXPECT_EQ(up.records.size(), 360u);
  EXPECT_EQ(undo.records.size(), 360u);
  EXPECT_EQ(up.size(), 331);
  // Clearing drops the entries but keeps the room already grown.
  up.clear();
  EXPECT_TRUE(up.empty());
  EXPECT_EQ(up.records.size(), 360u);
}

class PropagationTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    Common::preprocess = false;
    build("exists a b; g = or a b; output g");
    circuit->preprocess();
    solver = new Solver(circuit, false);
    circuit->newDecisionLevel();
    // The level was opened on the circuit directly, not through the solver, so the solver's own
    // level is set by hand.
    solver->dlevel = 2;
  }
  void TearDown() override {
    // The solver was built on the fixture's circuit, so it goes before the base class tears down.
    delete solver;
    CircuitTest::TearDown();
  }
  Solver* solver = nullptr;
};

TEST_F(PropagationTest, DecisionOnInputTakesBothLines) {
  DagNode* a = node("a");
  solver->up_stack.addNew(a, makeAssignValue(0, 1, false), nullptr, false);
  EXPECT_EQ(solver->up_stack.propAndPop(solver), 0);
  EXPECT_EQ(a->getValue(0), 0);
  EXPECT_EQ(a->getValue(1), 0);
  ASSERT_EQ(solver->undo_stack.size(), 1);
  EXPECT_EQ(solver->undo_stack.records[0].type, 13);
  EXPECT_EQ(solver->undo_stack.records[0].linetype, 1);
  // a is watched by g for 0 (its all-children watch) on both lines: both
  // lines were walked, neither inferred anything yet.
  EXPECT_TRUE(solver->up_stack.empty());
  solver->undo_stack.undoAndPop();
  EXPECT_FALSE(a->isAssigned(0));
  EXPECT_FALSE(a->isAssigned(1));
  // The value outlives the undo in last_value, while the level goes back to -1.
  EXPECT_EQ(a->last_value, 0);
  EXPECT_EQ(a->getDLevel(0), -1);
}

TEST_F(PropagationTest, InputTrueFiresGateOnBothLines) {
  solver->up_stack.addNew(node("b"), makeAssignValue(1, 1, false), nullptr, false);
  EXPECT_EQ(solver->up_stack.propAndPop(solver), 0);
  ASSERT_EQ(solver->up_stack.size(), 2);
  EXPECT_EQ(solver->up_stack.records[0].node, node("g"));
  EXPECT_EQ(solver->up_stack.records[0].value.type, 0);
  EXPECT_EQ(solver->up_stack.records[1].value.type, 1);
}

TEST_F(PropagationTest, HeldValueMakesNoEntry) {
  DagNode* g = node("g");
  bool already;
  // Assigning g directly bypasses the undo stack, so the one record found later comes from the
  // pending entry alone.
  ASSERT_EQ(g->assign(makeAssignValue(1, 1, false), nullptr, already, false, 2, 0), 0);
  circuit->beginNewReason(g, node("a"));
  solver->up_stack.addNew(g, makeAssignValue(1, 1, true), circuit->current_reason, true);
  EXPECT_EQ(solver->up_stack.propAndPop(solver), 0);
  ASSERT_EQ(solver->undo_stack.size(), 1);
  EXPECT_EQ(solver->undo_stack.records[0].type, 14);
  EXPECT_TRUE(g->isJustified(1));
  solver->undo_stack.undoAndPop();
  // The undo takes back only the justification; the value set before the entry stays.
  EXPECT_FALSE(g->isJustified(1));
  EXPECT_TRUE(g->isAssigned(1));
}

TEST_F(PropagationTest, BlockEntryRestoresSolverBlock) {
  solver->current_block = 4;
  // The record carries block 2 while the solver stands at 4; undoing writes 2 back into the
  // solver.
  solver->undo_stack.addNew(2, solver);
  solver->undo_stack.undoAndPop();
  EXPECT_EQ(solver->current_block, 2);
  EXPECT_TRUE(solver->undo_stack.empty());
}

TEST_F(PropagationTest, DecayHalvesActivities) {
  LeafNode* a = static_cast<LeafNode*>(node("a"));
  LeafNode* b = static_cast<LeafNode*>(node("b"));
  a->vsids[1] = 7;
  b->vsids[1] = 1;
  a->vsids[0] = 5;
  circuit->decayVSIDS(1);
  EXPECT_EQ(a->vsids[1], 3);
  EXPECT_EQ(b->vsids[1], 0);
  EXPECT_EQ(a->vsids[0], 5);
  a->incrementVSIDS(0);
  node("g")->incrementVSIDS(0);  // gates keep no activity
  EXPECT_EQ(a->vsids[0], 6);
}

TEST_F(PropagationTest, LevelAllocatorsStack) {
  Allocator* outer = circuit->level_allocator;
  circuit->newDecisionLevel();
  EXPECT_NE(circuit->level_allocator, outer);
  circuit->beginNewReason(0, node("g"));
  EXPECT_TRUE(circuit->current_reason->isUnit);
  // Value 0 for g gives the opposite literal, g = 1, as with a Reason built directly.
  EXPECT_EQ(circuit->current_reason->litAt(0), getLiteral(node("g"), 1));
  circuit->undoDecisionLevel();
  EXPECT_EQ(circuit->level_allocator, outer);
}

// A level whose memory the heap refuses is not opened, so the circuit frees
// each level's allocator once when it goes.
TEST_F(PropagationTest, RefusedLevelLeavesTheLevelsAsTheyWere) {
  Allocator* outer = circuit->level_allocator;
  const size_t saved = circuit->saved_allocators.size();
  bool refused = false;
  {
    // The inner block ends the refusal before the expectations run.
    RefuseAllocations refuse;
    try {
      circuit->newDecisionLevel();
    } catch (const std::bad_alloc&) {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(circuit->level_allocator, outer);
  EXPECT_EQ(circuit->saved_allocators.size(), saved);
}

}  // namespace
