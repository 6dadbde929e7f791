/*
 * Makes a random quantified circuit as a plain description and replays such a description into a
 * Circuit. Gates draw their children from a pool of the inputs and the gates made so far, which
 * keeps the graph free of cycles. The replay uses its own random stream to vary the order and the
 * kind of building calls, while the formula stays the one described.
 */
#include "RandomCircuit.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Circuit.h"
#include "SeededRng.h"

QbfDescription randomCircuit(uint32_t seed) {
  SeededRng rng(seed * 2654435761u + 12345u);
  QbfDescription d;
  int num_inputs = rng.range(2, 14);
  int num_blocks = rng.range(1, std::min(5, num_inputs));
  // Cut the inputs into num_blocks non-empty consecutive groups.
  std::vector<int> cuts;
  for (int i = 1; i < num_inputs; i++) cuts.push_back(i);
  for (size_t i = cuts.size(); i > 1; i--) std::swap(cuts[i - 1], cuts[rng.below(static_cast<int>(i))]);
  // Keeps num_blocks - 1 distinct cut points. With 5 inputs and 3 blocks, cuts 2 and 4 plus the
  // end 5 give x1 x2, x3 x4 and x5. As num_blocks is at most num_inputs, no group is empty.
  cuts.resize(num_blocks - 1);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(num_inputs);
  int kind = rng.chance(50) ? QbfDescription::kExists : QbfDescription::kForall;
  int start = 0;
  std::vector<std::string> pool;
  for (int b = 0; b < num_blocks; b++) {
    QbfDescription::Block block;
    block.kind = kind;
    for (int i = start; i < cuts[b]; i++) {
      block.vars.push_back("x" + std::to_string(i + 1));
      pool.push_back(block.vars.back());
    }
    start = cuts[b];
    d.prefix.push_back(block);
    kind = kind == QbfDescription::kExists ? QbfDescription::kForall : QbfDescription::kExists;
  }

  int num_gates = rng.range(1, rng.chance(30) ? 12 : 60);
  for (int g = 0; g < num_gates; g++) {
    QbfDescription::Gate gate;
    gate.name = "g" + std::to_string(g + 1);
    int k = rng.below(10);
    // Four in ten gates are AND, four OR and two NOT.
    gate.kind = k < 4 ? QbfDescription::kAnd : k < 8 ? QbfDescription::kOr : QbfDescription::kNot;
    int arity = gate.kind == QbfDescription::kNot ? 1 : (rng.chance(8) ? 1 : rng.range(2, 5));
    for (int c = 0; c < arity; c++) {
      // Prefer recent gates so that the circuit grows deep and shared.
      int n = static_cast<int>(pool.size());
      // With 20 names in the pool the near choice picks index 12 to 19; a pool under 8 names is
      // used whole.
      int pick = rng.chance(60) ? std::max(0, n - 1 - rng.below(std::min(n, 8))) : rng.below(n);
      if (c > 0 && rng.chance(10)) {
        gate.children.push_back(gate.children[rng.below(c)]);  // repeated child
      } else {
        gate.children.push_back(pool[pick]);
      }
    }
    d.gates.push_back(gate);
    // Joins the pool after its children are chosen, so a gate can't become its own child.
    pool.push_back(gate.name);
  }
  d.outputs.push_back(d.gates.back().name);
  int extra = rng.chance(70) ? 0 : rng.range(1, 3);
  for (int i = 0; i < extra; i++) d.outputs.push_back(pool[rng.below(static_cast<int>(pool.size()))]);
  // Now and then a single pick replaces all outputs; it may be a bare input or an early gate that
  // leaves later gates unreachable.
  if (rng.chance(5)) d.outputs.assign(1, pool[rng.below(static_cast<int>(pool.size()))]);
  std::shuffle(d.outputs.begin(), d.outputs.end(), std::mt19937(seed));
  return d;
}

bool buildCircuit(const QbfDescription& d, Circuit& circuit, uint32_t seed) {
  SeededRng rng(seed ^ 0x5bd1e995u);
  if (rng.chance(30)) {
    std::vector<std::string> all;
    for (const QbfDescription::Block& b : d.prefix)
      for (const std::string& v : b.vars) all.push_back(v);
    circuit.addInputs(all);
  }
  for (const QbfDescription::Block& b : d.prefix) {
    std::vector<std::string> vars = b.vars;
    circuit.addQuantifier(vars, b.kind);
  }
  std::vector<size_t> order(d.gates.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  // Children have lower numbers than their gate, so the reversed order names gates before they are
  // defined.
  if (rng.chance(50)) std::reverse(order.begin(), order.end());
  for (size_t i : order) {
    std::vector<std::string> children = d.gates[i].children;
    circuit.addGate(d.gates[i].name, d.gates[i].kind, children);
  }
  // A lone output goes through addOutput; several go through either call.
  if (d.outputs.size() == 1 || rng.chance(50)) {
    for (const std::string& o : d.outputs) circuit.addOutput(o);
  } else {
    std::vector<std::string> outs = d.outputs;
    circuit.addOutputs(outs);
  }
  return circuit.finalize();
}

int randomSeedCount(int fallback) {
  const char* env = std::getenv("QBF_RANDOM_SEEDS");
  if (env == nullptr || *env == '\0') return fallback;
  // Text that is no number gives 0 and so, like a negative count, ends in the fallback.
  int n = std::atoi(env);
  return n > 0 ? n : fallback;
}
