// Preprocessing of circuits in which one node has very many parents, or one
// gate very many children, must grow about linearly with the circuit. Each
// shape is preprocessed at two sizes, four times apart, in this process, and
// the larger must cost under eight times the processor time of the smaller
// (near-linear passes take four to six times, caches and sorting included).
// Removing a parent by a scan of its whole list, or replacing a child by a
// scan of the whole child array, costs a scan per gate merged, flattened or
// bypassed under the shared node: quadratic, eleven to twenty-five times the
// time already from 20,000 to 80,000 gates, and more at the sizes used here,
// which are large enough that a busy machine's caches do not blur the ratio.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "NodeFactory.h"
#include "ProcessorTime.h"
#include "TestScale.h"

namespace {

const int AND = 2, OR = 3, NOT = 4, EXISTS = 16, FORALL = 17;

std::string nm(const char* prefix, int i) { return prefix + std::to_string(i); }

void gate(Circuit& c, const std::string& name, int kind, std::vector<std::string> kids) {
  c.addGate(name, kind, kids);
}

void block(Circuit& c, int kind, std::vector<std::string> names) { c.addQuantifier(names, kind); }

std::vector<std::string> names(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; i++) v.push_back(nm(prefix, i));
  return v;
}

struct Shape {
  const char* name;
  bool larify;
  std::function<void(Circuit&, int)> build;
};

// The shapes, each with the pass whose removals or replacements it piles up
// on one node.
const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      // A chain of negations with x under every third gate, an AND: double
      // negations go, and the ANDs of the chain flatten into each other.
      {"InputUnderEveryThirdGateOfAChain", false,
       [](Circuit& c, int n) {
         block(c, EXISTS, {"x"});
         block(c, FORALL, {"y"});
         c.addOutput(nm("g", n));
         gate(c, "g0", OR, {"x", "y"});
         for (int i = 1; i <= n; i++) {
           if (i % 3 != 0)
             gate(c, nm("g", i), NOT, {nm("g", i - 1)});
           else
             gate(c, nm("g", i), AND, {nm("g", i - 1), "x"});
         }
       }},
      // Copies of NOT(a) under one OR: merging them takes each off a's list
      // and replaces it among the OR's children.
      {"CopiesOfANegationUnderOneGate", false,
       [](Circuit& c, int n) {
         block(c, EXISTS, {"a"});
         block(c, FORALL, {"y"});
         c.addOutput("o");
         std::vector<std::string> top{"y"};
         for (int i = 0; i < n; i++) {
           gate(c, nm("n", i), NOT, {"a"});
           top.push_back(nm("n", i));
         }
         gate(c, "o", OR, top);
       }},
      // Copies of AND(a, b) under one OR, with level splitting after it.
      {"CopiesOfAGateUnderOneGateSplit", true,
       [](Circuit& c, int n) {
         block(c, EXISTS, {"a", "b"});
         block(c, FORALL, {"y"});
         c.addOutput("o");
         std::vector<std::string> top{"y"};
         for (int i = 0; i < n; i++) {
           gate(c, nm("n", i), AND, {"a", "b"});
           top.push_back(nm("n", i));
         }
         gate(c, "o", OR, top);
       }},
      // Gates AND(a, x_i) under one AND: flattening takes each off a's list.
      {"GatesOverOneInputFlattenIntoOne", false,
       [](Circuit& c, int n) {
         std::vector<std::string> outer = names("x", n);
         outer.insert(outer.begin(), "a");
         block(c, EXISTS, outer);
         block(c, FORALL, {"y"});
         c.addOutput("o");
         std::vector<std::string> top;
         for (int i = 0; i < n; i++) {
           gate(c, nm("n", i), AND, {"a", nm("x", i)});
           top.push_back(nm("n", i));
         }
         gate(c, "m", AND, top);
         gate(c, "o", OR, {"y", "m"});
       }},
      // Copies of OR(x, a), each under a gate of its own: merging hands all
      // those gates to the first copy, whose list level splitting then
      // rebuilds.
      {"MergedGatesUnderGatesOfTheirOwnSplit", true,
       [](Circuit& c, int n) {
         block(c, EXISTS, {"x", "a"});
         block(c, FORALL, names("z", n));
         block(c, EXISTS, {"w"});
         c.addOutput("o");
         std::vector<std::string> top;
         for (int i = 0; i < n; i++) {
           gate(c, nm("r", i), OR, {"x", "a"});
           gate(c, nm("g", i), AND, {nm("r", i), nm("z", i), "w"});
           top.push_back(nm("g", i));
         }
         gate(c, "o", OR, top);
       }},
      // Double negations under one OR: each is replaced among its children.
      {"DoubleNegationsUnderOneGate", false,
       [](Circuit& c, int n) {
         block(c, EXISTS, names("x", n));
         block(c, FORALL, {"y"});
         c.addOutput("o");
         std::vector<std::string> top{"y"};
         for (int i = 0; i < n; i++) {
           gate(c, nm("a", i), NOT, {nm("x", i)});
           gate(c, nm("b", i), NOT, {nm("a", i)});
           top.push_back(nm("b", i));
         }
         gate(c, "o", OR, top);
       }},
      // Gates OR(x, x), which hashing never merges, under one OR: bypassing
      // replaces each among its children and leaves it on x's list, from
      // which the check of parents then drops it.
      {"GatesListingAnInputTwiceBypassed", false,
       [](Circuit& c, int n) {
         block(c, FORALL, {"x"});
         block(c, EXISTS, names("y", n));
         c.addOutput("o");
         std::vector<std::string> top;
         for (int i = 0; i < n; i++) {
           gate(c, nm("h", i), OR, {"x", "x"});
           gate(c, nm("g", i), AND, {nm("h", i), nm("y", i)});
           top.push_back(nm("h", i));
           if (i % 2 == 0) top.push_back(nm("g", i));
         }
         gate(c, "o", OR, top);
       }},
  };
  return all;
}

class PreprocessGrowth : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    Common::do_proof = false;
    Common::timeout = UINT32_MAX;
    verbose = false;
    silent = true;
  }
  void TearDown() override {
    Common::preprocess = true;
    Common::larify = false;
    silent = false;
  }

  // The least processor time of preprocessing the shape at size n.
  double bestTime(int n, int runs) {
    double best = 1e30;
    for (int r = 0; r < runs; r++) {
      initNodeFactory();
      Circuit* c = new Circuit();
      GetParam().build(*c, n);
      EXPECT_TRUE(c->finalize());
      Common::preprocess = true;
      Common::larify = GetParam().larify;
      const double begin = threadProcessorSeconds();
      c->preprocess();
      best = std::min(best, threadProcessorSeconds() - begin);
      delete c;
      deleteAllNodes();
    }
    return best;
  }
};

TEST_P(PreprocessGrowth, FourTimesTheSizeUnderEightTimesTheTime) {
  const int n = MILLION / 20;
  const double small = bestTime(n, 3), large = bestTime(4 * n, 2);
  if (CHECK_TIME_BOUNDS) {
    EXPECT_LT(large, 8 * small) << small << " s at " << n << ", " << large << " s at " << 4 * n;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PreprocessGrowth, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

}  // namespace
