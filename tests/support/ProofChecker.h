// Independent checker of the solver's proof traces ("-proof problem proof").
//
// The problem file is the circuit in ISCAS form; the checker reads it on its
// own (it shares no code with the solver), numbers the quantifier blocks the
// way the solver does (inputs of the k-th block 2k, a gate the smallest odd
// number not below its children's largest; the root gate's literal that the
// unit clause "o" resolves counts as block 1) and recomputes every gate clause
// from it.  The proof is then replayed record by record:
//   - every derivation lists exactly the literals of the clause it names, in
//     order ("o" the root's unit clause, "gate-NAME-k" a gate clause, "c-N"
//     the learned set of record id N, on the same line);
//   - every " r " resolves on complementary literals: the nested clause holds
//     the resolved literal with the other value, and a top-level " r " removes
//     a literal that is in the set;
//   - every " u " drops a reducible literal of the set that no non-reducible
//     literal of the set lies deeper than;
//   - every nested derivation is a clause of its own, made bottom up: what it
//     lists, less the literals it resolves or drops, plus each nested
//     clause less that one's resolved literal.  Every " l " drops a reducible
//     literal that no non-reducible literal of that clause lies deeper than;
//     a drop that fails there is tried again in the enclosing derivation,
//     whose resolution may have removed the deeper literal, and it is a fault
//     only when the outermost derivation of the chain still blocks it;
//   - neither the set nor any derivation's clause ever holds a variable with
//     both values;
//   - a derivation carries an id exactly when it dropped or resolved a
//     literal, and all ids run 1, 2, 3, ... in the order they are written;
//   - every record but the last stores a learned set with at least one
//     non-reducible literal; the last one derives the empty set on line 1 for a
//     false formula (status 20) or on line 0 for a true one (status 10); after a
//     time-out (status 30) the trace ends with a learned set's line feed or
//     is empty.
// Names of gates split by quantifier level ("NAME[lvl N]") may hold a blank.
// A literal is reducible on line 1 when it is a universal input, on line 0
// when it is an existential input; gates never are.
#ifndef QBF_TEST_PROOF_CHECKER_H
#define QBF_TEST_PROOF_CHECKER_H

#include <string>
#include <unordered_map>
#include <vector>

class ProofChecker {
 public:
  // Reads the problem text.  False (see error()) when it is not a circuit
  // the checker can use: bad syntax, an undefined name, a cycle, an output
  // count other than one, a reachable input without quantifier block.  An
  // empty text is what a run leaves that timed out before writing the
  // circuit: it loads, and only an empty trace with status 30 passes it.
  bool loadProblem(const std::string& iscasText);

  // Replays the whole proof text; `status` is the solver's exit status (10,
  // 20 or 30).  False (see error()) at the first fault found.
  bool check(const std::string& proofText, int status);

  // The first fault found, naming the record (counted from 1) it lies in.
  const std::string& error() const { return error_; }

  int records() const { return records_; }
  int learnedSets() const { return static_cast<int>(learned_.size()); }

 private:
  struct Node {
    std::string name;
    int kind = 1;  // 1 input, 2 AND, 3 OR, 4 NOT
    std::vector<int> children;
    int block = -1;
    bool universal = false;
    bool defined = false;  // a gate definition or an input statement named it
  };
  struct LearnedSet {
    int line;
    std::vector<int> lits;  // as the record left the set
  };

  // A literal is node * 2 + value.
  static int lit(int node, int value) { return node * 2 + value; }
  static int nodeOf(int l) { return l >> 1; }
  static int valueOf(int l) { return l & 1; }

  int nodeId(const std::string& name);
  bool fail(const std::string& message);
  bool numberBlocks();
  bool reducible(int l, int line) const;
  int blockOf(int l, int line) const;
  std::string litText(int l) const;
  bool clauseOf(const std::string& name, int line, std::vector<int>& out);
  bool checkRecord(const std::vector<std::string>& tokens, bool last, int status);

  std::vector<Node> nodes_;
  std::unordered_map<std::string, int> ids_;
  int root_ = -1;
  bool emptyProblem_ = false;
  std::unordered_map<int, LearnedSet> learned_;
  int nextId_ = 1;
  int records_ = 0;
  std::string error_;
};

// Reads both files and checks them; on failure *error (when given) says why.
bool checkProofFiles(const std::string& problemPath, const std::string& proofPath, int status,
                     std::string* error = nullptr);

#endif
