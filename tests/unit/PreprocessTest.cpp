// Each rewrite of preprocessing on a small circuit, the final watch set-up
// and pruning, and deep chains.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AndOrGate.h"
#include "Circuit.h"
#include "CircuitBuilder.h"
#include "Common.h"
#include "ProcessorTime.h"
#include "TestScale.h"

namespace {

using PreprocessTest = CircuitTest;

// One row of the table behind RewriteTest. The circuit goes through build and preprocess under the
// two flags, and the text from the OUTPUT line on must equal gates exactly, so the order of the
// gate lines and of the children inside a gate counts too.
struct Rewrite {
  const char* name;
  const char* circuit;
  bool preprocess;
  bool larify;
  const char* gates;  // the gate lines of the written result
};

class RewriteTest : public CircuitTest, public ::testing::WithParamInterface<Rewrite> {};

TEST_P(RewriteTest, GivesCircuit) {
  const Rewrite& r = GetParam();
  Common::preprocess = r.preprocess;
  Common::larify = r.larify;
  build(r.circuit);
  circuit->preprocess();
  std::string text = iscas();
  // Quantifier lines come before OUTPUT and are cut off here, so a row cannot notice a change in
  // them. If the text had no OUTPUT line, find would return npos and substr would throw.
  EXPECT_EQ(text.substr(text.find("OUTPUT( ")), r.gates) << r.name;
}

// Several rows need more than one rewrite in turn. In "hashing shares equal gates" g2 has the same
// children as g1, so q becomes a second negation of g1 and merges into p; top is then an OR of p
// with itself and gives way to p, which becomes the output. Where a level holds a single child, as
// x1 in "larify with one child in the lowest level", no [lvl] gate is made and x1 merely moves
// behind y.
INSTANTIATE_TEST_SUITE_P(
    Passes, RewriteTest,
    ::testing::Values(
        Rewrite{"duplicate child", "exists a b; g = and a a b; top = or g b; output top", true,
                false, "OUTPUT( top )\ntop = OR( b, g )\ng = AND( a, b )\n"},
        Rewrite{"single distinct child", "exists a b; g = and a a; top = or g b; output top", true,
                false, "OUTPUT( top )\ntop = OR( a, b )\n"},
        Rewrite{"single-child root", "exists a; g = and a a; output g", true, false,
                "OUTPUT( a )\n"},
        Rewrite{"flatten", "exists a b c; g = and a b; top = and g c; output top", true, false,
                "OUTPUT( top )\ntop = AND( a, b, c )\n"},
        Rewrite{"flatten nested",
                "exists x y z w; r3 = or z w; r2 = or y r3; r1 = or x r2; output r1", true, false,
                "OUTPUT( r1 )\nr1 = OR( x, y, z, w )\n"},
        Rewrite{"double negation", "exists x y; n1 = not x; n2 = not n1; top = and n2 y; output top",
                true, false, "OUTPUT( top )\ntop = AND( x, y )\n"},
        Rewrite{"double negation at the root", "exists x; n1 = not x; n2 = not n1; output n2", true,
                false, "OUTPUT( x )\n"},
        Rewrite{"hashing shares equal gates",
                "exists a b; g1 = and a b; g2 = and b a; p = not g1; q = not g2; top = or p q;"
                "output top",
                true, false, "OUTPUT( p )\np = NOT( g1 )\ng1 = AND( a, b )\n"},
        Rewrite{"hashing keeps kinds apart",
                "exists a b; g1 = and a b; g2 = or b a; p = not g1; q = not g2; top = or p q;"
                "output top",
                true, false,
                "OUTPUT( top )\ntop = OR( p, q )\np = NOT( g1 )\ng1 = AND( a, b )\n"
                "q = NOT( g2 )\ng2 = OR( a, b )\n"},
        Rewrite{"no preprocessing keeps nesting", "exists a b c; g = and a b; top = and g c; output top",
                false, false, "OUTPUT( top )\ntop = AND( c, g )\ng = AND( a, b )\n"},
        Rewrite{"no preprocessing still bypasses", "exists a b; g = and a; top = or g b; output top",
                false, false, "OUTPUT( top )\ntop = OR( b, a )\n"},
        Rewrite{"larify splits by level",
                "exists x1 x2; forall y; exists z; g = and x1 x2 y z; output g", true, true,
                "OUTPUT( g )\ng = AND( z, g[lvl 2] )\ng[lvl 2] = AND( y, g[lvl 1] )\n"
                "g[lvl 1] = AND( x1, x2 )\n"},
        Rewrite{"larify with one child in the lowest level",
                "exists x1; forall y; g = or x1 y; output g", true, true,
                "OUTPUT( g )\ng = OR( y, x1 )\n"},
        Rewrite{"larify ignored without preprocessing",
                "exists x1; forall y; g = or x1 y; output g", false, true,
                "OUTPUT( g )\ng = OR( x1, y )\n"}),
    [](const ::testing::TestParamInfo<Rewrite>& info) {
      std::string n = info.param.name;
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so
      // "single-child root" becomes single_child_root. Row names must stay distinct after this
      // mapping, since duplicate test names are refused.
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST_F(PreprocessTest, LarifyNumbersNewGates) {
  Common::larify = true;
  build("exists x1 x2; forall y; exists z; g = and x1 x2 y z; output g");
  circuit->preprocess();
  // The original gate keeps number 1 although it now sits above both new gates, which take 3 and 5
  // from the lowest level upwards.
  EXPECT_EQ(node("g[lvl 1]")->block_num, 3);
  EXPECT_EQ(node("g[lvl 2]")->block_num, 5);
  EXPECT_EQ(node("g")->block_num, 1);
  // Splitting has to move the parent entry of x1 from g to the new gate, not add a second one.
  EXPECT_EQ(node("x1")->parents.size(), 1u);
  EXPECT_EQ(node("x1")->parents[0], node("g[lvl 1]"));
}

// Merging has to cascade upwards: once g2 is replaced by g1, q reads as an OR of g1 and c and
// equals p, so n ends up over p.
TEST_F(PreprocessTest, SharedGateAfterHashing) {
  build(
      "exists a b c; g1 = and a b; g2 = and b a; p = or g1 c; q = or g2 c; n = not q;"
      "top = and p n; output top");
  circuit->preprocess();
  EXPECT_EQ(kids("n"), "p");
  EXPECT_EQ(kids("p"), "c,g1");
  EXPECT_EQ(node("g2"), nullptr);  // pruned from the name map
  EXPECT_EQ(node("q"), nullptr);
  // Before hashing g1 and g2 served p and q separately; the merged g1 must list p once and keep no
  // entry for the dropped q.
  ASSERT_EQ(node("g1")->parents.size(), 1u);
  EXPECT_EQ(node("g1")->parents[0], node("p"));
}

TEST_F(PreprocessTest, CountsAndPruning) {
  // The two count lines are printed only when not silent. The five are a, b, d, g and top; d is
  // unused and top, an AND of g with itself, collapses into g, which leaves a, b and g.
  silent = false;
  build("exists a b d; g = and a b; top = and g g; output top");
  ::testing::internal::CaptureStdout();
  circuit->preprocess();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "num vars = 5\nreduced to 3\n");
  // An unused variable loses its name entry but keeps its place in leaf_nodes, marked as don't
  // care and as justified for both values.
  EXPECT_EQ(node("d"), nullptr);
  DagNode* d = circuit->leaf_nodes[2];
  EXPECT_EQ(d->name, std::string("d"));
  EXPECT_TRUE(d->dont_care);
  EXPECT_TRUE(d->justified[0] && d->justified[1]);
  EXPECT_FALSE(circuit->leaf_nodes[0]->dont_care);
}

TEST_F(PreprocessTest, WatchesAreSetUp) {
  build("exists a b c; g = and a b c; n = not g; output n");
  circuit->preprocess();
  AndOrGate* g = static_cast<AndOrGate*>(node("g"));
  for (int line = 0; line < 2; line++) {
    // The two watched children are the first two in child order, the same for both values of line.
    EXPECT_EQ(g->watched1[line], node("a"));
    EXPECT_EQ(g->watched2[line], node("b"));
    // a: controlling value watch and down watch; c: only the controlling one.
    EXPECT_EQ(node("a")->notify_list[0][line].size(), 1u);
    EXPECT_EQ(node("a")->notify_list[1][line].size(), 1u);
    EXPECT_EQ(node("c")->notify_list[1][line].size(), 0u);
    EXPECT_EQ(node("c")->notify_list[0][line].size(), 1u);
    EXPECT_EQ(g->notify_list[0][line].size(), 1u);  // n
    EXPECT_EQ(g->notify_list[1][line].size(), 1u);
    // Justification watches on the first parent.
    EXPECT_EQ(g->notify_list[2][line].size(), 3u);
    EXPECT_EQ(node("n")->notify_list[2][line].size(), 1u);
  }
}

// The bypassed gate of the last duplicate removal is not reached by the level
// splitting that follows; its stale parent entry is dropped, not fatal.
TEST_F(PreprocessTest, LarifyAfterLateBypass) {
  Common::larify = true;
  // g collapses to c, which makes p an AND of c with itself, so p collapses as well and top
  // becomes an OR of c, u and d before it is split by level.
  build("exists c d; forall u; g = and c c; p = and c g; top = or p u d; output top");
  circuit->preprocess();
  std::string text = iscas();
  EXPECT_EQ(text.substr(text.find("OUTPUT")),
            "OUTPUT( top )\ntop = OR( u, top[lvl 1] )\ntop[lvl 1] = OR( c, d )\n");
}

// The limit of "-t" is polled inside the passes too: a circuit whose
// preprocessing starts past the limit ends in the time-out object before the
// passes are through, with or without hashing and flattening.
TEST_F(PreprocessTest, TimeLimitPolledInsideThePasses) {
  struct Setting {
    bool preprocess, larify;
  };
  for (Setting s : {Setting{true, false}, Setting{true, true}, Setting{false, false}}) {
    // The fixture is torn down and set up again by hand, so that each setting starts from a fresh
    // circuit within a single test. The flags are assigned afterwards, so whatever SetUp does to
    // them cannot override the setting.
    TearDown();
    SetUp();
    Common::preprocess = s.preprocess;
    Common::larify = s.larify;
    std::vector<std::string> x{"x"}, y{"y"};
    circuit->addQuantifier(x, 16);
    circuit->addQuantifier(y, 17);
    const int k = 20000;
    circuit->addOutput("g" + std::to_string(k));
    std::vector<std::string> first{"x", "y"};
    circuit->addGate("g0", 3, first);
    // Every g(i-1) is used twice, by gi directly and through ai, so the number of paths down to g0
    // doubles with each step, while there are only 40001 gates. gi also names ai before ai is
    // added, which finalize must accept.
    for (int i = 1; i <= k; i++) {
      std::vector<std::string> g{"a" + std::to_string(i), "g" + std::to_string(i - 1)};
      std::vector<std::string> a{"g" + std::to_string(i - 1), "y"};
      circuit->addGate("g" + std::to_string(i), 3, g);
      circuit->addGate("a" + std::to_string(i), 3, a);
    }
    ASSERT_TRUE(circuit->finalize());
    // The limit is put in the past only after finalize, so that preprocess alone runs against it.
    Common::timeout = 0;
    Common::start_time = Common::processorTicks() - 2000000;
    // Stays 0 if preprocess returns normally, which then fails the check for -1.
    int thrown = 0;
    try {
      circuit->preprocess();
    } catch (int e) {
      thrown = e;
    }
    EXPECT_EQ(thrown, -1) << s.preprocess << s.larify;
    // The limit is a static shared by all tests; left at 0 it would also end the next setting and
    // later tests.
    Common::timeout = UINT32_MAX;
  }
}

// In the deep chains g0 is the output and the numbers grow towards the variables, the reverse of
// the time-limit test, where the highest number is the output.
std::string chainName(int i) { return "g" + std::to_string(i); }

TEST_F(PreprocessTest, DeepNotChain) {
  const int depth = MILLION;
  std::vector<std::string> a{"a"};
  circuit->addQuantifier(a, 16);
  circuit->addOutput(chainName(0));
  for (int i = 0; i < depth; i++) {
    std::vector<std::string> kids{i + 1 < depth ? chainName(i + 1) : "a"};
    circuit->addGate(chainName(i), 4, kids);
  }
  // Processor time, unloaded about 2.7 s. It rejects any pass quadratic in
  // the depth (removing the negations in pairs, each removal walking the
  // rest of the chain): half a trillion steps, hours; the bound ends it.
  const double bound = CHECK_TIME_BOUNDS ? 30 : 1e6;
  // Started after the gates are added, so building the chain does not count towards the bound.
  ProcessorTimeBound time(bound, "PreprocessTest.DeepNotChain: finalize and preprocess");
  ASSERT_TRUE(circuit->finalize());
  circuit->preprocess();
  EXPECT_LT(time.seconds(), bound);
  // An even number of negations over a.
  EXPECT_EQ(circuit->root_node, node("a"));
}

TEST_F(PreprocessTest, DeepAndChainFlattensInLinearTime) {
  const int depth = MILLION;
  std::vector<std::string> vars;
  // One variable more than there are gates, because the last gate takes two. With depth 3: g0 over
  // x0 and g1, g1 over x1 and g2, g2 over x2 and x3.
  for (int i = 0; i <= depth; i++) vars.push_back("x" + std::to_string(i));
  circuit->addQuantifier(vars, 16);
  circuit->addOutput(chainName(0));
  for (int i = 0; i < depth; i++) {
    std::vector<std::string> kids{"x" + std::to_string(i),
                                  i + 1 < depth ? chainName(i + 1) : "x" + std::to_string(depth)};
    circuit->addGate(chainName(i), 2, kids);
  }
  // Processor time, unloaded about 7 s. It rejects flattening that links
  // the child list of every gate of the chain, each as long as the rest of
  // it: quadratic, hours at this depth; the bound ends it.
  const double bound = CHECK_TIME_BOUNDS ? 60 : 1e6;
  ProcessorTimeBound time(bound, "PreprocessTest.DeepAndChainFlattensInLinearTime: finalize and preprocess");
  ASSERT_TRUE(circuit->finalize());
  circuit->preprocess();
  EXPECT_LT(time.seconds(), bound);
  EXPECT_EQ(circuit->root_node, node("g0"));
  ASSERT_EQ(circuit->root_node->num_children, depth + 1);
  // Samples the children at wide steps. Child i must be variable i, so flattening has to put the
  // children of an inner gate where that gate stood.
  for (int i = 0; i <= depth; i += 99991) {
    EXPECT_EQ(circuit->root_node->children[i], circuit->leaf_nodes[i]);
    ASSERT_EQ(circuit->leaf_nodes[i]->parents.size(), 1u);
    EXPECT_EQ(circuit->leaf_nodes[i]->parents[0], circuit->root_node);
  }
  // The depth + 1 variables and g0; all inner gates must have left the name map.
  EXPECT_EQ(circuit->name_map.size(), static_cast<size_t>(depth + 2));
}

TEST_F(PreprocessTest, DeepAlternatingChainWithoutPreprocessing) {
  Common::preprocess = false;
  const int depth = MILLION;
  std::vector<std::string> vars{"a", "b"};
  circuit->addQuantifier(vars, 16);
  circuit->addOutput(chainName(0));
  for (int i = 0; i < depth; i++) {
    // Neighbouring gates differ in kind, and the last gate takes both a and b, so no gate has a
    // single distinct child that would let it be bypassed.
    std::vector<std::string> kids{i % 2 ? "a" : "b",
                                  i + 1 < depth ? chainName(i + 1) : (i % 2 ? "b" : "a")};
    circuit->addGate(chainName(i), i % 2 ? 2 : 3, kids);
  }
  ASSERT_TRUE(circuit->finalize());
  circuit->preprocess();
  // Two variables and all depth gates survive, and the traversal must record each of them once. A
  // pass that recursed once per gate would need a stack as deep as the chain.
  EXPECT_EQ(circuit->name_map.size(), static_cast<size_t>(depth + 2));
  EXPECT_EQ(circuit->visited.size(), static_cast<size_t>(depth + 2));
}

}  // namespace
