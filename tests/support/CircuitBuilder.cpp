/*
 * Turns short text statements into Circuit calls and wraps the circuit in a gtest fixture. SetUp
 * sets the global switches and the node memory before it creates the circuit. build then parses
 * and finalizes, and the helpers read the result by name. TearDown deletes the circuit first, then
 * the nodes.
 */
#include "CircuitBuilder.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include "Common.h"
#include "NodeFactory.h"

void describeCircuit(Circuit& c, const std::string& text) {
  std::string statements = text;
  // With this, "exists a; output a" reads as two statements, and a failure message shows just the
  // one at fault.
  for (char& ch : statements)
    if (ch == ';') ch = '\n';
  std::istringstream lines(statements);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (w.empty()) continue;
    std::vector<std::string> rest(w.begin() + 1, w.end());
    if (w[0] == "exists") {
      c.addQuantifier(rest, 16);
    } else if (w[0] == "forall") {
      c.addQuantifier(rest, 17);
    } else if (w[0] == "input") {
      c.addInputs(rest);
    } else if (w[0] == "output") {
      if (rest.size() == 1)
        c.addOutput(rest[0]);
      else
        c.addOutputs(rest);
    } else {
      // A failed ASSERT returns from this function alone: later statements are skipped, yet build
      // still calls finalize.
      ASSERT_GE(w.size(), 3u) << line;
      ASSERT_EQ(w[1], "=") << line;
      // An unknown word also yields 4 here; the next check stops it before addGate.
      int kind = w[2] == "and" ? 2 : w[2] == "or" ? 3 : 4;
      ASSERT_TRUE(w[2] == "and" || w[2] == "or" || w[2] == "not") << line;
      std::vector<std::string> kids(w.begin() + 3, w.end());
      c.addGate(w[0], kind, kids);
    }
  }
}

void SearchFields::bind(Circuit& c) {
  // The circuit holds addresses of these members, so this object must outlive their use.
  c.up_stack = &up;
  c.undo_stack = &undo;
  c.justified_nodes = &nodes;
  c.justified_types = &types;
  c.verbose = false;
  c.newDecisionLevel();
}

void CircuitTest::SetUp() {
  Common::preprocess = true;
  Common::larify = false;
  Common::do_proof = false;
  verbose = false;
  silent = true;
  // The passes poll the time limit: none here.
  Common::timeout = UINT32_MAX;
  initNodeFactory();
  circuit = new Circuit();
}

void CircuitTest::TearDown() {
  delete circuit;
  circuit = nullptr;
  deleteAllNodes();
  Common::preprocess = true;
  Common::larify = false;
  silent = false;
}

Circuit& CircuitTest::build(const std::string& text) {
  describeCircuit(*circuit, text);
  EXPECT_TRUE(circuit->finalize());
  return *circuit;
}

DagNode* CircuitTest::node(const std::string& name) {
  auto it = circuit->name_map.find(name);
  return it == circuit->name_map.end() ? nullptr : it->second;
}

std::string CircuitTest::kids(DagNode* n) {
  std::string s;
  for (int i = 0; i < n->num_children; i++) {
    if (i > 0) s += ",";
    s += n->children[i]->name;
  }
  return s;
}

std::string CircuitTest::kids(const std::string& name) {
  DagNode* n = node(name);
  return n == nullptr ? "<none>" : kids(n);
}

std::string CircuitTest::iscas() {
  std::ostringstream out;
  circuit->printIscas(out);
  return out.str();
}
