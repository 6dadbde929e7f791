/*
 * Decides a bexo text in two stages: Reader parses it by recursive descent into a flat vector of
 * nodes, then Evaluator walks that vector from the top node and tries values for the quantified
 * variables. Nodes name their children by index, and a child is stored before its parent, so the
 * top block comes last. Variable numbers are mapped to dense indices from 1, which also size the
 * evaluator's value table. Each stage keeps its first error, and evalBexo gives a value only when
 * neither has one.
 */
#include "BexoEval.h"

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct Node {
  char kind = 0;                           // 'c', 'd' or 'q'
  std::vector<int> lits;                   // signed variable indices (from 1)
  std::vector<int> kids;                   // child nodes ('c', 'd')
  // A pair with variable 0 closes each quantifier line and binds nothing; quant skips it.
  std::vector<std::pair<bool, int>> vars;  // 'q': (existential, variable) outermost first
  int scope = -1;                          // 'q'
};

struct Reader {
  // A reference, so the text must outlive the reader.
  const std::string& t;
  size_t p = 0;
  long long count = 0;
  std::string err;
  std::vector<Node> nodes;
  std::unordered_map<long long, int> index;  // variable number -> index from 1

  explicit Reader(const std::string& text) : t(text) {}

  static bool white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool end() const { return p >= t.size(); }
  void skipWhite() {
    while (!end() && white(t[p])) ++p;
  }
  bool failWith(const std::string& m) {
    // The first message wins, as it names the place where reading really stopped.
    if (err.empty()) err = m + " at offset " + std::to_string(p);
    return false;
  }
  // Gives each new variable number the next index: 7, 3, 7 become 1, 2, 1.
  int var(long long v) {
    auto it = index.find(v);
    if (it != index.end()) return it->second;
    int i = static_cast<int>(index.size()) + 1;
    index.emplace(v, i);
    return i;
  }
  // Reads a run of digits at p as a variable number in range.
  bool number(long long& v) {
    v = 0;
    while (!end() && digit(t[p])) {
      v = v * 10 + (t[p] - '0');
      // Tested after each digit. As count is at most 2147483647, v cannot overflow however long
      // the run of digits is.
      if (v > count) return failWith("variable out of range");
      ++p;
    }
    if (v < 1) return failWith("variable 0");
    return true;
  }
  std::string line() {
    size_t e = t.find('\n', p);
    if (e == std::string::npos) e = t.size();
    std::string l = t.substr(p, e - p);
    p = e < t.size() ? e + 1 : e;
    return l;
  }
  bool literalLine(Node& n, bool negative) {
    // A blank line is a valid literal line without literals, but the end of the text is not.
    if (end()) return failWith("text ends before a literal line");
    std::string l = line();
    size_t q = 0;
    while (q < l.size()) {
      if (white(l[q])) {
        ++q;
        continue;
      }
      if (!digit(l[q])) return failWith("not a number on a literal line");
      long long v = 0;
      while (q < l.size() && digit(l[q])) {
        v = v * 10 + (l[q] - '0');
        if (v > count) return failWith("literal out of range");
        ++q;
      }
      if (v < 1) return failWith("literal 0");
      int i = var(v);
      // Indices start at 1, so the sign can carry the negation.
      n.lits.push_back(negative ? -i : i);
    }
    return true;
  }
  // White space may stand on either side of the slash, so "/q" and "/ q" both close a q block.
  bool closing(char letter) {
    skipWhite();
    if (end() || t[p] != '/') return failWith("closing expected");
    ++p;
    skipWhite();
    if (end() || t[p] != letter) return failWith("wrong closing");
    ++p;
    return true;
  }
  bool block(int& out) {
    skipWhite();
    if (end()) return failWith("text ends where a block is due");
    char letter = t[p++];
    // Built as a local and stored when complete, because the nested calls append to nodes and may
    // move its elements.
    Node n;
    n.kind = letter;
    if (letter == 'q') {
      skipWhite();
      // White space, line breaks included, only separates here. With fresh variables, "a 1 2 e 3"
      // gives (false, 1), (false, 2), (false, 0), (true, 3), (true, 0).
      while (!end() && (t[p] == 'a' || t[p] == 'e')) {
        bool ex = t[p++] == 'e';
        for (;;) {
          skipWhite();
          if (end() || !digit(t[p])) break;
          long long v;
          if (!number(v)) return false;
          n.vars.emplace_back(ex, var(v));
        }
        // An empty quantifier line still counts as a line.
        n.vars.emplace_back(ex, 0);
      }
      if (n.vars.empty()) return failWith("q block without quantifier line");
      int scope;
      if (!block(scope)) return false;
      n.scope = scope;
      if (!closing('q')) return false;
    } else if (letter == 'c' || letter == 'd') {
      // Takes the newline too, so the next line read is the one with the positive literals.
      std::string rest = line();
      for (char c : rest)
        if (!white(c)) return failWith("letter line not blank");
      if (!literalLine(n, false) || !literalLine(n, true)) return false;
      skipWhite();
      while (!end() && t[p] != '/') {
        int kid;
        if (!block(kid)) return false;
        n.kids.push_back(kid);
        skipWhite();
      }
      if (!closing(letter)) return false;
    } else {
      // Puts the offset in the message back on the letter itself.
      --p;
      return failWith(std::string("block letter expected, got ") + letter);
    }
    nodes.push_back(std::move(n));
    out = static_cast<int>(nodes.size()) - 1;
    return true;
  }
  bool file(int& top) {
    for (;;) {
      skipWhite();
      if (end()) return failWith("only comments");
      // Comment lines are recognised only before the header; after it a "c" opens a block.
      if (t[p] != 'c') break;
      line();
    }
    size_t s = p;
    while (!end() && !white(t[p])) ++p;
    if (t.compare(s, p - s, "QBF") != 0 || p - s != 3) return failWith("QBF expected");
    skipWhite();
    bool neg = false;
    if (!end() && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
    if (end() || !digit(t[p])) return failWith("count expected");
    while (!end() && digit(t[p])) {
      count = count * 10 + (t[p++] - '0');
      if (count > 2147483647LL) return failWith("count out of range");
    }
    if (neg || count < 1) return failWith("count below 1");
    // Reading ends with the top block, so what follows it has no effect on the result.
    return block(top);
  }
};

struct Evaluator {
  const std::vector<Node>& nodes;
  std::vector<int> val;  // per variable index: -1 unbound, else 0/1
  uint64_t steps = 0;
  uint64_t maxSteps;
  std::string err;

  Evaluator(const std::vector<Node>& n, size_t numVars, uint64_t limit)
      : nodes(n), val(numVars + 1, -1), maxSteps(limit) {}

  bool lit(int l) {
    int v = val[l < 0 ? -l : l];
    if (v < 0) {
      // The false returned here is no truth value: err is now set, and evalBexo drops the result.
      if (err.empty()) err = "literal of an unbound variable";
      return false;
    }
    return l < 0 ? v == 0 : v == 1;
  }
  bool eval(int i) {
    if (!err.empty()) return false;
    // Counts node visits over all assignments together, so the limit bounds the whole evaluation.
    if (++steps > maxSteps) {
      err = "too many evaluation steps";
      return false;
    }
    const Node& n = nodes[i];
    if (n.kind == 'q') return quant(n, 0);
    // One loop serves both kinds. conj is the value of an empty block, and the first member that
    // differs from it settles the block: in a "d" block with literals false and true, the second
    // one makes it true.
    bool conj = n.kind == 'c';
    for (int l : n.lits)
      if (lit(l) != conj) return !conj;
    for (int k : n.kids)
      if (eval(k) != conj) return !conj;
    return conj;
  }
  bool quant(const Node& n, size_t at) {
    while (at < n.vars.size() && n.vars[at].second == 0) ++at;
    if (at == n.vars.size()) return eval(n.scope);
    bool ex = n.vars[at].first;
    int v = n.vars[at].second;
    // A variable may be bound again further in. Restoring the outer value keeps that inner binding
    // from leaking into the rest of the outer scope.
    int saved = val[v];
    bool result = !ex;
    // The result starts as the value that stands if no trial decides: true for "a", false for "e".
    // An "e" stops at the first true, an "a" at the first false, and an error stops both.
    for (int b = 0; b < 2 && err.empty(); ++b) {
      val[v] = b;
      if (quant(n, at + 1) == ex) {
        result = ex;
        break;
      }
    }
    val[v] = saved;
    return result;
  }
};

}  // namespace

BexoEvalResult evalBexo(const std::string& text, uint64_t maxSteps) {
  BexoEvalResult r;
  Reader rd(text);
  int top = -1;
  if (!rd.file(top)) {
    r.error = rd.err;
    return r;
  }
  Evaluator ev(rd.nodes, rd.index.size(), maxSteps);
  bool v = ev.eval(top);
  if (!ev.err.empty()) {
    r.error = ev.err;
    return r;
  }
  r.ok = true;
  r.value = v;
  return r;
}
