// The time limit while the input is read and the circuit built: a time-out
// at any poll of the readers, the QDIMACS conversion or the building leaves
// nothing that the end of the run trips on, and the program stops large
// inputs within a small margin of processor time past the limit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Circuit.h"
#include "Common.h"
#include "DummyTree.h"
#include "NodeFactory.h"
#include "Parser.h"
#include "ProcessorTime.h"
#include "QdToBexo.h"
#include "ScratchDir.h"
#include "SeededRng.h"
#include "TestPaths.h"
#include "TestScale.h"

extern char** environ;

namespace {

// Random gates over three quantifier blocks, each gate over earlier names.
std::string iscasGates(int gates, uint32_t seed) {
  SeededRng r(seed);
  const int vars = std::max(100, gates / 100);
  std::string s = "# random gates\nEXISTS(";
  for (int i = 0; i < vars / 2; ++i) s += (i ? ", x" : "x") + std::to_string(i);
  s += ")\nFORALL(";
  for (int i = vars / 2; i < vars; ++i) s += (i > vars / 2 ? ", x" : "x") + std::to_string(i);
  s += ")\nINPUT(y0)\nEXISTS(y0";
  for (int i = 1; i < vars; ++i) s += ", y" + std::to_string(i);
  s += ")\n";
  auto pick = [&](int g) {
    const int pool = 2 * vars + g;
    int k = pool - 1 - r.below(std::min(pool, 300));
    if (r.below(2)) k = r.below(pool);
    if (k < vars) return "x" + std::to_string(k);
    if (k < 2 * vars) return "y" + std::to_string(k - vars);
    return "g" + std::to_string(k - 2 * vars);
  };
  static const char* kinds[] = {"AND", "OR", "OR", "AND", "NOT"};
  for (int g = 0; g < gates; ++g) {
    const int kind = r.below(5);
    const int n = kind == 4 ? 1 : 2 + r.below(3);
    s += "g" + std::to_string(g) + " = " + kinds[kind] + "(" + pick(g);
    for (int i = 1; i < n; ++i) s += ", " + pick(g);
    s += ")\n";
  }
  s += "OUTPUT(g" + std::to_string(gates - 1) + ", g" + std::to_string(gates / 2) + ")\n";
  return s;
}

// Random 3-clauses over clauses / 5 variables, the first tenth universal.
std::vector<std::vector<int>> clauses3(int clauses, uint32_t seed, int& vars) {
  SeededRng r(seed);
  vars = std::max(10, clauses / 5);
  std::vector<std::vector<int>> cs(static_cast<size_t>(clauses));
  for (auto& c : cs)
    for (int i = 0; i < 3; ++i) c.push_back((1 + r.below(vars)) * (r.below(2) ? 1 : -1));
  return cs;
}

std::string qdimacs3(int clauses, uint32_t seed) {
  int vars = 0;
  auto cs = clauses3(clauses, seed, vars);
  std::string s = "c random\np cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\na";
  for (int v = 1; v <= vars / 10; ++v) s += " " + std::to_string(v);
  s += " 0\ne";
  for (int v = vars / 10 + 1; v <= vars; ++v) s += " " + std::to_string(v);
  s += " 0\n";
  for (const auto& c : cs) s += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
                                std::to_string(c[2]) + " 0\n";
  return s;
}

std::string bexo3(int clauses, uint32_t seed) {
  int vars = 0;
  auto cs = clauses3(clauses, seed, vars);
  std::string s = "QBF\n" + std::to_string(vars) + "\nq\na";
  for (int v = 1; v <= vars / 10; ++v) s += " " + std::to_string(v);
  s += "\ne";
  for (int v = vars / 10 + 1; v <= vars; ++v) s += " " + std::to_string(v);
  s += "\nc\n\n\n";
  for (const auto& c : cs) {
    std::string pos, neg;
    for (int l : c) (l > 0 ? pos : neg) += std::to_string(l > 0 ? l : -l) + " ";
    s += "d\n" + pos + "\n" + neg + "\n/d\n";
  }
  return s + "/c\n/q\nQBF\n";
}

// One quantifier line over many variables and a two-clause matrix: all the
// work is reading the prefix and making its inputs.
std::string wideBexo(int vars) {
  std::string s = "QBF\n" + std::to_string(vars) + "\nq\ne";
  for (int v = 1; v <= vars; ++v) s += " " + std::to_string(v);
  return s + "\nc\n1 2\n\nd\n3\n4\n/d\n/c\n/q\nQBF\n";
}

std::string wideQdimacs(int vars) {
  std::string s = "p cnf " + std::to_string(vars) + " 2\ne";
  for (int v = 1; v <= vars; ++v) s += " " + std::to_string(v);
  return s + " 0\n1 2 0\n3 -4 0\n";
}

// ---------------------------------------------------------------------------
// A time-out at every poll.

// Makes the poll after `units` more units of work the one that throws: the
// limit has long passed, and the work count is that far below a multiple of
// 4096. `units` must be at most 4096.
void timeOutAfter(uint64_t units) {
  Common::timeout = 0;
  Common::start_time = Common::processorTicks() - 5 * 1000000;
  Common::work_done = (((Common::work_done >> 12) + 2) << 12) - units;
}

void noLimit() {
  Common::timeout = UINT32_MAX;
  Common::start_time = Common::processorTicks();
}

// A hand-made block tree: a universal and an existential line over a
// conjunction of clauses, as the bexo reader makes it.
DummyTreeNode* clauseTree(int clauses, uint32_t seed, int& vars) {
  auto cs = clauses3(clauses, seed, vars);
  auto* a = new DummyTreeNode(DummyTreeNode::FORALL);
  auto* e = new DummyTreeNode(DummyTreeNode::EXISTS);
  auto* c = new DummyTreeNode(DummyTreeNode::AND);
  for (int v = 1; v <= vars; ++v) (v <= vars / 10 ? a : e)->leafs.push_back(v);
  a->children.push_back(e);
  e->parent = a;
  e->children.push_back(c);
  c->parent = e;
  for (const auto& cl : cs) {
    auto* d = new DummyTreeNode(DummyTreeNode::OR);
    d->leafs = cl;
    d->parent = c;
    c->children.push_back(d);
  }
  return a;
}

// One step of a run on a fresh circuit; `arm` is called where the time-outs
// may begin. True when the circuit was finished.
using Step = std::function<bool(Circuit&, const std::function<void()>& arm)>;

struct PollCase {
  const char* name;
  Step step;
};

std::vector<PollCase> pollCases() {
  static const std::string iscas = iscasGates(60, 5);
  static const std::string bexo = bexo3(60, 6);
  static const std::string qdimacs = qdimacs3(60, 7);
  auto fromQdimacs = [](int format) {
    return [format](Circuit& circuit, const std::function<void()>& arm) {
      Common::bexo = format;
      std::istringstream in(qdimacs);
      QdToBexo converter;
      arm();
      if (!converter.init(in)) return false;
      return parse_bexo1(converter.bexoText, circuit);
    };
  };
  return {
      {"iscas",
       [](Circuit& circuit, const std::function<void()>& arm) {
         std::istringstream in(iscas);
         Parser parser(in);
         arm();
         return parse(parser, circuit);
       }},
      {"bexo",
       [](Circuit& circuit, const std::function<void()>& arm) {
         std::istringstream in(bexo);
         arm();
         return parse_bexo1(in, circuit);
       }},
      {"qdimacs restructured", fromQdimacs(2)},
      {"qdimacs as read", fromQdimacs(4)},
      // The circuit made from a pre-solved tree, which the building releases
      // part by part; the reader's owner of the tree then deletes the rest.
      {"circuit from the tree",
       [](Circuit& circuit, const std::function<void()>& arm) {
         int vars = 0;
         DummyTreeNode* top = clauseTree(80, 8, vars);
         int allVars = -1;
         const int r = dummyTreePreproc(top, vars + 1, &allVars);
         EXPECT_EQ(r, 3);
         bool ok = false;
         try {
           arm();
           IntSet built;
           built.clear(static_cast<size_t>(allVars));
           top->makeCircuit(circuit, "output", built);
           circuit.addOutput("output");
           ok = circuit.finalize();
         } catch (int) {
           deleteTree(top);
           throw;
         }
         deleteTree(top);
         return ok;
       }},
  };
}

struct Outcome {
  bool thrown = false;
  bool finished = false;
  uint64_t units = 0;  // of work from arm() to the end
  std::string iscas;   // the finished circuit's text
};

Outcome runOnce(const Step& step, const std::function<void()>& arm) {
  Outcome o;
  noLimit();
  Common::value = 3;
  Common::tmp = 0;
  silent = true;
  initNodeFactory();
  uint64_t from = 0;
  {
    Circuit circuit;
    testing::internal::CaptureStderr();
    try {
      o.finished = step(circuit, [&] {
        arm();
        from = Common::work_done;
      });
    } catch (int e) {
      o.thrown = e == -1;
    }
    o.units = Common::work_done - from;
    testing::internal::GetCapturedStderr();
    noLimit();
    if (o.finished) {
      std::ostringstream text;
      circuit.printIscas(text);
      o.iscas = text.str();
    }
  }
  deleteAllNodes();
  Common::bexo = 1;
  silent = false;
  return o;
}

// Each case runs once without a limit, then once with the time-out at each of
// its first 4096 units of work (a spread of them on longer runs), then once
// more without a limit, which must give the same circuit: no time-out may
// leave a half-made part behind, in the circuit, the node memory, the tree or
// the converter, that a destructor or a later run trips on (the sanitized
// build also checks that none of it leaks).
TEST(TimeLimit, ATimeOutAtAnyPollOfReadingAndBuildingLeavesACleanEnd) {
  for (const PollCase& c : pollCases()) {
    SCOPED_TRACE(c.name);
    const Outcome full = runOnce(c.step, noLimit);
    ASSERT_TRUE(full.finished);
    ASSERT_FALSE(full.thrown);
    ASSERT_GT(full.units, 100u) << "the case polls too little to test";
    const uint64_t reach = std::min<uint64_t>(full.units, 4096);
    const uint64_t stride = std::max<uint64_t>(1, reach / 400);
    for (uint64_t k = 1; k <= reach; k += stride) {
      const Outcome o = runOnce(c.step, [k] { timeOutAfter(k); });
      ASSERT_TRUE(o.thrown) << "no time-out " << k << " units in";
      ASSERT_FALSE(o.finished);
      ASSERT_EQ(Common::value, 3);
    }
    const Outcome again = runOnce(c.step, noLimit);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.iscas, full.iscas);
  }
}

// ---------------------------------------------------------------------------
// The program on large inputs.

struct Child {
  pid_t pid = -1;
  int status = -1;
  double cpuSeconds = 0;
  std::string errPath;
};

Child start(const std::vector<std::string>& args, const std::string& errPath) {
  Child c;
  c.errPath = errPath;
  std::vector<std::string> a(args);
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Well past "-t 0": a solver that ignores the limit ends on SIGXCPU.
  if (c.pid > 0) limitProcessorTime(c.pid, 20);
  return c;
}

// Waits for the child and takes its own processor time, never elapsed time.
void finish(Child& c) {
  if (c.pid < 0) return;
  int status = 0;
  rusage usage{};
  if (wait4(c.pid, &status, 0, &usage) != c.pid) return;
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  c.cpuSeconds = processorSeconds(usage);
}

// Each input takes the solver several seconds to read and build without a
// limit. With "-t 0" the limit fires after one second of processor time; the
// run must end within half a second more, "time out" and status 30, freeing
// nothing node by node on the way out.
TEST(TimeLimit, LargeInputsEndSoonAfterTheLimit) {
  struct Input {
    const char* name;
    std::string text;
    std::vector<std::string> args;
  };
  const double scale = MILLION / 1e6;
  const std::vector<Input> inputs = {
      {"gates.iscas", iscasGates(static_cast<int>(500000 * scale), 1), {"-bexo", "0"}},
      {"wide.bexo", wideBexo(static_cast<int>(3000000 * scale)), {}},
      {"wide.qdimacs", wideQdimacs(static_cast<int>(3000000 * scale)), {"-bexo", "2"}},
      {"wide.qdimacs", wideQdimacs(static_cast<int>(3000000 * scale)), {"-bexo", "4"}},
      {"clauses.qdimacs", qdimacs3(static_cast<int>(400000 * scale), 2), {"-bexo", "4"}},
  };
  ScratchDir scratch("timelimit");
  ASSERT_TRUE(scratch.ok());
  const std::string& dir = scratch.path();
  std::vector<Child> children;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string file = dir + "/" + std::to_string(i) + inputs[i].name;
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << inputs[i].text;
    }
    std::vector<std::string> args{SOLVER_PROGRAM, "-t", "0"};
    args.insert(args.end(), inputs[i].args.begin(), inputs[i].args.end());
    args.push_back(file);
    children.push_back(start(args, dir + "/err" + std::to_string(i)));
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    Child& c = children[i];
    finish(c);
    std::string what = inputs[i].name;
    for (const std::string& a : inputs[i].args) what += " " + a;
    const std::string err = readWholeFile(c.errPath);
    EXPECT_EQ(c.status, 30) << what << "\n" << err;
    EXPECT_NE(err.find("time out\n"), std::string::npos) << what << "\n" << err;
    if (CHECK_TIME_BOUNDS) {
      EXPECT_LT(c.cpuSeconds, 1.5) << what << " ended after " << c.cpuSeconds
                                   << " s of processor time";
    }
  }
}

}  // namespace
