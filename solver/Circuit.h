// The solver's formula: input variables under a prefix of quantifier blocks
// and a graph of AND, OR and NOT gates whose root is the formula. Built by
// names (addInputs, addQuantifier, addGate, addOutput(s)), linked and
// numbered by finalize, simplified by preprocess, written by printIscas, and
// searched by the Solver through the search fields at the end.
#ifndef QBF_CIRCUIT_H
#define QBF_CIRCUIT_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <stack>
#include <string>
#include <unordered_map>
#include <vector>

#include "DagNode.h"
#include "LeafNode.h"

class Allocator;
class ComReason;
class Notifiable;
class Reason;
class UPstack;
class UndoStack;

// One group of consecutive quantifier statements of one kind.
struct QuantifierBlock {
  int type;                    // 16 existential, 17 universal
  std::vector<DagNode*> vars;  // in the order the names were given
  int num_vars;
};

// The set of nodes reached by the current traversal, kept as a mark in each
// node: constant-time membership, insertion and removal, and emptied by
// starting a new generation.
class NodeMarkSet {
 public:
  NodeMarkSet();
  // Returns false when the node is already held.
  bool insert(DagNode* n);
  bool contains(const DagNode* n) const { return n->visit_mark == gen; }
  size_t count(const DagNode* n) const { return contains(n) ? 1 : 0; }
  void erase(DagNode* n);
  void clear();
  size_t size() const { return held; }
  bool empty() const { return held == 0; }

 private:
  uint32_t gen;
  size_t held;
};

// Hash index over the names of name_map for the lookups of building and
// linking: name_map stays the ordered record (its order is what the ISCAS
// writer lists), while a lookup here costs one probe instead of a descent
// through the ordered tree. Names of up to 15 bytes are kept in the slot
// itself, so that a probe touches no node; a longer name is compared with the
// node's own name, which every node that name_map holds carries as its key.
class NameIndex {
 public:
  DagNode* find(const std::string& name) const;
  // Enters the node under its own name, which must not be held yet.
  void insert(DagNode* n, const std::string& name);
  // The node held under the name, or none after entering n under it.
  DagNode* findOrInsert(DagNode* n, const std::string& name);
  // Starts loading the slot where a lookup of the name begins.
  void prefetch(const std::string& name) const;
  void clear();
  size_t size() const { return held; }

 private:
  struct Slot {
    uint64_t key[2];  // the name's bytes and length, or its hash and length
    DagNode* node;
  };
  static void keyOf(const std::string& name, uint64_t key[2]);
  void grow();
  void place(const Slot& s);

  std::vector<Slot> slots;
  std::vector<uint8_t> tags;  // per slot; 0: free
  size_t held = 0;
};

class Circuit {
 public:
  Circuit();
  ~Circuit();
  Circuit(const Circuit&) = delete;
  Circuit& operator=(const Circuit&) = delete;

  // --- building by names ---
  void addInputs(std::vector<std::string>& names);
  void addQuantifier(std::vector<std::string>& names, int kind);
  void addGate(std::string name, int kind, std::vector<std::string>& childNames);
  void addOutput(std::string name);
  void addOutputs(std::vector<std::string>& names);
  // Resolves the names, chooses the root, checks and numbers the circuit.
  // False after an input error, whose message has been written.
  bool finalize();

  // --- preprocessing ---
  // Hashing, duplicate and single-child removal, flattening, optional level
  // splitting, watch set-up and pruning of name_map. Always true.
  bool preprocess();
  void mergeCommonSubformulas(DagNode* node);
  void removeDupes(DagNode* node);
  bool simplify(DagNode* node);
  bool countParents(DagNode* node, bool remove);
  void larify(DagNode* node);
  bool initializeAndVerify(DagNode* node);
  // Hands drop's parents to keep; called by merging and flattening only,
  // whose relinking it edits the lists through.
  void mergeNodes(DagNode* keep, DagNode* drop);

  // --- ISCAS writer ---
  void printIscas(std::ostream& out);
  void printIscasCircuit(DagNode* node, std::ostream& out);

  // --- search state operations ---
  void newDecisionLevel();
  void undoDecisionLevel();
  void beginNewReason(Notifiable* source, DagNode* node);
  void beginNewReason(int type, DagNode* node);
  void addJustified(DagNode* node, short type) {
    justified_nodes->push_back(node);
    justified_types->push_back(type);
  }
  void decayVSIDS(int type);
  void resetLearnedSet(int type, Notifiable* source, DagNode* node);
  void resetLearnedSet(int type, DagNode* node);
  void resetLearnedSet(int type, Reason* reason);
  // Whether the analysis of a clash on that line from `reason` gets through
  // without resolving a decision (ComReason::analysable).
  bool clashAnalysable(int type, Reason* reason);

  // --- fields, in declared order ---
  std::vector<std::string> outputs;
  std::vector<QuantifierBlock*> quantifiers;
  std::map<std::string, DagNode*> name_map;
  DagNode* root_node;
  std::vector<LeafNode*> leaf_nodes;
  // Buckets of structural hashing, keyed by a hash of the kind and the
  // children's identities, each in the order its nodes were entered; filled
  // and emptied within one hashing pass.
  struct HashBucket {
    DagNode* first;
    std::vector<DagNode*> more;  // the later entries, rarely any
  };
  std::unordered_map<uint64_t, HashBucket> hash_buckets;
  NodeMarkSet visited;
  UPstack* up_stack;
  UndoStack* undo_stack;
  std::deque<DagNode*>* justified_nodes;
  std::deque<short>* justified_types;
  bool verbose;
  Allocator* level_allocator;
  std::stack<Allocator*> saved_allocators;
  Reason* current_reason;
  ComReason* com_reason;

 private:
  void syncIndex();
  DagNode* lookup(const std::string& name);
  // Enters a node into name_map and the index unless its name is held.
  void enterName(const std::string& name, DagNode* node);
  // The same for a name known not to be held.
  void enterNew(const std::string& name, DagNode* node);
  NameIndex name_index;
  std::map<std::string, DagNode*>::iterator last_entered;
  bool buildDag(bool& plain);
  bool checkLinked();
  bool checkQuantifiedGates();
  DagNode* makeInput(const std::string& name);
  // The name of the AND gate that joins several outputs.
  std::string joiningGateName() const;
};

// Same kind, same number of children, no child listed twice in either, and
// the children of b are those of a in any order.
bool compareNodes(DagNode* a, DagNode* b);

#endif
