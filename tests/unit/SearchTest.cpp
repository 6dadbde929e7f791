// The search against the brute-force oracle on random circuits, the proof
// trace grammar and ids, statistics and the trace lines of the search loop.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "BruteForce.h"
#include "Circuit.h"
#include "Common.h"
#include "LeafNode.h"
#include "LearningDB.h"
#include "NodeFactory.h"
#include "RandomCircuit.h"
#include "SearchRun.h"
#include "Solver.h"
#include "TestPaths.h"

namespace {

typedef QbfDescription Q;

std::string tempPath(const std::string& tag) {
  return "/tmp/qbf_search_" + tag + "_" + std::to_string(getpid());
}

struct Config {
  const char* name;
  bool preprocess;
  bool larify;
  bool phase_exist;
};

const Config kConfigs[] = {
    {"default", true, false, true},
    {"nprep", false, false, true},
    {"larify", true, true, true},
    {"phase_univ", true, false, false},
    {"nprep_phase_univ", false, false, false},
    {"larify_phase_univ", true, true, false},
};

class RandomAgainstBruteForce : public testing::TestWithParam<Config> {};

TEST_P(RandomAgainstBruteForce, VerdictsAgree) {
  const Config& c = GetParam();
  int n = randomSeedCount(700);
  int trues = 0;
  for (int seed = 1; seed <= n; seed++) {
    QbfDescription d = randomCircuit(seed);
    bool expected = bruteForceEvaluate(d);
    SearchSettings s;
    s.preprocess = c.preprocess;
    s.larify = c.larify;
    s.phase_exist = c.phase_exist;
    s.build_seed = seed;
    SearchOutcome o = solveDescription(d, s);
    ASSERT_TRUE(o.finalized) << "seed " << seed << "\n" << d.toString();
    ASSERT_EQ(expected, o.verdict) << "config " << c.name << " seed " << seed << "\n"
                                   << d.toString();
    // Every learned set counts one backtrack and consumes one id.
    ASSERT_EQ(o.learned[0] + o.learned[1], o.backtracks) << "seed " << seed;
    ASSERT_EQ(o.learned[0] + o.learned[1] + 1, o.free_id) << "seed " << seed;
    trues += expected;
  }
  // The generator must produce both verdicts in fair numbers.
  EXPECT_GT(trues, n / 10);
  EXPECT_LT(trues, n - n / 10);
}

INSTANTIATE_TEST_SUITE_P(Settings, RandomAgainstBruteForce, testing::ValuesIn(kConfigs),
                         [](const testing::TestParamInfo<Config>& i) {
                           return std::string(i.param.name);
                         });

// Small circuits that once stopped the engine on an internal error, each with
// the settings and the building order that reached it.
TEST(RandomAgainstBruteForceRegressions, ReducedCircuits) {
  struct Case {
    const char* what;
    QbfDescription d;
    SearchSettings s;
  };
  std::vector<Case> cases;
  {
    // Bypassing a single-child gate met a parent that an earlier bypass had
    // already rewired.
    Q d;
    d.prefix = {Q::Block{Q::kForall, {"x1"}}, Q::Block{Q::kExists, {"x2"}}};
    d.gates = {Q::Gate{"g2", Q::kAnd, {"x1"}}, Q::Gate{"g7", Q::kAnd, {"x1", "g2"}},
               Q::Gate{"g24", Q::kOr, {"x2", "g7"}}, Q::Gate{"g39", Q::kAnd, {"g2", "g24"}},
               Q::Gate{"g52", Q::kOr, {"g24", "g39"}}};
    d.outputs = {"g52"};
    cases.push_back({"stale parent", d, SearchSettings()});
  }
  {
    // With "-nprep" a gate keeps a child twice; both watches went to it.
    Q d;
    d.prefix = {Q::Block{Q::kExists, {"x1"}}, Q::Block{Q::kForall, {"x2"}}};
    d.gates = {Q::Gate{"g1", Q::kNot, {"x2"}}, Q::Gate{"g2", Q::kOr, {"x1", "x2"}},
               Q::Gate{"g5", Q::kAnd, {"x2"}}, Q::Gate{"g6", Q::kAnd, {"x1", "g2", "x2", "g5"}},
               Q::Gate{"g8", Q::kOr, {"g1"}}, Q::Gate{"g12", Q::kOr, {"g8", "g6"}}};
    d.outputs = {"g12"};
    SearchSettings s;
    s.preprocess = false;
    s.build_seed = 5954;
    cases.push_back({"child listed twice", d, s});
  }
  {
    // A don't-care input (its only parent justified on line 1) forced on
    // line 0, where it counts as universal.
    Q d;
    d.prefix = {Q::Block{Q::kExists, {"x2", "x5"}}, Q::Block{Q::kForall, {"x7"}},
                Q::Block{Q::kExists, {"x8", "x9"}}};
    d.gates = {Q::Gate{"g13", Q::kAnd, {"x8", "x9"}}, Q::Gate{"g15", Q::kNot, {"g13"}},
               Q::Gate{"g21", Q::kOr, {"x9", "x5"}}, Q::Gate{"g22", Q::kOr, {"x2", "g15"}},
               Q::Gate{"g24", Q::kAnd, {"g15", "g21", "g22"}}};
    d.outputs = {"g24"};
    SearchSettings s;
    s.larify = true;
    s.build_seed = 20250;
    cases.push_back({"forced don't care", d, s});
  }
  for (const Case& c : cases) {
    SearchOutcome o = solveDescription(c.d, c.s);
    ASSERT_TRUE(o.finalized) << c.what;
    EXPECT_EQ(bruteForceEvaluate(c.d), o.verdict) << c.what;
  }
}

// --- proof trace grammar --------------------------------------------------

// Reads one proof file and checks it against the grammar: records of a line
// digit, one derivation, steps, " | " and an id; ids consecutive from 1; "c-"
// names only of sets already stored; a line feed after every record but the
// last.
class ProofReader {
 public:
  explicit ProofReader(const std::string& text) : t_(text) {}

  // Returns an empty string when the trace is well formed, else what is wrong.
  std::string check(int* records) {
    *records = 0;
    while (true) {
      if (pos_ >= t_.size()) return "file ends before the final record";
      char digit = t_[pos_];
      if (digit != '0' && digit != '1') return fail("line digit");
      pos_++;
      std::string e = derivation();
      if (!e.empty()) return e;
      for (;;) {
        if (eat(" u ")) {
          if (!literal()) return fail("literal after u");
        } else if (eat(" r ")) {
          if (!literal()) return fail("literal after r");
          e = derivation();
          if (!e.empty()) return e;
        } else {
          break;
        }
      }
      if (!eat(" | ")) return fail("record end");
      int id;
      if (!number(&id)) return fail("record id");
      if (id != next_id_) return fail("id " + std::to_string(id) + " out of order");
      next_id_++;
      (*records)++;
      if (pos_ == t_.size()) return "";  // the final record, without line feed
      if (!eat("\n")) return fail("line feed after a learned set");
      sets_.insert(id);
    }
  }

  int learnedSets() const { return static_cast<int>(sets_.size()); }

 private:
  std::string fail(const std::string& what) {
    return "bad " + what + " at offset " + std::to_string(pos_) + ": \"" +
           t_.substr(pos_, 40) + "\"";
  }
  bool eat(const char* s) {
    size_t n = std::char_traits<char>::length(s);
    if (t_.compare(pos_, n, s) != 0) return false;
    pos_ += n;
    return true;
  }
  bool number(int* v) {
    size_t start = pos_;
    while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) pos_++;
    if (pos_ == start) return false;
    *v = std::stoi(t_.substr(start, pos_ - start));
    return true;
  }
  // A node name: no blanks, except inside the "[lvl k]" of a split gate.
  bool name() {
    size_t start = pos_;
    int depth = 0;
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '[') depth++;
      if (c == ']') depth--;
      if ((c == ' ' && depth == 0) || c == '\n') break;
      pos_++;
    }
    return pos_ > start;
  }
  bool literal() {
    eat("-");
    return name();
  }
  std::string clauseName() {
    if (eat("o")) return "";
    if (eat("c-")) {
      int id;
      if (!number(&id)) return fail("set id");
      if (!sets_.count(id)) return fail("reference to unknown set c-" + std::to_string(id));
      return "";
    }
    if (eat("gate-")) {
      size_t start = pos_;
      if (!name()) return fail("gate clause name");
      std::string g = t_.substr(start, pos_ - start);
      size_t dash = g.rfind('-');
      if (dash == std::string::npos || dash == 0 || dash + 1 == g.size()) return fail("gate clause");
      for (size_t i = dash + 1; i < g.size(); i++)
        if (!std::isdigit(static_cast<unsigned char>(g[i]))) return fail("gate clause number");
      return "";
    }
    return fail("clause name");
  }
  std::string derivation() {
    if (!eat(" ( ")) return fail("derivation start");
    std::string e = clauseName();
    if (!e.empty()) return e;
    bool changed = false;
    for (;;) {
      if (eat(" a ")) {
        if (!literal()) return fail("literal after a");
      } else if (eat(" l ")) {
        if (!literal()) return fail("literal after l");
        changed = true;
      } else if (t_.compare(pos_, 3, " r ") == 0 && t_.compare(pos_, 4, " r (") != 0) {
        pos_ += 3;
        if (!literal()) return fail("literal after r");
        e = derivation();
        if (!e.empty()) return e;
        changed = true;
      } else {
        break;
      }
    }
    if (changed) {
      if (!eat(" | ")) return fail("id of a changed derivation");
      int id;
      if (!number(&id)) return fail("derivation id");
      if (id != next_id_) return fail("derivation id " + std::to_string(id) + " out of order");
      next_id_++;
    }
    if (!eat(" ) ")) return fail("derivation end");
    return "";
  }

  const std::string& t_;
  size_t pos_ = 0;
  int next_id_ = 1;
  std::set<int> sets_;
};

TEST(ProofTrace, RandomTracesFollowTheGrammarWithConsecutiveIds) {
  std::string path = tempPath("proof");
  int n = randomSeedCount(400);
  for (int seed = 1; seed <= n; seed++) {
    QbfDescription d = randomCircuit(seed);
    SearchSettings s;
    s.proof_path = path;
    s.build_seed = seed;
    s.larify = seed % 3 == 0;  // split names carry a blank
    s.preprocess = seed % 5 != 0;
    SearchOutcome o = solveDescription(d, s);
    ASSERT_EQ(bruteForceEvaluate(d), o.verdict) << "seed " << seed;
    std::string text = readWholeFile(path);
    ProofReader reader(text);
    int records = 0;
    std::string err = reader.check(&records);
    ASSERT_EQ("", err) << "seed " << seed << "\n" << text;
    ASSERT_EQ(o.learned[0] + o.learned[1], reader.learnedSets()) << "seed " << seed;
    ASSERT_EQ(o.learned[0] + o.learned[1] + 1, records) << "seed " << seed;
    // Every written id, and only those, came from the one counter.
    ASSERT_GE(o.free_id, records + 1);
  }
  std::remove(path.c_str());
}

// --- hand-made formulas ---------------------------------------------------

Q::Block block(int kind, std::vector<std::string> vars) { return Q::Block{kind, vars}; }
Q::Gate gate(const std::string& name, int kind, std::vector<std::string> children) {
  return Q::Gate{name, kind, children};
}

// Pigeons in holes: p pigeons, h holes, every pigeon in a hole, no two in one.
// As a no-good workload: exists over all, the conjunction. As a cube
// workload: forall over all, the negation (true, since p > h makes it
// unsatisfiable).
QbfDescription pigeons(int p, int h, bool as_cubes) {
  Q d;
  std::vector<std::string> vars;
  auto v = [](int i, int j) { return "p" + std::to_string(i) + "h" + std::to_string(j); };
  for (int i = 0; i < p; i++)
    for (int j = 0; j < h; j++) vars.push_back(v(i, j));
  d.prefix.push_back(block(as_cubes ? Q::kForall : Q::kExists, vars));
  std::vector<std::string> clauses;
  for (int i = 0; i < p; i++) {
    std::vector<std::string> lits;
    for (int j = 0; j < h; j++) lits.push_back(v(i, j));
    d.gates.push_back(gate("some" + std::to_string(i), Q::kOr, lits));
    clauses.push_back(d.gates.back().name);
  }
  for (int j = 0; j < h; j++)
    for (int i = 0; i < p; i++)
      for (int k = i + 1; k < p; k++) {
        std::string a = "n" + v(i, j), b = "n" + v(k, j);
        d.gates.push_back(gate(a + "_" + b, Q::kOr, {a, b}));
        clauses.push_back(d.gates.back().name);
      }
  for (const std::string& x : vars) d.gates.push_back(gate("n" + x, Q::kNot, {x}));
  d.gates.push_back(gate("php", Q::kAnd, clauses));
  if (as_cubes) {
    d.gates.push_back(gate("notphp", Q::kNot, {"php"}));
    d.outputs.push_back("notphp");
  } else {
    d.outputs.push_back("php");
  }
  return d;
}

int countLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) n++;
  return n;
}

TEST(SearchStatistics, FormulasDecidedAtTheRootLevel) {
  struct Case {
    const char* what;
    QbfDescription d;
    bool verdict;
  };
  std::vector<Case> cases;
  {
    Q d;  // exists x: x and not x -- the no-good line clashes at once
    d.prefix.push_back(block(Q::kExists, {"x"}));
    d.gates = {gate("nx", Q::kNot, {"x"}), gate("f", Q::kAnd, {"x", "nx"})};
    d.outputs = {"f"};
    cases.push_back({"contradiction", d, false});
  }
  {
    Q d;  // forall x: x or not x -- the cube line clashes at once
    d.prefix.push_back(block(Q::kForall, {"x"}));
    d.gates = {gate("nx", Q::kNot, {"x"}), gate("f", Q::kOr, {"x", "nx"})};
    d.outputs = {"f"};
    cases.push_back({"tautology", d, true});
  }
  {
    Q d;  // forall x: x -- the root is the universal input itself
    d.prefix.push_back(block(Q::kForall, {"x"}));
    d.gates = {gate("f", Q::kAnd, {"x", "x"})};
    d.outputs = {"f"};
    cases.push_back({"universal output", d, false});
  }
  {
    Q d;  // exists x: x
    d.prefix.push_back(block(Q::kExists, {"x"}));
    d.gates = {gate("f", Q::kOr, {"x"})};
    d.outputs = {"f"};
    cases.push_back({"existential output", d, true});
  }
  for (const Case& c : cases) {
    ASSERT_EQ(c.verdict, bruteForceEvaluate(c.d)) << c.what;
    for (bool prep : {true, false}) {
      SearchSettings s;
      s.preprocess = prep;
      SearchOutcome o = solveDescription(c.d, s);
      EXPECT_EQ(c.verdict, o.verdict) << c.what;
      EXPECT_EQ("Number of decision nodes: 0\nBacktracks: 0\nMaximum search depth: 1\n", o.stats)
          << c.what;
      EXPECT_EQ(1, o.free_id) << c.what;
    }
  }
}

TEST(SearchStatistics, SolverThatNeverSearchesReportsZeros) {
  Common::backtracks = 0;
  initNodeFactory();
  {
    Circuit circuit;
    Solver solver(&circuit, false);
    testing::internal::CaptureStderr();
    solver.printStats();
    EXPECT_EQ("Number of decision nodes: 0\nBacktracks: 0\nMaximum search depth: 0\n",
              testing::internal::GetCapturedStderr());
  }
  deleteAllNodes();
}

TEST(SearchTrace, NoGoodsLineEveryHundredSetsOnEachLine) {
  for (bool cubes : {false, true}) {
    QbfDescription d = pigeons(7, 6, cubes);
    SearchSettings s;
    s.verbose = true;
    testing::internal::CaptureStdout();
    SearchOutcome o = solveDescription(d, s);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cubes, o.verdict);
    int line = cubes ? 0 : 1;
    ASSERT_GE(o.learned[line], 100) << "workload too easy";
    EXPECT_EQ(o.learned[0] / 100 + o.learned[1] / 100, countLines(out, "No Goods: "));
    EXPECT_EQ(1, countLines(out, "No Goods: 100"));
    EXPECT_EQ(o.learned[0] + o.learned[1], countLines(out, "Adding Learned Set to db: "));
    const char* back = cubes ? "QSAT: backtracking to level " : "Conflict: backtracking to level ";
    EXPECT_EQ(o.learned[line], countLines(out, back));
    EXPECT_EQ(o.learned[line],
              countLines(out, cubes ? "Unit implicant: " : "Forcing variable to its opposite value: "));
  }
}

TEST(SearchTrace, BackjumpsNeverGoBelowTheRootLevel) {
  // Over many random runs, every backjump names a level of at least 1, and
  // at least one of them is the root level itself.
  int at_root = 0;
  for (int seed = 1; seed <= 150; seed++) {
    QbfDescription d = randomCircuit(seed);
    SearchSettings s;
    s.verbose = true;
    s.build_seed = seed;
    testing::internal::CaptureStdout();
    SearchOutcome o = solveDescription(d, s);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(bruteForceEvaluate(d), o.verdict);
    std::istringstream in(out);
    std::string l;
    while (std::getline(in, l)) {
      for (const char* p : {"Conflict: backtracking to level ", "QSAT: backtracking to level "}) {
        std::string prefix(p);
        if (l.compare(0, prefix.size(), prefix) == 0) {
          int level = std::stoi(l.substr(prefix.size()));
          ASSERT_GE(level, 1) << "seed " << seed;
          at_root += level == 1;
        }
      }
    }
  }
  EXPECT_GT(at_root, 0);
}

TEST(SearchIds, LearnedSetsTakeIdsFromOneWithoutProof) {
  QbfDescription d = pigeons(4, 3, false);
  SearchOutcome o = solveDescription(d, SearchSettings());
  EXPECT_FALSE(o.verdict);
  ASSERT_GE(o.learned[1], 2);
  // Only learned sets consume ids: the final empty set takes none.
  EXPECT_EQ(o.learned[1] + 1, o.free_id);
}

TEST(SearchIds, ProofIdsCountDerivationsSetsAndTheEmptySet) {
  std::string path = tempPath("ids");
  QbfDescription d = pigeons(4, 3, false);
  SearchSettings s;
  s.proof_path = path;
  SearchOutcome o = solveDescription(d, s);
  std::string text = readWholeFile(path);
  std::remove(path.c_str());
  ProofReader reader(text);
  int records = 0;
  ASSERT_EQ("", reader.check(&records)) << text;
  EXPECT_EQ(o.learned[1] + 1, records);
  ASSERT_FALSE(text.empty());
  EXPECT_NE('\n', text.back());
  // The last id written is the empty set's, the counter's last value.
  size_t bar = text.rfind(" | ");
  ASSERT_NE(std::string::npos, bar);
  EXPECT_EQ(o.free_id - 1, std::stoi(text.substr(bar + 3)));
}

TEST(SearchTimeLimit, ExceededLimitThrowsWhenTheRootLevelOpens) {
  QbfDescription d = pigeons(3, 2, false);
  Common::backtracks = 0;
  initNodeFactory();
  {
    Circuit circuit;
    ASSERT_TRUE(buildCircuit(d, circuit, 0));
    silent = true;
    circuit.preprocess();
    silent = false;
    Solver solver(&circuit, false);
    Common::timeout = 0;
    Common::start_time = Common::processorTicks() - 2000000;
    int thrown = 0;
    try {
      solver.solve();
    } catch (int e) {
      thrown = e;
    }
    EXPECT_EQ(-1, thrown);
    EXPECT_EQ(0, solver.dlevel);
    EXPECT_EQ(0, solver.max_depth);
    EXPECT_TRUE(solver.up_stack.empty());
    Common::timeout = UINT32_MAX;
    Common::start_time = 0;
  }
  deleteAllNodes();
}

// --- the decision rule ----------------------------------------------------

class DecisionRule : public testing::Test {
 protected:
  void SetUp() override {
    Common::backtracks = 0;
    Common::timeout = UINT32_MAX;
    initNodeFactory();
    circuit = new Circuit();
    // forall u1 u2, exists e1 e2, forall w: a circuit that reaches them all.
    std::vector<std::string> b1 = {"u1", "u2"}, b2 = {"e1", "e2"}, b3 = {"w"};
    circuit->addQuantifier(b1, Q::kForall);
    circuit->addQuantifier(b2, Q::kExists);
    circuit->addQuantifier(b3, Q::kForall);
    std::vector<std::string> c1 = {"u1", "e1", "w"}, c2 = {"u2", "e2", "g1"};
    circuit->addGate("g1", Q::kOr, c1);
    circuit->addGate("g2", Q::kAnd, c2);
    circuit->addOutput("g2");
    ASSERT_TRUE(circuit->finalize());
    silent = true;
    Common::preprocess = false;
    circuit->preprocess();
    Common::preprocess = true;
    silent = false;
    solver = new Solver(circuit, false);
  }
  void TearDown() override {
    delete solver;
    delete circuit;
    deleteAllNodes();
    Common::phase_exist = true;
  }
  LeafNode* leaf(const char* name) { return static_cast<LeafNode*>(circuit->name_map.at(name)); }

  Circuit* circuit = nullptr;
  Solver* solver = nullptr;
};

TEST_F(DecisionRule, ActivityThenBlockOrderThenPhase) {
  struct Case {
    int vsids_u1[2], vsids_u2[2];
    short phase_u1, phase_u2;
    bool phase_exist;
    short last_linetype;
    const char* pick;
    int value;
  };
  const Case cases[] = {
      // All activities 0: the first variable of the block, with its saved phase.
      {{0, 0}, {0, 0}, 1, 1, true, 1, "u1", 1},
      {{0, 0}, {0, 0}, 0, 1, true, 1, "u1", 0},
      // Equal sums keep the earlier variable.
      {{2, 1}, {0, 3}, 1, 0, true, 1, "u1", 1},
      // A strictly greater sum wins.
      {{2, 1}, {0, 4}, 1, 0, true, 1, "u2", 0},
      // After a cube, universal inputs are not reducible: TRUE.
      {{0, 0}, {0, 0}, 0, 0, true, 0, "u1", 1},
      // "-phase univ" swaps the groups.
      {{0, 0}, {0, 0}, 0, 0, false, 1, "u1", 1},
      {{0, 0}, {0, 0}, 0, 0, false, 0, "u1", 0},
  };
  for (const Case& c : cases) {
    leaf("u1")->vsids[0] = c.vsids_u1[0];
    leaf("u1")->vsids[1] = c.vsids_u1[1];
    leaf("u2")->vsids[0] = c.vsids_u2[0];
    leaf("u2")->vsids[1] = c.vsids_u2[1];
    leaf("u1")->last_value = c.phase_u1;
    leaf("u2")->last_value = c.phase_u2;
    Common::phase_exist = c.phase_exist;
    solver->last_linetype = c.last_linetype;
    DagNode* node = nullptr;
    int value = -1;
    ASSERT_TRUE(solver->chooseNextLiteral(node, value));
    EXPECT_EQ(std::string(c.pick), node->name);
    EXPECT_EQ(c.value, value);
  }
  EXPECT_EQ(7, solver->decision_nodes);
}

TEST_F(DecisionRule, ExhaustedBlocksArePassedAndRestoredOnBacktrack) {
  // Nothing is propagated here: only the candidates of the blocks matter.
  solver->newDecisionLevel(circuit->root_node, 1, true);
  solver->up_stack.clear();
  leaf("u1")->forceJustified();
  leaf("u2")->forceJustified();
  solver->newDecisionLevel(leaf("w"), 1, false);
  solver->up_stack.clear();
  int before = solver->decision_nodes;
  DagNode* node = nullptr;
  int value = -1;
  ASSERT_TRUE(solver->chooseNextLiteral(node, value));
  EXPECT_EQ(std::string("e1"), node->name);
  EXPECT_EQ(1, value);  // existential, not reducible on line 1: TRUE
  EXPECT_EQ(before + 2, solver->decision_nodes);
  EXPECT_EQ(1, solver->current_block);
  solver->undoDecisionLevel();
  EXPECT_EQ(0, solver->current_block);
  EXPECT_EQ(1, solver->dlevel);
}

}  // namespace
