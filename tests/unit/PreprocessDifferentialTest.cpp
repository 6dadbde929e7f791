// The optimized preprocessing against its slow reference copy: on random
// circuits with heavy sharing of gates of one kind (where flattening writes
// the same children into many parents) both must leave exactly the same
// circuit: the same reachable nodes with the same child and parent lists,
// the same counts, names and ISCAS text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "BruteForce.h"
#include "Circuit.h"
#include "Common.h"
#include "DagNode.h"
#include "NodeFactory.h"
#include "RandomCircuit.h"
#include "ReferencePreprocess.h"
#include "SeededRng.h"

namespace {

// Inputs x0, x1, ... spread evenly over blocks of alternating kinds, the
// first existential when `exists_first`; returns their names in order.
std::vector<std::string> alternatingPrefix(QbfDescription& d, int num_inputs, int num_blocks, bool exists_first) {
  std::vector<std::string> names;
  int kind = exists_first ? QbfDescription::kExists : QbfDescription::kForall;
  for (int b = 0; b < num_blocks; b++) {
    QbfDescription::Block block{kind, {}};
    const int first = b * num_inputs / num_blocks, end = (b + 1) * num_inputs / num_blocks;
    for (int i = first; i < end; i++) {
      block.vars.push_back("x" + std::to_string(i));
      names.push_back(block.vars.back());
    }
    d.prefix.push_back(block);
    kind = kind == QbfDescription::kExists ? QbfDescription::kForall : QbfDescription::kExists;
  }
  return names;
}

// Few inputs, gates drawn mostly from the most recent ones, most of one kind
// per circuit, and children repeated now and then: flattening then meets the
// same shared gate under many parents, over many levels.
QbfDescription sharedCircuit(uint32_t seed) {
  SeededRng rng(seed * 747796405u + 2891336453u);
  auto below = [&rng](int n) { return rng.below(n); };
  QbfDescription d;
  const int num_inputs = 2 + below(6);
  const int num_blocks = 1 + below(std::min(4, num_inputs));
  std::vector<std::string> pool = alternatingPrefix(d, num_inputs, num_blocks, below(2));
  const int main_kind = below(2) ? QbfDescription::kAnd : QbfDescription::kOr;
  const int num_gates = 4 + below(below(10) == 0 ? 150 : 50);
  const int reach = 2 + below(6);
  for (int g = 0; g < num_gates; g++) {
    QbfDescription::Gate gate;
    gate.name = "g" + std::to_string(g);
    const int k = below(20);
    gate.kind = k < 13 ? main_kind : k < 17 ? (5 - main_kind) : QbfDescription::kNot;
    const int arity = gate.kind == QbfDescription::kNot ? 1 : (below(12) == 0 ? 1 : 2 + below(3));
    for (int c = 0; c < arity; c++) {
      const int n = static_cast<int>(pool.size());
      if (c > 0 && below(10) == 0)
        gate.children.push_back(gate.children[below(c)]);
      else if (below(10) < 8)
        gate.children.push_back(pool[n - 1 - below(std::min(n, reach))]);
      else
        gate.children.push_back(pool[below(n)]);
    }
    d.gates.push_back(gate);
    pool.push_back(gate.name);
  }
  d.outputs.push_back(d.gates.back().name);
  if (below(4) == 0) d.outputs.push_back(pool[below(static_cast<int>(pool.size()))]);
  return d;
}

// Few inputs in several blocks under many gates of both kinds, so that
// level splitting relinks nodes with long parent lists; single-child gates
// and repeated children leave, after bypassing, gates that list a child
// twice and lists that hold a parent twice.
QbfDescription wideCircuit(uint32_t seed) {
  SeededRng rng(seed * 2654435761u + 40503u);
  auto below = [&rng](int n) { return rng.below(n); };
  QbfDescription d;
  const int num_inputs = 3 + below(6);
  const int num_blocks = 2 + below(std::min(3, num_inputs - 1));
  std::vector<std::string> inputs = alternatingPrefix(d, num_inputs, num_blocks, below(2)), pool = inputs;
  const int num_gates = 80 + below(160);
  for (int g = 0; g < num_gates; g++) {
    QbfDescription::Gate gate;
    gate.name = "g" + std::to_string(g);
    const int k = below(10);
    gate.kind = k < 4 ? QbfDescription::kAnd : k < 8 ? QbfDescription::kOr : QbfDescription::kNot;
    const int arity = gate.kind == QbfDescription::kNot ? 1 : (below(8) == 0 ? 1 : 2 + below(4));
    for (int c = 0; c < arity; c++) {
      const int n = static_cast<int>(pool.size());
      const int r = below(10);
      if (c > 0 && r == 0)
        gate.children.push_back(gate.children[below(c)]);
      else if (r < 5)
        gate.children.push_back(inputs[below(num_inputs)]);
      else if (r < 8)
        gate.children.push_back(pool[n - 1 - below(std::min(n, 4))]);
      else
        gate.children.push_back(pool[below(n)]);
    }
    d.gates.push_back(gate);
    pool.push_back(gate.name);
  }
  // The output takes in many of the gates, so that most of them stay reached.
  QbfDescription::Gate top;
  top.name = "top";
  top.kind = below(2) ? QbfDescription::kAnd : QbfDescription::kOr;
  for (int g = num_gates / 2; g < num_gates; g += 1 + below(3))
    top.children.push_back(d.gates[static_cast<size_t>(g)].name);
  top.children.push_back(d.gates.back().name);
  d.gates.push_back(top);
  d.outputs.push_back(top.name);
  return d;
}

// An input k under m gates h_i = OR(k, y_i) and the gadget p = OR(s1, k, y0)
// with s1 = AND(s0, k) and s0 = OR(k, k): duplicate removal bypasses s0 in
// its first round and s1 only in its last, so p still lists k twice when
// level splitting takes it apart, at a place in k's long parent list that
// the seed's order of building moves around.
QbfDescription gateListingAChildTwice(int m) {
  QbfDescription d;
  QbfDescription::Block outer{QbfDescription::kExists, {"k"}};
  QbfDescription::Block inner{QbfDescription::kForall, {}};
  QbfDescription::Gate top{"top", QbfDescription::kAnd, {"p"}};
  for (int i = 0; i < m; i++) {
    const std::string y = "y" + std::to_string(i), h = "h" + std::to_string(i);
    inner.vars.push_back(y);
    d.gates.push_back({h, QbfDescription::kOr, {"k", y}});
    top.children.push_back(h);
  }
  d.prefix = {outer, inner};
  d.gates.push_back({"s0", QbfDescription::kOr, {"k", "k"}});
  d.gates.push_back({"s1", QbfDescription::kAnd, {"s0", "k"}});
  d.gates.push_back({"p", QbfDescription::kOr, {"s1", "k", "y0"}});
  d.gates.push_back(top);
  d.outputs.push_back("top");
  return d;
}

// Many copies of a few small gates over a few inputs under a few wide gates:
// merging hands the copies' parents to one of them and takes each copy off
// its children's long lists and out of the wide gates' child arrays;
// flattening folds copies of a wide gate's kind into it, double negations
// go, and gates listing a child twice, which hashing never merges, are
// bypassed and leave long lists of parents no longer reached. Lists run far
// past the length from which the passes edit them through an index.
QbfDescription starCircuit(uint32_t seed) {
  SeededRng rng(seed * 2246822519u + 3266489917u);
  auto below = [&rng](int n) { return rng.below(n); };
  QbfDescription d;
  const int num_inputs = 2 + below(4);
  const int num_blocks = 1 + below(std::min(3, num_inputs));
  std::vector<std::string> inputs = alternatingPrefix(d, num_inputs, num_blocks, below(2));
  auto input = [&]() { return inputs[static_cast<size_t>(below(num_inputs))]; };
  const int num_templates = 1 + below(4);
  std::vector<QbfDescription::Gate> templates;
  for (int t = 0; t < num_templates; t++) {
    QbfDescription::Gate g;
    const int shape = below(6);
    g.kind = shape == 0 ? QbfDescription::kNot : below(2) ? QbfDescription::kAnd : QbfDescription::kOr;
    const int arity = g.kind == QbfDescription::kNot ? 1 : shape == 1 ? 1 : 2 + below(2);
    for (int c = 0; c < arity; c++) g.children.push_back(input());
    if (shape == 2) g.children.push_back(g.children[0]);  // listed twice
    templates.push_back(g);
  }
  std::vector<std::string> copies;
  const int num_copies = 20 + below(100);
  for (int i = 0; i < num_copies; i++) {
    QbfDescription::Gate g = templates[static_cast<size_t>(below(num_templates))];
    g.name = "c" + std::to_string(i);
    if (below(8) == 0) std::reverse(g.children.begin(), g.children.end());
    d.gates.push_back(g);
    std::string name = g.name;
    if (below(5) == 0) {  // a double negation over the copy
      d.gates.push_back({"n" + std::to_string(i), QbfDescription::kNot, {name}});
      d.gates.push_back({"m" + std::to_string(i), QbfDescription::kNot, {"n" + std::to_string(i)}});
      name = "m" + std::to_string(i);
    }
    for (int level = 0; level < 2 && below(5) == 0; level++) {
      // a gate of its own above it, or a single-child gate, bypassed
      const std::string above = "p" + std::to_string(level) + "_" + std::to_string(i);
      std::vector<std::string> kids{name};
      if (below(2)) kids.push_back(input());
      d.gates.push_back({above, below(2) ? QbfDescription::kAnd : QbfDescription::kOr, kids});
      name = above;
    }
    copies.push_back(name);
  }
  const int num_wide = 1 + below(3);
  QbfDescription::Gate top{"top", below(2) ? QbfDescription::kAnd : QbfDescription::kOr, {}};
  for (int w = 0; w < num_wide; w++) {
    QbfDescription::Gate wide{"w" + std::to_string(w), below(2) ? QbfDescription::kAnd : QbfDescription::kOr, {}};
    for (const std::string& c : copies) {
      if (below(num_wide + 1) != 0) wide.children.push_back(c);
      if (below(10) == 0) wide.children.push_back(c);
    }
    wide.children.push_back(input());
    d.gates.push_back(wide);
    top.children.push_back(wide.name);
  }
  top.children.push_back(copies[static_cast<size_t>(below(num_copies))]);
  d.gates.push_back(top);
  d.outputs.push_back(top.name);
  return d;
}

struct Outcome {
  std::string counts, structure, iscas;
  size_t repeats = 0;  // repeated children the reference's flattening wrote
  size_t longest_parents = 0;  // the longest parent list of a reached node
  size_t longest_built = 0;  // the longest parent list before preprocessing
};

// Builds the circuit in fresh node memory and preprocesses it with the
// optimized passes or the reference.
bool preprocessed(const QbfDescription& d, uint32_t seed, bool reference, Outcome& out) {
  initNodeFactory();
  Circuit* c = new Circuit();
  bool ok = buildCircuit(d, *c, seed);
  bool finished = true;
  if (ok) {
    for (DagNode* n : allNodes()) out.longest_built = std::max(out.longest_built, n->parents.size());
    if (reference) {
      try {
        out.repeats = referencePreprocess(*c, out.counts);
      } catch (const ReferenceTooBig&) {
        finished = false;
      }
    } else {
      silent = false;
      ::testing::internal::CaptureStdout();
      c->preprocess();
      out.counts = ::testing::internal::GetCapturedStdout();
      silent = true;
    }
    if (finished) {
      for (DagNode* n : allNodes())
        if (c->visited.contains(n))
          out.longest_parents = std::max(out.longest_parents, n->parents.size());
      out.structure = describePreprocessed(*c);
      std::ostringstream text;
      c->printIscas(text);
      out.iscas = text.str();
    }
  }
  delete c;
  deleteAllNodes();
  EXPECT_TRUE(ok) << d.toString();
  return ok && finished;
}

struct Setting {
  bool preprocess, larify;
};

class PreprocessDifferential : public ::testing::Test {
 protected:
  void SetUp() override {
    verbose = false;
    silent = true;
    Common::do_proof = false;
    Common::timeout = UINT32_MAX;
  }
  void TearDown() override {
    Common::preprocess = true;
    Common::larify = false;
    silent = false;
  }

  // Compares both versions under every setting; counts the runs that the
  // reference could not finish within its list bound and those in which
  // flattening met repeated children.
  void compare(const QbfDescription& d, uint32_t seed) {
    for (Setting s : {Setting{true, false}, Setting{true, true}, Setting{false, false}}) {
      Common::preprocess = s.preprocess;
      Common::larify = s.larify;
      Outcome fast, slow;
      const bool fast_ok = preprocessed(d, seed, false, fast);
      if (!fast_ok) continue;
      runs++;
      if (!preprocessed(d, seed, true, slow)) {
        unfinished++;
        continue;
      }
      if (slow.repeats > 0) with_repeats++;
      if (fast.longest_built > 16) built_long++;
      if (s.larify) {
        larified++;
        if (fast.longest_parents > 16) with_long_lists++;
      }
      EXPECT_EQ(fast.counts, slow.counts) << "seed " << seed << "\n" << d.toString();
      EXPECT_EQ(fast.structure, slow.structure) << "seed " << seed << "\n" << d.toString();
      EXPECT_EQ(fast.iscas, slow.iscas) << "seed " << seed << "\n" << d.toString();
      if (::testing::Test::HasFailure()) return;
    }
  }

  // The reference writes every repetition out; only a rare circuit outgrows
  // it. The shared circuits must meet repetitions often, or they test little.
  void summarize(int min_repeat_percent) {
    EXPECT_LT(unfinished * 100, runs * 2) << unfinished << " of " << runs << " outgrew the reference";
    EXPECT_GE(with_repeats * 100, runs * min_repeat_percent)
        << "repetitions in only " << with_repeats << " of " << runs << " runs";
  }

  int runs = 0, unfinished = 0, with_repeats = 0, larified = 0, with_long_lists = 0, built_long = 0;
};

TEST_F(PreprocessDifferential, SharedGatesOfOneKind) {
  const int seeds = randomSeedCount(3000);
  for (int seed = 1; seed <= seeds && !HasFailure(); seed++)
    compare(sharedCircuit(static_cast<uint32_t>(seed)), static_cast<uint32_t>(seed));
  summarize(30);
}

// Level splitting relinks long parent lists in a way of its own; the wide
// circuits must give it such lists in most runs.
TEST_F(PreprocessDifferential, NodesUnderManyGatesSplitByLevel) {
  const int seeds = randomSeedCount(300);
  for (int seed = 1; seed <= seeds && !HasFailure(); seed++)
    compare(wideCircuit(static_cast<uint32_t>(seed)), static_cast<uint32_t>(seed));
  summarize(0);
  EXPECT_GE(with_long_lists * 100, larified * 80)
      << "long parent lists in only " << with_long_lists << " of " << larified
      << " split runs";
}

TEST_F(PreprocessDifferential, GateListingAChildTwiceUnderManyGates) {
  for (int m = 12; m <= 40 && !HasFailure(); m++)
    for (uint32_t seed = 1; seed <= 12 && !HasFailure(); seed++)
      compare(gateListingAChildTwice(m), seed);
  summarize(0);
}

TEST_F(PreprocessDifferential, CopiesOfSmallGatesUnderWideGates) {
  const int seeds = randomSeedCount(400);
  for (int seed = 1; seed <= seeds && !HasFailure(); seed++)
    compare(starCircuit(static_cast<uint32_t>(seed)), static_cast<uint32_t>(seed));
  summarize(0);
  EXPECT_GE(built_long * 100, runs * 80) << "long parent lists in only " << built_long << " of " << runs << " runs";
}

TEST_F(PreprocessDifferential, GeneralRandomCircuits) {
  const int seeds = randomSeedCount(1500);
  for (int seed = 1; seed <= seeds && !HasFailure(); seed++)
    compare(randomCircuit(static_cast<uint32_t>(seed)), static_cast<uint32_t>(seed));
  summarize(0);
}

}  // namespace
