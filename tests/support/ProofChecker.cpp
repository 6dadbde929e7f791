#include "ProofChecker.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Decimal digits as the solver writes them: no sign, no leading zero.
bool plainNumber(const std::string& s) {
  // Nine digits at most, so the std::stoi calls on accepted text cannot overflow a 32-bit int.
  if (s.empty() || s.size() > 9 || (s[0] == '0' && s.size() > 1)) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The gates that splitting by quantifier level makes are named after the
// split gate plus "[lvl N]", with a blank inside: a word ending in "[lvl"
// and the next one starting with digits and "]" are one name.
void joinLevelNames(std::vector<std::string>& words) {
  size_t out = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Appending to the previous word lets repeated splits join as well: "g[lvl", "3][lvl", "2]"
    // becomes "g[lvl 3][lvl" and then "g[lvl 3][lvl 2]".
    if (out > 0 && w.size() >= 2 && std::isdigit(static_cast<unsigned char>(w[0]))) {
      std::string& prev = words[out - 1];
      size_t digits = w.find_first_not_of("0123456789");
      if (prev.size() >= 4 && prev.compare(prev.size() - 4, 4, "[lvl") == 0 && digits != std::string::npos &&
          w[digits] == ']') {
        prev += " " + w;
        continue;
      }
    }
    if (out != i) words[out] = std::move(words[i]);
    ++out;
  }
  words.resize(out);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ISCAS tokens: "(", ")", ",", "=" and words; "#" comments run to the line end.
std::vector<std::string> iscasTokens(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (c == '#') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '(' || c == ')' || c == ',' || c == '=') {
      out.emplace_back(1, static_cast<char>(c));
      ++i;
    } else {
      size_t start = i;
      while (i < n) {
        unsigned char d = static_cast<unsigned char>(text[i]);
        if (std::isspace(d) || d == '#' || d == '(' || d == ')' || d == ',' || d == '=') break;
        ++i;
      }
      out.push_back(text.substr(start, i - start));
    }
  }
  // The trace is joined the same way in check, so that split gate names match in both texts.
  joinLevelNames(out);
  return out;
}

bool isSeparator(const std::string& t) { return t == "(" || t == ")" || t == "," || t == "="; }

}  // namespace

// Keeps the first message and drops later ones, and returns false so that callers can write return
// fail(...).
bool ProofChecker::fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

// Finds a node or creates an undefined one, so gates may be named before their statement. A new
// node can move the others, so references into nodes_ must not be held across this call.
int ProofChecker::nodeId(const std::string& name) {
  auto it = ids_.find(name);
  if (it != ids_.end()) return it->second;
  int id = static_cast<int>(nodes_.size());
  nodes_.emplace_back();
  nodes_.back().name = name;
  ids_.emplace(name, id);
  return id;
}

bool ProofChecker::loadProblem(const std::string& iscasText) {
  nodes_.clear();
  ids_.clear();
  learned_.clear();
  root_ = -1;
  nextId_ = 1;
  records_ = 0;
  error_.clear();
  // A run that timed out before writing the circuit leaves the file empty.
  emptyProblem_ = iscasText.empty();
  if (emptyProblem_) return true;

  std::vector<std::string> tok = iscasTokens(iscasText);
  size_t p = 0;
  // Only a quantifier block may be empty: one that an empty bexo quantifier
  // line made, which still counts in the block numbering.
  auto readList = [&](std::vector<std::string>& names, bool mayBeEmpty) -> bool {
    if (p >= tok.size() || tok[p] != "(") return fail("problem: expected ( after " + tok[p - 1]);
    ++p;
    if (mayBeEmpty && p < tok.size() && tok[p] == ")") {
      ++p;
      return true;
    }
    for (;;) {
      if (p >= tok.size() || isSeparator(tok[p])) return fail("problem: expected a name in a list");
      names.push_back(tok[p++]);
      if (p < tok.size() && tok[p] == ",") {
        ++p;
        continue;
      }
      if (p < tok.size() && tok[p] == ")") {
        ++p;
        return true;
      }
      return fail("problem: expected , or ) after " + names.back());
    }
  };

  std::vector<std::string> outputs;
  int lastQuantifier = 0, blockCount = 0;
  while (p < tok.size()) {
    const std::string word = tok[p++];
    if (isSeparator(word)) return fail("problem: unexpected " + word);
    std::vector<std::string> names;
    if (p < tok.size() && tok[p] == "=") {
      ++p;
      if (p >= tok.size()) return fail("problem: gate " + word + " has no type");
      std::string type = upper(tok[p++]);
      int kind = type == "AND" ? 2 : type == "OR" ? 3 : type == "NOT" ? 4 : 0;
      if (kind == 0) return fail("problem: gate " + word + " has unknown type " + type);
      if (!readList(names, false)) return false;
      int g = nodeId(word);
      if (nodes_[g].defined) return fail("problem: " + word + " is defined twice");
      if (kind == 4 && names.size() != 1) return fail("problem: NOT gate " + word + " needs one child");
      nodes_[g].defined = true;
      nodes_[g].kind = kind;
      for (const std::string& c : names) {
        int child = nodeId(c);  // may grow nodes_: index afterwards
        nodes_[g].children.push_back(child);
      }
      continue;
    }
    std::string key = upper(word);
    if (!readList(names, key == "EXISTS" || key == "FORALL")) return false;
    if (key == "EXISTS" || key == "FORALL") {
      int kind = key == "EXISTS" ? 16 : 17;
      if (kind != lastQuantifier) ++blockCount;
      lastQuantifier = kind;
      for (const std::string& n : names) {
        int v = nodeId(n);
        if (nodes_[v].kind != 1) return fail("problem: quantifier statement names gate " + n);
        nodes_[v].defined = true;
        nodes_[v].block = 2 * blockCount;
        nodes_[v].universal = kind == 17;
      }
    } else if (key == "INPUT") {
      for (const std::string& n : names) {
        int v = nodeId(n);
        if (nodes_[v].kind != 1) return fail("problem: INPUT names gate " + n);
        nodes_[v].defined = true;
      }
    } else if (key == "OUTPUT") {
      for (const std::string& n : names) {
        nodeId(n);  // an output that nothing defines is reported below
        outputs.push_back(n);
      }
    } else {
      return fail("problem: unknown statement " + word);
    }
  }
  if (outputs.size() != 1) return fail("problem: expected exactly one output");
  for (const Node& n : nodes_)
    if (!n.defined) return fail("problem: " + n.name + " is used but never defined");
  root_ = ids_.at(outputs[0]);
  return numberBlocks();
}

// Block numbers of the gates, bottom-up with an explicit stack (circuits may
// be very deep); also finds cycles and unquantified inputs below a gate.
bool ProofChecker::numberBlocks() {
  std::vector<char> state(nodes_.size(), 0);  // 0 new, 1 on the stack, 2 done
  std::vector<std::pair<int, size_t>> stack;
  for (size_t start = 0; start < nodes_.size(); ++start) {
    if (nodes_[start].kind == 1 || state[start] == 2) continue;
    stack.emplace_back(static_cast<int>(start), 0);
    state[start] = 1;
    while (!stack.empty()) {
      int g = stack.back().first;
      size_t& next = stack.back().second;
      Node& node = nodes_[g];
      if (next < node.children.size()) {
        // next is advanced before the push below, which may move the stack and end the life of
        // this reference.
        int c = node.children[next++];
        if (nodes_[c].kind == 1) {
          if (nodes_[c].block < 0)
            return fail("problem: input " + nodes_[c].name + " is in no quantifier block");
        } else if (state[c] == 1) {
          return fail("problem: gate " + nodes_[c].name + " lies on a cycle");
        } else if (state[c] == 0) {
          state[c] = 1;
          stack.emplace_back(c, 0);
        }
        continue;
      }
      int m = 0;
      for (int c : node.children) m = std::max(m, nodes_[c].block);
      // A gate lies just inside its deepest child: children in blocks 2 and 4 give 5, and a gate
      // over blocks 5 and 2 stays at 5.
      node.block = m % 2 ? m : m + 1;
      state[g] = 2;
      stack.pop_back();
    }
  }
  // The loop skips inputs, so a root that is itself an input is checked here.
  if (nodes_[root_].block < 0)
    return fail("problem: output " + nodes_[root_].name + " is in no quantifier block");
  return true;
}

// The solver numbers the root gate 1 while it stays the root, else by its
// children; the checker takes 1 only for the root literal that the unit
// clause "o" resolves away, which makes any reduction past it sound.
int ProofChecker::blockOf(int l, int line) const {
  // Variable blocks start at 2, so a literal given block 1 here never prevents a reduction. The
  // root's other value keeps its computed block.
  if (nodeOf(l) == root_ && nodes_[root_].kind != 1 && l == lit(root_, line == 1 ? 1 : 0)) return 1;
  return nodes_[nodeOf(l)].block;
}

bool ProofChecker::reducible(int l, int line) const {
  const Node& n = nodes_[nodeOf(l)];
  return n.kind == 1 && n.universal == (line == 1);
}

std::string ProofChecker::litText(int l) const {
  return (valueOf(l) ? "" : "-") + nodes_[nodeOf(l)].name;
}

// The literals of a clause by its proof name; a learned set's come sorted.
bool ProofChecker::clauseOf(const std::string& name, int line, std::vector<int>& out) {
  out.clear();
  if (name == "o") {
    out.push_back(lit(root_, line == 1 ? 0 : 1));
    return true;
  }
  if (name.compare(0, 2, "c-") == 0) {
    std::string digits = name.substr(2);
    if (!plainNumber(digits)) return fail("bad learned set name " + name);
    auto it = learned_.find(std::stoi(digits));
    if (it == learned_.end()) return fail(name + " names no learned set of an earlier record");
    if (it->second.line != line)
      return fail(name + " is a learned set of line " + std::to_string(it->second.line) +
                  ", used on line " + std::to_string(line));
    out = it->second.lits;
    return true;
  }
  // The last dash splits name and number, so gate names may hold dashes: "gate-x-y-2" is clause 2
  // of gate x-y.
  size_t dash = name.rfind('-');
  if (name.compare(0, 5, "gate-") != 0 || dash < 5 || dash + 1 >= name.size() || dash - 5 == 0)
    return fail("unknown clause name " + name);
  std::string gate = name.substr(5, dash - 5), digits = name.substr(dash + 1);
  if (!plainNumber(digits)) return fail("bad clause number in " + name);
  auto it = ids_.find(gate);
  if (it == ids_.end() || nodes_[it->second].kind == 1) return fail(name + ": " + gate + " is no gate");
  const Node& g = nodes_[it->second];
  size_t k = static_cast<size_t>(std::stoi(digits));
  int gl = it->second;
  // Each gate clause lists values that the gate's definition rules out together. For NOT these are
  // equal values of gate and child.
  if (g.kind == 4) {
    if (k > 1) return fail(name + ": a NOT gate has clauses 0 and 1 only");
    out = {lit(gl, static_cast<int>(k)), lit(g.children[0], static_cast<int>(k))};
    return true;
  }
  // For g = AND(a, b), clauses 0 and 1 are {g=1, a=0} and {g=1, b=0}, and clause 2 is {g=0, a=1,
  // b=1}. OR swaps all the values.
  int up = g.kind == 2 ? 0 : 1, down = 1 - up;
  if (k < g.children.size()) {
    out = {lit(gl, down), lit(g.children[k], up)};
  } else if (k == g.children.size()) {
    out.push_back(lit(gl, up));
    for (int c : g.children) out.push_back(lit(c, down));
  } else {
    return fail(name + ": the gate has " + std::to_string(g.children.size()) + " children");
  }
  return true;
}

bool ProofChecker::checkRecord(const std::vector<std::string>& tokens, bool last, int status) {
  size_t p = 0;
  auto at = [&]() { return " (token " + std::to_string(p) + ")"; };
  if (tokens.empty() || (tokens[0] != "0" && tokens[0] != "1"))
    return fail("a record must start with the line digit 0 or 1");
  const int line = tokens[0][0] - '0';
  p = 1;

  std::unordered_map<int, int> set;  // node -> value: the set under analysis
  auto addToSet = [&](int l) -> bool {
    auto it = set.find(nodeOf(l));
    if (it != set.end() && it->second != valueOf(l))
      return fail("the set would hold both values of " + nodes_[nodeOf(l)].name + at());
    set[nodeOf(l)] = valueOf(l);
    return true;
  };
  auto inSet = [&](int l) {
    auto it = set.find(nodeOf(l));
    return it != set.end() && it->second == valueOf(l);
  };
  // The literals a token may stand for: "-name" is value 0, "name" value 1
  // (a name that itself starts with "-" gives two readings).
  auto readings = [&](const std::string& t, int out[2]) {
    int n = 0;
    if (t.size() > 1 && t[0] == '-') {
      auto it = ids_.find(t.substr(1));
      if (it != ids_.end()) out[n++] = lit(it->second, 0);
    }
    auto it = ids_.find(t);
    if (it != ids_.end()) out[n++] = lit(it->second, 1);
    return n;
  };

  // One resolution chain: a derivation with everything nested in it, each
  // nested derivation checked as a clause of its own, bottom up.  The clause
  // of a derivation is what it lists, less the literals it resolves or drops,
  // plus each nested clause less that one's resolved literal.  A drop is
  // sound when no non-reducible literal of its own clause lies deeper; one
  // that is not may become sound once the enclosing derivation has resolved
  // that deeper literal away, so it stays in the clause and is tried again
  // there, up to the chain's outermost derivation.
  struct Frame {
    std::vector<int> clause;
    std::vector<char> used;  // learned sets: which literals were listed
    bool byId = false;       // a learned set: listed as a set, not by position
    size_t pos = 0;
    int pivot = -1;  // the literal this derivation resolves, -1 for none
    bool pivotSeen = false;
    bool changed = false;
    int lastBlock = -1;     // learned sets: the order of their listing
    bool lastMine = true;
    // The derivation's clause but for the resolved literal's other value:
    // node -> value, plus kDropped while the literal is there only because
    // some derivation dropped it and the drop is not yet shown sound.
    std::unordered_map<int, int> lits;
    std::vector<int> drops;  // literals to try the drop of when it closes
    int deepest = -1;        // its deepest non-reducible literal in lits
  };
  constexpr int kDropped = 2, kTried = 4;
  auto deeper = [&](int l, int than) { return than < 0 || blockOf(l, line) > blockOf(than, line); };
  // Puts literal l (state: its value, maybe with kDropped) into f's clause.
  auto addToClause = [&](Frame& f, int l, int state) -> bool {
    if (f.pivot >= 0 && nodeOf(l) == nodeOf(f.pivot)) {
      if (l == (f.pivot ^ 1)) return true;  // the clause holds it anyway
    } else {
      auto it = f.lits.find(nodeOf(l));
      if (it == f.lits.end()) {
        f.lits.emplace(nodeOf(l), state);
        if (!(state & kDropped) && !reducible(l, line) && deeper(l, f.deepest)) f.deepest = l;
        return true;
      }
      if ((it->second & 1) == valueOf(l)) {
        it->second &= state | 1;  // kept once kept by either
        return true;
      }
    }
    return fail("a derivation's clause holds both values of " + nodes_[nodeOf(l)].name + at());
  };
  // A closed derivation's clause, its pivot's other value taken off, joins
  // the enclosing one's; the larger map takes in the smaller.
  auto join = [&](Frame& inner, Frame& outer) -> bool {
    if (inner.lits.size() > outer.lits.size()) {
      std::swap(inner.lits, outer.lits);
      std::swap(inner.deepest, outer.deepest);
      if (outer.pivot >= 0) {
        auto it = outer.lits.find(nodeOf(outer.pivot));
        if (it != outer.lits.end()) {
          if ((it->second & 1) == valueOf(outer.pivot))
            return fail("a derivation's clause holds both values of " + nodes_[it->first].name + at());
          outer.lits.erase(it);
          if (outer.deepest >= 0 && nodeOf(outer.deepest) == nodeOf(outer.pivot)) {
            outer.deepest = -1;
            for (const auto& [n, s] : outer.lits)
              if (!(s & kDropped) && !reducible(lit(n, s & 1), line) && deeper(lit(n, s & 1), outer.deepest))
                outer.deepest = lit(n, s & 1);
          }
        }
      }
    }
    for (const auto& [n, s] : inner.lits)
      if (!addToClause(outer, lit(n, s & 1), s)) return false;
    return true;
  };
  // Tries f's drops against its whole clause: a sound one leaves it, the
  // others stay as literals of the clause and are returned.
  auto reduce = [&](Frame& f, int& deepest) {
    deepest = f.deepest;
    if (f.pivot >= 0 && !reducible(f.pivot ^ 1, line) && deeper(f.pivot ^ 1, deepest)) deepest = f.pivot ^ 1;
    std::vector<int> kept;
    for (int l : f.drops) {
      auto it = f.lits.find(nodeOf(l));
      if (it == f.lits.end() || it->second != (valueOf(l) | kDropped)) continue;  // kept, or tried
      if (deepest >= 0 && blockOf(deepest, line) > nodes_[nodeOf(l)].block) {
        it->second |= kTried;  // a literal dropped twice is returned once
        kept.push_back(l);
      } else {
        f.lits.erase(it);
      }
    }
    for (int l : kept) f.lits[nodeOf(l)] &= ~kTried;
    return kept;
  };
  auto derive = [&](int pivot) -> bool {
    std::vector<Frame> stack;
    auto open = [&](int pv) -> bool {
      if (p >= tokens.size() || tokens[p] != "(") return fail("expected ( to open a derivation" + at());
      ++p;
      if (p >= tokens.size()) return fail("a derivation without clause name" + at());
      Frame f;
      const std::string& name = tokens[p++];
      if (!clauseOf(name, line, f.clause)) {
        error_ += at();
        return false;
      }
      f.byId = name.compare(0, 2, "c-") == 0;
      f.used.assign(f.byId ? f.clause.size() : 0, 0);
      f.pivot = pv;
      stack.push_back(std::move(f));
      return true;
    };
    if (!open(pivot)) return false;
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (p >= tokens.size()) return fail("the record ends inside a derivation" + at());
      const std::string& t = tokens[p++];
      if (t == ")" || t == "|") {
        if (f.pos != f.clause.size())
          return fail("a derivation lists " + std::to_string(f.pos) + " of the " +
                      std::to_string(f.clause.size()) + " literals of its clause" + at());
        if (f.pivot >= 0 && !f.pivotSeen)
          return fail("the clause resolved against " + litText(f.pivot) + " does not hold " +
                      litText(f.pivot ^ 1) + at());
        if (t == "|") {
          if (!f.changed) return fail("a derivation that changed nothing carries an id" + at());
          if (p >= tokens.size() || tokens[p] != std::to_string(nextId_))
            return fail("expected id " + std::to_string(nextId_) + at());
          ++p;
          ++nextId_;
          if (p >= tokens.size() || tokens[p] != ")") return fail("expected ) after the id" + at());
          ++p;
        } else if (f.changed) {
          return fail("a derivation that dropped or resolved a literal has no id" + at());
        }
        int deepest;
        std::vector<int> unsound = reduce(f, deepest);
        if (stack.size() == 1) {
          if (!unsound.empty()) {
            int l = unsound.front();
            return fail("l drops " + litText(l) + " (block " + std::to_string(nodes_[nodeOf(l)].block) +
                        ") while " + litText(deepest) + " (block " + std::to_string(blockOf(deepest, line)) +
                        ") stays" + at());
          }
          stack.pop_back();
          continue;
        }
        Frame done = std::move(f);
        stack.pop_back();
        Frame& outer = stack.back();
        if (!join(done, outer)) return false;
        outer.drops.insert(outer.drops.end(), unsound.begin(), unsound.end());
        continue;
      }
      if (t != "a" && t != "l" && t != "r") return fail("expected an item a, l or r, found " + t + at());
      if (f.pos >= f.clause.size()) return fail("more items than the clause has literals" + at());
      if (p >= tokens.size()) return fail("an item without literal" + at());
      const std::string& lt = tokens[p++];
      int l = -1;
      if (f.byId) {
        int r[2];
        int n = readings(lt, r);
        for (int i = 0; i < n && l < 0; ++i) {
          auto it = std::lower_bound(f.clause.begin(), f.clause.end(), r[i]);
          if (it != f.clause.end() && *it == r[i] && !f.used[it - f.clause.begin()]) {
            l = r[i];
            f.used[it - f.clause.begin()] = 1;
          }
        }
        if (l < 0) return fail("literal " + lt + " is not (or again) in the learned set" + at());
        // A learned set lists its non-reducible literals first, each part
        // outermost block first.
        // The root's own block is the solver's choice (see blockOf): it
        // may stand anywhere among the non-reducible literals.
        bool mine = !reducible(l, line);
        int b = nodes_[nodeOf(l)].block;
        if (nodeOf(l) != root_) {
          if ((mine && !f.lastMine) || (mine == f.lastMine && b < f.lastBlock))
            return fail("the learned set's literals are out of order at " + lt + at());
          f.lastMine = mine;
          f.lastBlock = b;
        }
      } else {
        l = f.clause[f.pos];
        if (lt != litText(l))
          return fail("item " + std::to_string(f.pos) + " is " + lt + ", but the clause lists " +
                      litText(l) + at());
      }
      ++f.pos;
      if (f.pivot >= 0 && nodeOf(l) == nodeOf(f.pivot)) {
        if (l != (f.pivot ^ 1))
          return fail("resolving " + litText(f.pivot) + " against a clause that holds " + litText(l) +
                      ": not complementary" + at());
        if (t != "a") return fail("the resolved literal " + lt + " must be listed with a" + at());
        f.pivotSeen = true;
        continue;
      }
      if (t == "a") {
        if (!addToSet(l) || !addToClause(f, l, valueOf(l))) return false;
      } else if (t == "l") {
        if (!reducible(l, line)) return fail("l drops " + lt + ", which is not reducible" + at());
        if (!addToClause(f, l, valueOf(l) | kDropped)) return false;
        f.drops.push_back(l);
        f.changed = true;
      } else {
        f.changed = true;
        if (!open(l)) return false;
      }
    }
    return true;
  };

  if (!derive(-1)) return false;
  // Steps, then " | " and the record's id.
  for (;;) {
    if (p >= tokens.size()) return fail("the record ends without | and id" + at());
    const std::string& t = tokens[p++];
    if (t == "|") break;
    if (t != "u" && t != "r") return fail("expected a step u or r, found " + t + at());
    if (p >= tokens.size()) return fail("a step without literal" + at());
    const std::string& lt = tokens[p++];
    int r[2];
    int n = readings(lt, r), l = -1;
    for (int i = 0; i < n; ++i)
      if (inSet(r[i])) l = r[i];
    if (l < 0) return fail("step " + t + " on " + lt + ", which is not in the set" + at());
    set.erase(nodeOf(l));
    if (t == "u") {
      if (!reducible(l, line)) return fail("u drops " + lt + ", which is not reducible" + at());
      int deepest = -1;
      for (const auto& [m, v] : set)
        if (!reducible(lit(m, v), line) && (deepest < 0 || blockOf(lit(m, v), line) > blockOf(deepest, line)))
          deepest = lit(m, v);
      if (deepest >= 0 && blockOf(deepest, line) > nodes_[nodeOf(l)].block)
        return fail("u drops " + lt + " (block " + std::to_string(nodes_[nodeOf(l)].block) + ") while " +
                    litText(deepest) + " (block " + std::to_string(blockOf(deepest, line)) + ") stays" +
                    at());
    } else if (!derive(l)) {
      return false;
    }
  }
  if (p >= tokens.size() || tokens[p] != std::to_string(nextId_))
    return fail("expected the record's id " + std::to_string(nextId_) + at());
  ++p;
  int id = nextId_++;
  if (p != tokens.size()) return fail("text after the record's id" + at());

  std::vector<int> lits;
  bool mine = false;
  for (const auto& [m, v] : set) {
    lits.push_back(lit(m, v));
    mine = mine || !reducible(lit(m, v), line);
  }
  std::sort(lits.begin(), lits.end());
  if (last && status != 30) {
    if (!lits.empty()) {
      std::string rest;
      for (int l : lits) rest += " " + litText(l);
      return fail("the final record leaves a non-empty set:" + rest);
    }
    if (line != (status == 20 ? 1 : 0))
      return fail("the final record derives the empty set on line " + std::to_string(line) +
                  ", which does not fit exit status " + std::to_string(status));
    return true;
  }
  if (!mine) return fail("a learned set without non-reducible literal");
  learned_[id] = LearnedSet{line, std::move(lits)};
  return true;
}

bool ProofChecker::check(const std::string& proofText, int status) {
  error_.clear();
  learned_.clear();
  nextId_ = 1;
  records_ = 0;
  if (root_ < 0 && !emptyProblem_) return fail("no problem loaded");
  if (status != 10 && status != 20 && status != 30)
    return fail("exit status " + std::to_string(status) + " has no proof");
  if (emptyProblem_) {
    if (status == 30 && proofText.empty()) return true;
    return fail("the problem file is empty: only a run that timed out before writing it leaves one, and "
                "then with an empty trace");
  }
  if (status == 30 && !proofText.empty() && proofText.back() != '\n')
    return fail("after a time-out the trace must end with a learned set's line feed");
  if (status != 30 && (proofText.empty() || proofText.back() == '\n'))
    return fail("the trace has no final record (it must end with an id, no line feed)");
  size_t start = 0;
  while (start < proofText.size()) {
    size_t end = proofText.find('\n', start);
    bool last = end == std::string::npos;
    if (last) end = proofText.size();
    std::vector<std::string> tokens;
    std::istringstream in(proofText.substr(start, end - start));
    for (std::string t; in >> t;) tokens.push_back(t);
    joinLevelNames(tokens);
    ++records_;
    if (!checkRecord(tokens, last, status)) {
      error_ = "record " + std::to_string(records_) + ": " + error_;
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Reads both files and runs the two stages, stopping at the first failure. error may be null and
// is written only on failure.
bool checkProofFiles(const std::string& problemPath, const std::string& proofPath, int status,
                     std::string* error) {
  auto slurp = [](const std::string& path, std::string& out) {
    // Binary mode keeps the bytes as written, since check depends on whether the text ends in a
    // line feed.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
  };
  std::string problem, proof;
  ProofChecker checker;
  bool ok;
  if (!slurp(problemPath, problem)) {
    if (error) *error = "cannot read " + problemPath;
    return false;
  }
  if (!slurp(proofPath, proof)) {
    if (error) *error = "cannot read " + proofPath;
    return false;
  }
  ok = checker.loadProblem(problem) && checker.check(proof, status);
  if (!ok && error) *error = checker.error();
  return ok;
}
