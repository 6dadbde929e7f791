// Building a circuit by names: the root, linking, the input errors of
// finalize and the numbering of quantifier levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Circuit.h"
#include "CircuitBuilder.h"
#include "LeafNode.h"

namespace {

using BuildTest = CircuitTest;

// Two output names make the build add a node named Root above them, of type 2, the type of an AND
// gate. The list of output names is emptied once the root stands for them.
TEST_F(BuildTest, SeveralOutputsAreJoinedUnderRoot) {
  build("exists a b; g = and a b; h = or a b; output g h");
  ASSERT_NE(node("Root"), nullptr);
  EXPECT_EQ(circuit->root_node, node("Root"));
  EXPECT_EQ(circuit->root_node->node_type, 2);
  EXPECT_EQ(kids("Root"), "g,h");
  EXPECT_TRUE(circuit->outputs.empty());
}

// Root and Root0 are both names of inputs here, so the added node ends up as Root00. A clash would
// merge the root with a node of the user's circuit.
TEST_F(BuildTest, RootNameAvoidsTakenNames) {
  build("exists Root Root0 b; output Root Root0 b");
  EXPECT_EQ(circuit->root_node->name, std::string("Root00"));
  EXPECT_EQ(kids("Root00"), "Root,Root0,b");
}

TEST_F(BuildTest, ChildrenMayBeDefinedLaterAndFirstDefinitionCounts) {
  build("output g; g = and a h; h = not b; h = or a b; exists a b");
  // The later definition of h as an OR is ignored: type 4 is the NOT of the first one.
  EXPECT_EQ(node("h")->node_type, 4);
  EXPECT_EQ(kids("g"), "h,a");  // h was made before a
}

// Building does not merge repeated children: with g = and a a, node a lists g twice among its
// parents.
TEST_F(BuildTest, ParentsOncePerOccurrence) {
  build("exists a; g = and a a; output g");
  EXPECT_EQ(node("a")->parents.size(), 2u);
  EXPECT_TRUE(node("a")->containsParent(node("g")));
}

// Blocks are numbered 2, 4, 6 from the outside in. The statements for a and b merge although an
// input statement stands between them, while c opens a third block because the forall of u lies in
// between.
TEST_F(BuildTest, QuantifierStatementsOfOneKindMerge) {
  build("exists a; input x; exists b; forall u; exists c; g = and a b u c; output g");
  ASSERT_EQ(circuit->quantifiers.size(), 3u);
  EXPECT_EQ(circuit->quantifiers[0]->num_vars, 2);
  EXPECT_EQ(circuit->quantifiers[0]->vars[1], node("b"));
  EXPECT_EQ(node("a")->block_num, 2);
  EXPECT_EQ(node("u")->block_num, 4);
  EXPECT_TRUE(node("u")->universal);
  EXPECT_EQ(node("c")->block_num, 6);
  EXPECT_FALSE(node("c")->universal);
  // Every input ever made, in creation order.
  ASSERT_EQ(circuit->leaf_nodes.size(), 5u);
  // x stands in no quantifier block and is still listed, between a and b.
  EXPECT_EQ(circuit->leaf_nodes[1], node("x"));
}

// A gate gets the odd number just above the deepest input block below it: g1 reaches u in block 4
// and gets 5.
TEST_F(BuildTest, BlockNumbersOfGates) {
  build(
      "exists a; forall u; exists e;"
      "g1 = and a u; g2 = or a; g3 = not e; top = and g1 g2 g3; output top");
  EXPECT_EQ(node("g1")->block_num, 5);  // children 2 and 4
  EXPECT_EQ(node("g2")->block_num, 3);  // child 2
  EXPECT_EQ(node("g3")->block_num, 7);
  EXPECT_EQ(node("top")->block_num, 1);  // the root, whatever its children
  // The deepest child of g1 is the universal u, yet the gate itself is not marked universal.
  EXPECT_FALSE(node("g1")->universal);
  node("g1")->setBlockNum(false, false);  // a second call changes nothing
  EXPECT_EQ(node("g1")->block_num, 5);
}

TEST_F(BuildTest, ChildrenSortedByCreationOrder) {
  build("exists a b c; g = and c a b; output g");
  EXPECT_EQ(kids("g"), "a,b,c");
}

// One output needs no added Root; the named node becomes the root itself, even when it is a leaf.
TEST_F(BuildTest, SingleOutputMayBeAnInput) {
  build("exists a; output a");
  EXPECT_EQ(circuit->root_node, node("a"));
}

struct BadCircuit {
  const char* text;
  const char* message;  // what the error stream shows
};

// The circuit comes from CircuitTest; WithParamInterface adds the parameter to that existing
// fixture.
class FinalizeErrorTest : public CircuitTest, public ::testing::WithParamInterface<BadCircuit> {};

TEST_P(FinalizeErrorTest, ReportsAndFails) {
  // The circuit is described before the capture starts, so the text compared below is what
  // finalize wrote and nothing else.
  describeCircuit(*circuit, GetParam().text);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(circuit->finalize());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().message);
}

// The whole error stream is compared, so a circuit may report one message and no more. In the
// longer cycle g, h, k the gate named is g, the one the output leads to.
INSTANTIATE_TEST_SUITE_P(
    InputErrors, FinalizeErrorTest,
    ::testing::Values(
        BadCircuit{"exists a", "ERROR: the circuit has no output\n"},
        BadCircuit{"exists a; output b", "ERROR: the output b names no node\n"},
        BadCircuit{"exists a; g = and a zz; output g", "Can't find the child zz\n"},
        BadCircuit{"exists a; output a zz", "Can't find the child zz\n"},
        BadCircuit{"exists a; g = and a g; output g",
                   "ERROR: the gate g is defined through itself (a cycle of gate definitions)\n"},
        BadCircuit{"exists a; g = and a h; h = or a k; k = not g; output g",
                   "ERROR: the gate g is defined through itself (a cycle of gate definitions)\n"},
        BadCircuit{"exists a; input x; g = and a x; output g",
                   "ERROR: the input x is in no quantifier block\n"},
        BadCircuit{"exists a; g = and a y; output g",
                   "Can't find the child y\n"},
        BadCircuit{"input x; output x", "ERROR: the input x is in no quantifier block\n"},
        BadCircuit{"exists a; g = and; h = or a g; output h", "ERROR: the gate g has no children\n"},
        BadCircuit{"exists a b; g = not a b; output g",
                   "ERROR: the NOT gate g has 2 children instead of one\n"},
        BadCircuit{"exists a; g = not a; exists g; output g",
                   "ERROR: a quantifier statement names the gate g\n"}));

// No gate uses x, so the output does not lead to it; the same input under a reachable gate is an
// error in the rows above.
TEST_F(BuildTest, UnreachableUnquantifiedInputIsNoError) {
  describeCircuit(*circuit, "exists a; input x; g = not a; output g");
  EXPECT_TRUE(circuit->finalize());
}

// A million gates deep: linking, numbering and the checks run off the call
// stack.
TEST_F(BuildTest, DeepChainLinks) {
  // Recursion over the children would need a million nested calls here and could exhaust the
  // stack.
  const int depth = 1000000;
  std::vector<std::string> a{"a"};
  circuit->addQuantifier(a, 16);
  circuit->addOutput("g0");
  for (int i = 0; i < depth; i++) {
    // Each gate names a successor that has not been added yet; the last one, g999999, takes the
    // input a.
    std::vector<std::string> kids{i + 1 < depth ? "g" + std::to_string(i + 1) : "a"};
    circuit->addGate("g" + std::to_string(i), 4, kids);
  }
  ASSERT_TRUE(circuit->finalize());
  EXPECT_EQ(node("g0")->block_num, 1);
  // The number does not grow with depth: a is in block 2, and g1 gets 3 although 999998 more gates
  // lie between them.
  EXPECT_EQ(node("g1")->block_num, 3);
  EXPECT_EQ(node("a")->parents.size(), 1u);
}

}  // namespace
