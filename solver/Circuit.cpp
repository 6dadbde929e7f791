#include "Circuit.h"

#include <algorithm>
#include <cassert>
#include <iostream>

#include "Allocator.h"
#include "AndOrGate.h"
#include "Common.h"
#include "LeafNode.h"
#include "LearningDB.h"
#include "NodeFactory.h"
#include "NotGate.h"
#include "PropRecord.h"
#include "Reason.h"
#include "UndoRecord.h"

namespace {
uint32_t visit_generation = 0;
}

NodeMarkSet::NodeMarkSet() : gen(++visit_generation), held(0) {}

bool NodeMarkSet::insert(DagNode* n) {
  if (n->visit_mark == gen) return false;
  n->visit_mark = gen;
  held++;
  return true;
}

void NodeMarkSet::erase(DagNode* n) {
  if (n->visit_mark != gen) return;
  n->visit_mark = 0;
  held--;
}

void NodeMarkSet::clear() {
  gen = ++visit_generation;
  held = 0;
}

Circuit::Circuit()
    : root_node(nullptr),
      up_stack(nullptr),
      undo_stack(nullptr),
      justified_nodes(nullptr),
      justified_types(nullptr),
      verbose(false),
      level_allocator(nullptr),
      current_reason(nullptr),
      com_reason(nullptr) {}

Circuit::~Circuit() {
  for (QuantifierBlock* q : quantifiers) delete q;
  delete level_allocator;
  while (!saved_allocators.empty()) {
    delete saved_allocators.top();
    saved_allocators.pop();
  }
  delete com_reason;
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

DagNode* Circuit::makeInput(const std::string& name) {
  std::string n = name;
  LeafNode* leaf = createLeafNode(n, this);
  name_map[name] = leaf;
  leaf_nodes.push_back(leaf);
  return leaf;
}

void Circuit::addInputs(std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (name_map.find(n) == name_map.end()) makeInput(n);
}

void Circuit::addQuantifier(std::vector<std::string>& names, int kind) {
  if (quantifiers.empty() || quantifiers.back()->type != kind) {
    QuantifierBlock* q = new QuantifierBlock();
    q->type = kind;
    q->num_vars = 0;
    quantifiers.push_back(q);
  }
  QuantifierBlock* q = quantifiers.back();
  const int k = static_cast<int>(quantifiers.size());
  for (const std::string& n : names) {
    auto it = name_map.find(n);
    DagNode* node = it != name_map.end() ? it->second : makeInput(n);
    q->vars.push_back(node);
    q->num_vars++;
    node->setQuantifier(kind, k);
  }
}

void Circuit::addGate(std::string name, int kind, std::vector<std::string>& childNames) {
  DagNode* g = createGate(kind, name, this);
  g->setDummyChildren(childNames);
  name_map.emplace(name, g);
}

void Circuit::addOutput(std::string name) { outputs.push_back(name); }

void Circuit::addOutputs(std::vector<std::string>& names) {
  outputs.insert(outputs.end(), names.begin(), names.end());
}

bool Circuit::finalize() { return false; }
bool Circuit::buildDag() { return false; }
bool Circuit::checkLinked() { return false; }

// ---------------------------------------------------------------------------
// Preprocessing
// ---------------------------------------------------------------------------

bool Circuit::preprocess() { return true; }
void Circuit::mergeCommonSubformulas(DagNode*) {}
void Circuit::removeDupes(DagNode*) {}
bool Circuit::simplify(DagNode*) { return false; }
bool Circuit::countParents(DagNode*, bool) { return true; }
void Circuit::larify(DagNode*) {}
bool Circuit::initializeAndVerify(DagNode*) { return true; }
void Circuit::mergeNodes(DagNode*, DagNode*) {}
bool compareNodes(DagNode*, DagNode*) { return false; }

// ---------------------------------------------------------------------------
// ISCAS writer
// ---------------------------------------------------------------------------

void Circuit::printIscas(std::ostream&) {}
void Circuit::printIscasCircuit(DagNode*, std::ostream&) {}

// ---------------------------------------------------------------------------
// Search state
// ---------------------------------------------------------------------------

void Circuit::newDecisionLevel() {
  saved_allocators.push(level_allocator);
  level_allocator = new Allocator();
}

void Circuit::undoDecisionLevel() {
  delete level_allocator;
  level_allocator = saved_allocators.top();
  saved_allocators.pop();
}

void Circuit::beginNewReason(Notifiable* source, DagNode* node) {
  current_reason = new (level_allocator) Reason(source, node);
}

void Circuit::beginNewReason(int type, DagNode* node) {
  current_reason = new (level_allocator) Reason(node, type);
}

void Circuit::decayVSIDS(int type) {
  for (LeafNode* leaf : leaf_nodes) leaf->vsids[type] /= 2;
}

void Circuit::resetLearnedSet(int type, Notifiable* source, DagNode* node) {
  Reason r(source, node);
  resetLearnedSet(type, &r);
}

void Circuit::resetLearnedSet(int type, DagNode* node) {
  Reason r(node, type);
  resetLearnedSet(type, &r);
}

void Circuit::resetLearnedSet(int type, Reason* reason) {
  if (com_reason == nullptr) com_reason = new ComReason();
  com_reason->clear(type, reason);
}
