// The gate rules observed on the propagation stack: watches of AND and OR
// gates, the exist-watch step, NOT gates, inputs, and the clause view with
// its proof names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AndOrGate.h"
#include "Circuit.h"
#include "CircuitBuilder.h"
#include "Common.h"
#include "TestPaths.h"
#include "LearningDB.h"
#include "LeafNode.h"
#include "Literal.h"
#include "NotGate.h"
#include "Reason.h"

namespace {

class GateTest : public CircuitTest {
 protected:
  // Builds without rewriting (watches set up, structure as written).
  void setUpCircuit(const std::string& text) {
    Common::preprocess = false;
    build(text);
    circuit->preprocess();
    fields.bind(*circuit);
  }
  AndOrGate* gate(const std::string& name) { return static_cast<AndOrGate*>(node(name)); }
  // Gives `name` the value on the line as a decision would, then lets it
  // propagate; returns the propagation's result.
  int set(const std::string& name, short value, short line) {
    DagNode* n = node(name);
    bool already = false;
    // A null reason marks the value as a decision. The call must return 0 and find the node
    // unassigned on this line, so a test cannot set the same node twice on one line.
    EXPECT_EQ(n->assign(makeAssignValue(value, line, false), nullptr, already, false, 2,
                        fields.undo.size()),
              0);
    EXPECT_FALSE(already);
    return n->propagate(line);
  }
  int pending() { return fields.up.size(); }
  const PropRecord& top() { return fields.up.records[fields.up.used - 1]; }
  bool listed(const std::string& child, int index, short line, const std::string& watcher) {
    for (Notifiable* w : node(child)->notify_list[index][line])
      if (w == node(watcher)) return true;
    return false;
  }
  std::string proofName(Reason* r) {
    const std::string path = privateTempPath("gate_proof_name");
    // The name can be seen only in the proof output, so the clause is printed to a temporary file
    // and read back. Closing the file first flushes the text; without that the read could come up
    // short.
    Common::proof_file.open(path, std::ios::trunc);
    r->printProofClause();
    Common::proof_file.close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
  }

  SearchFields fields;
};

TEST_F(GateTest, AndWatchMovesThenAllChildrenTrue) {
  setUpCircuit("exists a b c; g = and a b c; output g");
  AndOrGate* g = gate("g");
  EXPECT_EQ(set("a", 1, 1), 0);
  EXPECT_EQ(pending(), 0);
  // The watch leaves a for c and not for b, so setting b next queues nothing, and c is the child
  // that completes the gate.
  EXPECT_EQ(g->watched1[1], node("c"));
  EXPECT_FALSE(listed("a", 1, 1, "g"));
  EXPECT_TRUE(listed("c", 1, 1, "g"));
  EXPECT_EQ(g->watched1[0], node("a"));  // the other line is untouched
  EXPECT_EQ(set("b", 1, 1), 0);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(set("c", 1, 1), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, g);
  EXPECT_EQ(top().value.value, 1);
  EXPECT_EQ(top().value.type, 1);
  EXPECT_TRUE(top().value.justified);
  EXPECT_TRUE(top().forced);
  EXPECT_EQ(top().reason->source, g);
  // No single child explains this value. A null node stands for the long clause over all the
  // children, which is numbered by their count, here 3.
  EXPECT_EQ(top().reason->node, nullptr);
  EXPECT_EQ(proofName(top().reason), "gate-g-3");
}

TEST_F(GateTest, ControllingChildFixesGate) {
  setUpCircuit("exists a b; g = or a b; output g");
  EXPECT_EQ(set("b", 1, 0), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("g"));
  EXPECT_EQ(top().value.value, 1);
  EXPECT_EQ(top().value.type, 0);
  EXPECT_TRUE(top().value.justified);
  // One true child settles a disjunction, so the reason names that child, and its position, 1 for
  // b, is the number in the proof name.
  EXPECT_EQ(top().reason->node, node("b"));
  EXPECT_EQ(proofName(top().reason), "gate-g-1");
}

TEST_F(GateTest, GateValuePassedDown) {
  setUpCircuit("exists a b c; g = and a b c; output g");
  EXPECT_EQ(set("b", 1, 1), 0);
  EXPECT_EQ(set("g", 1, 1), 0);
  ASSERT_EQ(pending(), 2);  // a and c; b holds the value already
  for (int i = 0; i < 2; i++) {
    const PropRecord& r = fields.up.records[i];
    EXPECT_EQ(r.node, node(i == 0 ? "a" : "c"));
    EXPECT_EQ(r.value.value, 1);
    // The value comes from the gate above and not from the node's own children, so it arrives
    // unjustified.
    EXPECT_FALSE(r.value.justified);
    EXPECT_EQ(r.reason->source, node("g"));
    EXPECT_EQ(r.reason->node, r.node);
  }
}

TEST_F(GateTest, ExistWatchInfersLastCandidate) {
  setUpCircuit("exists a b; g = and a b; output g");
  EXPECT_EQ(set("g", 0, 1), 0);
  // With g false, either child could still be the false one, so nothing follows until b becomes
  // true and leaves only a.
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(set("b", 1, 1), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("a"));
  EXPECT_EQ(top().value.value, 0);
  EXPECT_FALSE(top().value.justified);
  EXPECT_EQ(top().reason->node, nullptr);
}

TEST_F(GateTest, ExistWatchMovesToThirdCandidate) {
  setUpCircuit("exists a b c; g = and a b c; output g");
  EXPECT_EQ(set("g", 0, 1), 0);
  EXPECT_EQ(set("b", 1, 1), 0);
  EXPECT_EQ(pending(), 0);
  // Two candidates are watched while the gate is false. b drops out by becoming true and c takes
  // its place, so two open children remain and nothing is forced.
  EXPECT_EQ(gate("g")->watched1[1], node("a"));
  EXPECT_EQ(gate("g")->watched2[1], node("c"));
  EXPECT_FALSE(listed("b", 1, 1, "g"));
  EXPECT_TRUE(listed("c", 1, 1, "g"));
}

TEST_F(GateTest, ExistWatchAgainstInnerUniversal) {
  setUpCircuit("exists a d; forall u; g = and a d u; output g");
  EXPECT_EQ(set("g", 0, 1), 0);
  EXPECT_EQ(set("d", 1, 1), 0);
  // The value of a is chosen before u is known, so a cannot count on u turning false and has to be
  // false itself.
  ASSERT_EQ(pending(), 1);  // u is quantified inside a
  EXPECT_EQ(top().node, node("a"));
  EXPECT_EQ(top().value.value, 0);
}

TEST_F(GateTest, ExistWatchAgainstOuterUniversal) {
  setUpCircuit("forall u; exists a d; g = and u a d; output g");
  EXPECT_EQ(set("g", 0, 1), 0);
  EXPECT_EQ(set("d", 1, 1), 0);
  // Here u is fixed before a, which may still be chosen to suit it. Both stay possible, and the
  // gate goes on watching the two.
  EXPECT_EQ(pending(), 0);
  AndOrGate* g = gate("g");
  EXPECT_TRUE((g->watched1[1] == node("a") && g->watched2[1] == node("u")) ||
              (g->watched1[1] == node("u") && g->watched2[1] == node("a")));
}

struct OnlyUniversal {
  const char* circuit;
  short line;
  int result;
  const char* trace;
};

class OnlyUniversalTest : public GateTest, public ::testing::WithParamInterface<OnlyUniversal> {};

TEST_P(OnlyUniversalTest, Clash) {
  setUpCircuit(GetParam().circuit);
  // The trace text is printed only in verbose mode, and it is compared character by character.
  circuit->verbose = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(set("g", node("g")->node_type == 2 ? 0 : 1, GetParam().line), GetParam().result);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().trace);
  ASSERT_NE(circuit->com_reason, nullptr);
  EXPECT_EQ(circuit->com_reason->getLineType(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OnlyUniversalTest,
    ::testing::Values(
        OnlyUniversal{"forall u v; g = and u v; output g", 1, -1,
                      "conflict g has only universal chil dren\n"},
        OnlyUniversal{"exists e f; g = and e f; output g", 0, 1,
                      "solution g has only universal chil dren\n"},
        OnlyUniversal{"forall u v; g = or u v; output g", 1, -1,
                      "conflict g has only universal chil dren\n"}));

TEST_F(GateTest, OrHoldingTrueInfersLastCandidate) {
  setUpCircuit("exists a b; g = or a b; output g");
  EXPECT_EQ(set("g", 1, 1), 0);
  EXPECT_EQ(set("a", 0, 1), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("b"));
  EXPECT_EQ(top().value.value, 1);
}

TEST_F(GateTest, ExistentialOnLineZeroCountsAsUniversal) {
  // On line 0 the universal input is the candidate and the existential one,
  // quantified inside it, cannot be driven.
  setUpCircuit("forall u; exists e; g = or e u; output g");
  EXPECT_EQ(set("g", 1, 0), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("u"));
  EXPECT_EQ(top().value.value, 1);
}

TEST_F(GateTest, NotGateBothWays) {
  setUpCircuit("exists c; g = not c; output g");
  EXPECT_EQ(set("c", 1, 0), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("g"));
  EXPECT_EQ(top().value.value, 0);
  EXPECT_TRUE(top().value.justified);
  EXPECT_EQ(proofName(top().reason), "gate-g-1");
  fields.up.clear();
  EXPECT_EQ(set("g", 0, 1), 0);
  ASSERT_EQ(pending(), 1);
  EXPECT_EQ(top().node, node("c"));
  EXPECT_EQ(top().value.value, 1);
  EXPECT_FALSE(top().value.justified);
  EXPECT_EQ(proofName(top().reason), "gate-g-0");
}

TEST_F(GateTest, InputPropagatesBothLines) {
  setUpCircuit("exists a b; g = or a b; output g");
  DagNode* a = node("a");
  bool already;
  a->assign(makeAssignValue(1, 1, false), nullptr, already, false, 2, 0);
  a->assign(makeAssignValue(1, 0, false), nullptr, already, false, 2, 0);
  EXPECT_EQ(a->propagate(1), 0);
  ASSERT_EQ(pending(), 2);
  EXPECT_EQ(fields.up.records[0].value.type, 0);
  EXPECT_EQ(fields.up.records[1].value.type, 1);
}

TEST_F(GateTest, DecisionCandidates) {
  setUpCircuit("exists a b; g = or a b; output g");
  LeafNode* a = static_cast<LeafNode*>(node("a"));
  EXPECT_TRUE(a->isDecision());
  // Being justified is enough to take an input off the list of candidates, even though it has no
  // value yet.
  a->setJustified(true, 5, nullptr);
  EXPECT_FALSE(a->isDecision());
}

TEST_F(GateTest, ClauseViews) {
  setUpCircuit("exists a b c; g = and a b c; h = or a b; n = not a; top = and g h n; output top");
  struct Case {
    const char* gate;
    const char* child;  // none: the long clause, or the NOT gate's other clause
    std::vector<std::pair<const char*, int>> literals;
    const char* proof;
  };
  // Read as values, the pairs of a row are the combination that the gate rules out: g true with b
  // false, or g false with a, b and c all true. A child's clause is numbered by the child's
  // position and the long clause by the number of children, so h with two children gives gate-h-2.
  std::vector<Case> cases = {
      {"g", "b", {{"g", 1}, {"b", 0}}, "gate-g-1"},
      {"g", nullptr, {{"g", 0}, {"a", 1}, {"b", 1}, {"c", 1}}, "gate-g-3"},
      {"h", "a", {{"h", 0}, {"a", 1}}, "gate-h-0"},
      {"h", nullptr, {{"h", 1}, {"a", 0}, {"b", 0}}, "gate-h-2"},
      {"n", "a", {{"n", 0}, {"a", 0}}, "gate-n-0"},
      {"n", nullptr, {{"n", 1}, {"a", 1}}, "gate-n-1"},
  };
  for (const Case& c : cases) {
    Reason r(node(c.gate), c.child ? node(c.child) : nullptr);
    ASSERT_EQ(r.getSize(), static_cast<int>(c.literals.size())) << c.proof;
    for (size_t i = 0; i < c.literals.size(); i++)
      EXPECT_EQ(r.litAt(static_cast<int>(i)), getLiteral(node(c.literals[i].first), c.literals[i].second))
          << c.proof << " literal " << i;
    EXPECT_EQ(proofName(&r), c.proof);
  }
}

TEST_F(GateTest, RepeatedChildNamedByLastPosition) {
  build("exists a b; g = and b a a; output g");  // finalize keeps the repetition
  // The children are stored in sorted order and not as written, which puts a at positions 0 and 1.
  // The proof name takes the later one.
  EXPECT_EQ(kids("g"), "a,a,b");
  Reason r(node("g"), node("a"));
  EXPECT_EQ(proofName(&r), "gate-g-1");
}

}  // namespace
