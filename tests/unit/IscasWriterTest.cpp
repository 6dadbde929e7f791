// The exact text of the ISCAS writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Circuit.h"
#include "CircuitBuilder.h"

namespace {

using IscasWriterTest = CircuitTest;

TEST_F(IscasWriterTest, WholeText) {
  // The prefix order is a, b, u, c, so h, given as u c b, is written as OR( b, u, c ), while the
  // INPUT line sorts the names. Gates come out depth first from the output: h follows g, its first
  // parent, before k, and is not repeated under k.
  build(
      "exists a b; forall u; exists c;"
      "g = and a h; h = or u c b; k = not h; top = or g k; output top");
  EXPECT_EQ(iscas(),
            "EXISTS( a, b )\n"
            "FORALL( u )\n"
            "EXISTS( c )\n"
            "INPUT( a, b, c, u )\n"
            "OUTPUT( top )\n"
            "top = OR( g, k )\n"
            "g = AND( a, h )\n"
            "h = OR( b, u, c )\n"
            "k = NOT( h )\n");
}

TEST_F(IscasWriterTest, RootInput) {
  build("exists a; forall b; output a");
  EXPECT_EQ(iscas(), "EXISTS( a )\nFORALL( b )\nINPUT( a, b )\nOUTPUT( a )\n");
  // Before this call INPUT lists b although no gate uses it; afterwards b is gone from INPUT but
  // keeps its FORALL line.
  circuit->preprocess();
  EXPECT_EQ(iscas(), "EXISTS( a )\nFORALL( b )\nINPUT( a )\nOUTPUT( a )\n");
}

TEST_F(IscasWriterTest, InputLineInByteOrder) {
  build("exists x9 x10 x B b x1; g = and x9 x10 x B b x1; output g");
  // Upper case sorts before lower case, and x10 before x9 because '1' is less than '9'. The gate's
  // children stay in prefix order.
  EXPECT_EQ(iscas(),
            "EXISTS( x9, x10, x, B, b, x1 )\n"
            "INPUT( B, b, x, x1, x10, x9 )\n"
            "OUTPUT( g )\n"
            "g = AND( x9, x10, x, B, b, x1 )\n");
}

TEST_F(IscasWriterTest, SeveralOutputsAndEmptyBlock) {
  std::vector<std::string> none;
  // Kind 17 is a universal block; with no names, its line keeps both inner spaces.
  circuit->addQuantifier(none, 17);
  build("exists a b; g = and a b; h = or a b; output g h");
  // Two outputs are joined under an added AND gate named Root, which becomes the only output.
  EXPECT_EQ(iscas(),
            "FORALL(  )\n"
            "EXISTS( a, b )\n"
            "INPUT( a, b )\n"
            "OUTPUT( Root )\n"
            "Root = AND( g, h )\n"
            "g = AND( a, b )\n"
            "h = OR( a, b )\n");
}

TEST_F(IscasWriterTest, PreprocessedCircuitDropsRemovedInputs) {
  // The single-child root is replaced by its child; d stays quantified but
  // leaves the formula.
  build("exists a b d; g = and a b; top = and g g; output top");
  circuit->preprocess();
  EXPECT_EQ(iscas(),
            "EXISTS( a, b, d )\n"
            "INPUT( a, b )\n"
            "OUTPUT( g )\n"
            "g = AND( a, b )\n");
}

// A writer that recursed once per gate would need a million nested calls here.
TEST_F(IscasWriterTest, DeepChainIsWritten) {
  const int depth = 1000000;
  std::vector<std::string> a{"a"};
  circuit->addQuantifier(a, 16);
  circuit->addOutput("g0");
  for (int i = 0; i < depth; i++) {
    // Each gate names a child that is added only later, so names must resolve by finalize(); the
    // last gate, g999999, takes the input a.
    std::vector<std::string> kids{i + 1 < depth ? "g" + std::to_string(i + 1) : "a"};
    circuit->addGate("g" + std::to_string(i), 4, kids);
  }
  ASSERT_TRUE(circuit->finalize());
  std::string text = iscas();
  const std::string first = "EXISTS( a )\nINPUT( a )\nOUTPUT( g0 )\ng0 = NOT( g1 )\ng1 = NOT( g2 )\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  const std::string last = "g999999 = NOT( a )\n";
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

}  // namespace
