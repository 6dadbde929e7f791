/*
 * Builds a random block tree from a seed, writes it as bexo text in a varied layout and computes
 * its truth from the tree itself, without reading the text back. The generator numbers variables
 * upwards through nextVar and remembers quantifier-free blocks for reuse. Reused blocks are shared
 * by pointer, so a finished block must stay unchanged. The tree has to be complete before count()
 * is asked, since generating it raises the count.
 */
#include "BexoGen.h"

#include <cstddef>

namespace {
// Negates by De Morgan into a new tree: a "c" block with 1 and -2 becomes a "d" block with -1 and
// 2. The block must be quantifier-free, as a "q" block would lose its lines here; the remembered
// blocks all are.
GenPtr dual(const GenPtr& b) {
  GenPtr n = std::make_shared<GenBlock>();
  n->kind = b->kind == 'c' ? 'd' : 'c';
  for (int l : b->lits) n->lits.push_back(-l);
  for (const GenPtr& k : b->kids) n->kids.push_back(dual(k));
  return n;
}

// On false, used may be only partly filled, so it counts only after true.
bool quantifierFree(const GenPtr& b, std::set<int>& used) {
  if (b->kind == 'q') return false;
  for (int l : b->lits) used.insert(l < 0 ? -l : l);
  for (const GenPtr& k : b->kids)
    if (!quantifierFree(k, used)) return false;
  return true;
}

bool evaluateLines(const GenBlock& q, size_t line, std::vector<int>& val) {
  if (line == q.lines.size()) return evaluateGenerated(*q.kids[0], val);
  const std::vector<int>& vars = q.lines[line].second;
  bool exists = q.lines[line].first == 'e';
  // Each m is one assignment of the line: with two variables, m = 2 sets the first to 0 and the
  // second to 1. An empty line runs once and passes on the value of what follows.
  for (unsigned m = 0; m < (1u << vars.size()); ++m) {
    for (size_t i = 0; i < vars.size(); ++i) val[vars[i]] = (m >> i) & 1;
    bool r = evaluateLines(q, line + 1, val);
    if (exists && r) return true;
    if (!exists && !r) return false;
  }
  return !exists;
}
}  // namespace

// A block whose literals use only the variables in scope. Quantifier-free
// blocks are remembered and later repeated or negated where all their
// variables are in scope.
GenPtr BexoGenerator::gen(int depth, std::vector<int> scope) {
  GenPtr b = std::make_shared<GenBlock>();
  // With the test in the loop below, this keeps variable numbers at 10 or less.
  if (nextVar <= 9 && depth < 5 && chance(depth == 0 ? 80 : 30)) {
    b->kind = 'q';
    int lines = 1 + pick(3);
    for (int i = 0; i < lines; ++i) {
      std::vector<int> vars;
      int n = pick(3);
      for (int j = 0; j < n && nextVar <= 10; ++j) {
        vars.push_back(nextVar);
        // scope is this call's own copy, so the new variables reach the blocks below but not the
        // siblings.
        scope.push_back(nextVar++);
      }
      b->lines.push_back({chance(50) ? 'a' : 'e', vars});
    }
    // The scope is sometimes a function that also stands elsewhere, or its
    // negation: a group whose scope ignores its own variables.
    const Shared* s = chance(25) ? pickShared(scope) : nullptr;
    if (s != nullptr)
      b->kids.push_back(chance(50) ? s->block : dual(s->block));
    else
      b->kids.push_back(gen(depth + 1, scope));
    return b;
  }
  b->kind = chance(50) ? 'c' : 'd';
  // pick needs at least one choice, so an empty scope means no literals.
  int lits = scope.empty() ? 0 : pick(4);
  for (int i = 0; i < lits; ++i) {
    int v = scope[pick(static_cast<int>(scope.size()))];
    b->lits.push_back(chance(50) ? v : -v);
  }
  // No children at depth 5, and no "q" block there either, so the recursion ends.
  int kids = depth >= 5 ? 0 : pick(depth < 2 ? 4 : 3);
  for (int i = 0; i < kids; ++i) {
    const Shared* s = chance(35) ? pickShared(scope) : nullptr;
    if (s != nullptr) {
      b->kids.push_back(chance(50) ? s->block : dual(s->block));
    } else {
      b->kids.push_back(gen(depth + 1, scope));
    }
  }
  std::set<int> used;
  if (quantifierFree(b, used)) shared.push_back({b, used});
  return b;
}

// A remembered block whose variables are all in scope, or null.
const BexoGenerator::Shared* BexoGenerator::pickShared(const std::vector<int>& scope) {
  std::set<int> inScope(scope.begin(), scope.end());
  std::vector<const Shared*> usable;
  for (const Shared& s : shared) {
    bool ok = true;
    for (int v : s.vars) ok = ok && inScope.count(v);
    if (ok) usable.push_back(&s);
  }
  if (usable.empty()) return nullptr;
  // Points into shared, which gen may extend and so move; the callers take the block before
  // generating further.
  return usable[pick(static_cast<int>(usable.size()))];
}

bool evaluateGenerated(const GenBlock& b, std::vector<int>& val) {
  if (b.kind == 'q') return evaluateLines(b, 0, val);
  bool conj = b.kind == 'c';
  for (int l : b.lits) {
    bool v = l > 0 ? val[l] == 1 : val[-l] == 0;
    if (v != conj) return !conj;
  }
  for (const GenPtr& k : b.kids)
    if (evaluateGenerated(*k, val) != conj) return !conj;
  return conj;
}

void BexoLayoutWriter::block(const GenBlock& b) {
  if (b.kind == 'q') {
    bool oneLine = chance(30);
    text += "q";
    for (const auto& line : b.lines) {
      text += oneLine ? " " : "\n";
      text += line.first;
      for (int v : line.second) text += (chance(10) ? "\n" : " ") + std::to_string(v);
    }
    text += oneLine && chance(50) ? " " : "\n";
    block(*b.kids[0]);
    text += chance(20) ? "/ q\n" : "/q\n";
    return;
  }
  text += b.kind;
  text += chance(10) ? "  \n" : "\n";
  std::string pos, neg;
  // Literals 1, -2, 3 become " 1 3" on the positive line and " 2" on the negative one. Both lines
  // are written even when empty, since the format expects two.
  for (int l : b.lits) (l > 0 ? pos : neg) += " " + std::to_string(l > 0 ? l : -l);
  text += pos + (chance(10) ? " \r\n" : "\n");
  text += neg + "\n";
  for (const GenPtr& k : b.kids) block(*k);
  text += "/";
  text += b.kind;
  text += "\n";
}

std::string randomBexoFile(unsigned seed, bool* truth) {
  BexoGenerator g(seed);
  GenPtr top = g.top();
  // A random source of its own keeps the layout choices from affecting the tree.
  BexoLayoutWriter w(seed * 7919u);
  w.text = "QBF\n" + std::to_string(g.count()) + "\n";
  w.block(*top);
  w.text += "QBF\n";
  // Indexed by variable number from 1, hence the extra entry.
  std::vector<int> val(static_cast<size_t>(g.count()) + 1, 0);
  *truth = evaluateGenerated(*top, val);
  return w.text;
}
