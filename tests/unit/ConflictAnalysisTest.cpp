// The analysis on hand-set assignments: implicant, backtrack level, the
// choice of the literal to resolve, proof records and the trace lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "LearningDB.h"
#include "Literal.h"
#include "NodeFactory.h"
#include "Reason.h"

namespace {

class ConflictAnalysis : public testing::Test {
 protected:
  void SetUp() override {
    LearnedSet::freeId = 1;
    initNodeFactory();
    circuit = new Circuit();
    // exists a b, forall u: g = AND(a, b) under an OR with u.
    std::vector<std::string> e = {"a", "b"}, f = {"u"};
    circuit->addQuantifier(e, 16);
    circuit->addQuantifier(f, 17);
    std::vector<std::string> gc = {"a", "b"}, rc = {"g", "u"};
    circuit->addGate("g", 2, gc);
    circuit->addGate("r", 3, rc);
    circuit->addOutput("r");
    ASSERT_TRUE(circuit->finalize());
    cr = new ComReason();
    db = new LearningDB(circuit);
    proof_path = "/tmp/qbf_analysis_" + std::to_string(getpid());
  }
  void TearDown() override {
    if (Common::proof_file.is_open()) Common::proof_file.close();
    Common::do_proof = false;
    std::remove(proof_path.c_str());
    delete db;
    delete cr;
    delete circuit;
    deleteAllNodes();
    verbose = false;
  }
  DagNode* node(const char* name) { return circuit->name_map.at(name); }
  // Line 1 state of a node.
  void set(const char* name, int value, int level, int pos, Reason* reason) {
    DagNode* n = node(name);
    n->value[1] = static_cast<short>(value);
    n->dlevel[1] = level;
    n->undo_pos[1] = pos;
    n->reason[1] = reason;
  }
  void startProof() {
    Common::proof_file.open(proof_path.c_str());
    Common::do_proof = true;
  }
  std::string proof() {
    Common::proof_file.close();
    Common::do_proof = false;
    std::ifstream in(proof_path.c_str());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  Circuit* circuit = nullptr;
  ComReason* cr = nullptr;
  LearningDB* db = nullptr;
  std::string proof_path;
};

TEST_F(ConflictAnalysis, SingleDeepLiteralIsTheImplicantWithoutSteps) {
  Reason any(node("g"), 1);
  set("g", 0, 1, 0, &any);
  set("a", 1, 2, 1, nullptr);
  set("b", 1, 3, 2, nullptr);
  Reason longClause(node("g"), nullptr);
  startProof();
  testing::internal::CaptureStdout();
  verbose = true;
  circuit->verbose = true;
  cr->clear(1, &longClause);
  Literal* imp = cr->getImplicant();
  int bt = cr->lastBTLevel();
  db->addSet(cr, 1, false);
  verbose = false;
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(getLiteral(node("b"), 1), imp);
  EXPECT_EQ(2, bt);
  EXPECT_EQ("1 ( gate-g-2 a -g a a a b )  | 1\n", proof());
  EXPECT_EQ(
      "\tAdded g = \tFALSE (1)\tto ComReason\n"
      "\tAdded a = \tTRUE (2)\tto ComReason\n"
      "\tAdded b = \tTRUE (3)\tto ComReason\n"
      "Adding Learned Set to db: 1: MyWatches: b=TRUE(3), a=TRUE(2), g=FALSE(1), \n"
      "Other: \n\n",
      out);
  LearnedSet* s = db->sets[1][0];
  EXPECT_EQ(1, s->id);
  EXPECT_EQ(2, LearnedSet::freeId);
  EXPECT_EQ(s->watch1, getLiteral(node("b"), 1));
  EXPECT_EQ(s->watch2, getLiteral(node("a"), 1));
  EXPECT_EQ(3, s->numMy);
  EXPECT_EQ(0, s->numOther);
}

TEST_F(ConflictAnalysis, DecisionAtTheHeadOfTheDeepestLevelIsNotResolved) {
  Reason any(node("g"), 1);
  Reason unitA(node("a"), 1);
  set("g", 0, 1, 0, &any);
  set("a", 1, 2, 1, &unitA);  // implied, earlier on the trail
  set("b", 1, 2, 2, nullptr);  // the decision, latest
  Reason longClause(node("g"), nullptr);
  startProof();
  testing::internal::CaptureStdout();
  verbose = true;
  cr->clear(1, &longClause);
  Literal* imp = cr->getImplicant();
  verbose = false;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(getLiteral(node("b"), 1), imp);
  EXPECT_NE(std::string::npos, out.find("Expanding a\n"));
  EXPECT_EQ(std::string::npos, out.find("Expanding b\n"));
  EXPECT_EQ(1, cr->lastBTLevel());
  db->addSet(cr, 1, false);
  EXPECT_EQ("1 ( gate-g-2 a -g a a a b )  r a ( o a -a )  | 1\n", proof());
}

TEST_F(ConflictAnalysis, BacktrackLevelBelowOneWhenNoShallowerLevelIsLeft) {
  struct Case {
    int level_g, level_a, level_b;
    int expected;
  };
  // Levels -1 mean free (bucket 0).
  const Case cases[] = {
      {3, 3, 3, 0},     // only the deepest level: 0
      {1, 4, 4, 1},     // level 1 is the highest below the deepest
      {2, 5, 3, 3},
  };
  for (const Case& c : cases) {
    set("g", 0, c.level_g, 0, nullptr);
    set("a", 1, c.level_a, 1, nullptr);
    set("b", 1, c.level_b, 2, nullptr);
    Reason longClause(node("g"), nullptr);
    cr->clear(1, &longClause);
    EXPECT_EQ(c.expected, cr->lastBTLevel()) << c.level_g << c.level_a << c.level_b;
  }
  // A set of free literals only lies in bucket 0: count 1 gives -1.
  set("u", 3, -1, -1, nullptr);
  Reason unitU(node("u"), 1);
  cr->clear(1, &unitU);
  EXPECT_EQ(-1, cr->lastBTLevel());
  EXPECT_EQ(1, cr->unsetCount);
  // The free universal literal is reduced away: no implicant, empty set.
  EXPECT_EQ(nullptr, cr->getImplicant());
  EXPECT_TRUE(cr->empty());
  EXPECT_EQ(0, cr->unsetCount);
  EXPECT_EQ(-2, cr->lastBTLevel());
}

TEST_F(ConflictAnalysis, AddingAHeldLiteralAgainChangesNothingButTraces) {
  set("g", 0, 1, 0, nullptr);
  set("a", 1, 2, 1, nullptr);
  set("b", 1, 3, 2, nullptr);
  Reason longClause(node("g"), nullptr);
  cr->clear(1, &longClause);
  testing::internal::CaptureStdout();
  verbose = true;
  cr->add(getLiteral(node("a"), 1));
  verbose = false;
  EXPECT_EQ("\tAdded a = \tTRUE (2)\tto ComReason\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(3, cr->active->size());
  EXPECT_EQ(3, cr->existentials);
  EXPECT_EQ(0, cr->universals);
}

TEST_F(ConflictAnalysis, RootLevelSetIsEmptiedWithReductionsAndTheEmptySetsId) {
  // OR r (the root, block 1) over u (free, universal, block number 4) and
  // g = AND(a, b) (block 3), everything at level 1.
  Reason unitR(node("r"), 1);
  Reason unitG(node("g"), 1);
  set("u", 3, -1, -1, nullptr);
  set("g", 0, 1, 0, &unitG);
  set("r", 1, 1, 1, &unitR);
  Reason longClause(node("r"), nullptr);  // (r, 1), (u, 0), (g, 0)
  startProof();
  testing::internal::CaptureStdout();
  verbose = true;
  cr->clear(1, &longClause);
  EXPECT_EQ(1, cr->universals);
  EXPECT_EQ(2, cr->existentials);
  EXPECT_EQ(4, cr->unsetBlock);
  // Level 1 holds two literals: the latest, r, has a reason and is resolved;
  // then u, deepest by block, is reduced, and g is left at level 1.
  Literal* imp = cr->getImplicant();
  ASSERT_NE(nullptr, imp);
  EXPECT_LE(imp->variable->getDLevel(1), 1);
  cr->getEmpty();
  verbose = false;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos,
            out.find("                            ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ new unsets (4) 1\n"));
  EXPECT_NE(std::string::npos,
            out.find("                            ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ --- unsets (4) 0\n"));
  EXPECT_NE(std::string::npos, out.find("Reduced u (block 1)\n"));
  EXPECT_TRUE(cr->empty());
  EXPECT_EQ(
      "1 ( gate-r-2 a r a -u a -g )  r r ( o a -r )  u -u r -g ( o a -g )  | 1",
      proof());
  EXPECT_EQ(2, LearnedSet::freeId);
}

}  // namespace
