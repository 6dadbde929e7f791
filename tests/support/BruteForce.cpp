/*
 * Evaluates a quantified gate circuit by truth tables with one bit for each assignment of the
 * prefix variables. Evaluator checks the names when it is made, then builds the tables of the
 * gates that the outputs reach, keeping each for reuse. bruteForceEvaluate joins the outputs with
 * AND and removes the variables from the innermost outwards until one value is left. A bad
 * description that it comes across ends in std::invalid_argument.
 */
#include "BruteForce.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

// Writes the prefix, the outputs and the gates in their stored order; an AND gate g over a and b
// reads "g = AND(a, b)".
std::string QbfDescription::toString() const {
  std::ostringstream out;
  for (const Block& b : prefix) {
    out << (b.kind == kForall ? "forall(" : "exists(");
    for (size_t i = 0; i < b.vars.size(); i++) out << (i ? ", " : "") << b.vars[i];
    out << ")\n";
  }
  for (const std::string& o : outputs) out << "OUTPUT(" << o << ")\n";
  for (const Gate& g : gates) {
    out << g.name << " = " << (g.kind == kAnd ? "AND" : g.kind == kOr ? "OR" : "NOT") << "(";
    for (size_t i = 0; i < g.children.size(); i++) out << (i ? ", " : "") << g.children[i];
    out << ")\n";
  }
  return out.str();
}

namespace {

typedef std::vector<uint64_t> Table;  // one bit per assignment

// Truth table of every named node over all assignments. Assignment index a
// gives variable k (prefix order) the bit (a >> (n - 1 - k)) & 1, so the
// innermost variable is bit 0.
class Evaluator {
 public:
  explicit Evaluator(const QbfDescription& d) : d_(d) {
    int k = 0;
    for (const QbfDescription::Block& b : d.prefix)
      for (const std::string& v : b.vars) {
        if (var_index_.count(v)) throw std::invalid_argument("variable quantified twice: " + v);
        var_index_[v] = k++;
      }
    n_ = k;
    // At 24 variables a table takes 2 MiB, and the byte vector in bruteForceEvaluate 16 MiB; each
    // further variable would double both.
    if (n_ > 24) throw std::invalid_argument("too many variables");
    size_t assignments = size_t(1) << n_;
    // Rounds up, so three variables with their 8 assignments still get one word.
    words_ = (assignments + 63) / 64;
    last_mask_ = assignments % 64 == 0 ? ~uint64_t(0) : (uint64_t(1) << (assignments % 64)) - 1;
    for (size_t i = 0; i < d.gates.size(); i++) {
      const std::string& name = d.gates[i].name;
      if (var_index_.count(name) || gate_index_.count(name))
        throw std::invalid_argument("name defined twice: " + name);
      gate_index_[name] = i;
    }
  }

  // The reference stays valid while more tables are added, because std::map does not move its
  // elements.
  const Table& table(const std::string& name) {
    auto done = tables_.find(name);
    if (done != tables_.end()) return done->second;
    // Explicit stack: gates may nest deeply.
    std::vector<std::pair<std::string, bool>> stack;  // name, children pushed
    std::map<std::string, bool> on_path;
    stack.push_back({name, false});
    while (!stack.empty()) {
      // Copied out, since pushing children may reallocate the stack.
      std::string cur = stack.back().first;
      bool expanded = stack.back().second;
      // Several parents can push the same name before its table exists; the entries left over are
      // dropped here.
      if (tables_.count(cur)) {
        stack.pop_back();
        continue;
      }
      auto vi = var_index_.find(cur);
      if (vi != var_index_.end()) {
        tables_[cur] = variableTable(vi->second);
        stack.pop_back();
        continue;
      }
      auto gi = gate_index_.find(cur);
      if (gi == gate_index_.end()) throw std::invalid_argument("unknown name: " + cur);
      const QbfDescription::Gate& g = d_.gates[gi->second];
      // A gate is met twice. The first visit marks it and pushes the children still without a
      // table; these are finished before the entry is on top again, and then its own table can be
      // computed.
      if (!expanded) {
        if (on_path[cur]) throw std::invalid_argument("cycle through " + cur);
        on_path[cur] = true;
        stack.back().second = true;
        for (const std::string& c : g.children)
          if (!tables_.count(c)) {
            // A child that is still being worked on closes a cycle: with a = NOT(b) and b =
            // NOT(a), expanding b finds a on the path. A gate that lists itself is caught the same
            // way.
            if (on_path[c]) throw std::invalid_argument("cycle through " + c);
            stack.push_back({c, false});
          }
        continue;
      }
      tables_[cur] = gateTable(g);
      on_path[cur] = false;
      stack.pop_back();
    }
    return tables_[name];
  }

  int numVars() const { return n_; }
  size_t words() const { return words_; }
  // Counts through the prefix in the order in which the constructor numbered the variables, so k
  // means the same in both.
  int kindOf(int k) const {
    int i = 0;
    for (const QbfDescription::Block& b : d_.prefix)
      for (size_t j = 0; j < b.vars.size(); j++, i++)
        if (i == k) return b.kind;
    return QbfDescription::kExists;
  }
  uint64_t lastMask() const { return last_mask_; }

 private:
  Table variableTable(int k) const {
    Table t(words_, 0);
    // With three variables, the outermost (k = 0) is bit 2 and is set in assignments 4 to 7, while
    // the innermost is bit 0 and set in the odd ones.
    int bit = n_ - 1 - k;
    for (size_t w = 0; w < words_; w++) {
      uint64_t word = 0;
      for (int j = 0; j < 64; j++) {
        uint64_t a = w * 64 + j;
        if ((a >> bit) & 1) word |= uint64_t(1) << j;
      }
      t[w] = word;
    }
    return t;
  }

  Table gateTable(const QbfDescription::Gate& g) {
    if (g.children.empty()) throw std::invalid_argument("gate without children: " + g.name);
    if (g.kind == QbfDescription::kNot) {
      if (g.children.size() != 1) throw std::invalid_argument("NOT with other than one child");
      Table t = tables_.at(g.children[0]);
      // With fewer than 64 assignments this also flips bits that stand for none;
      // bruteForceEvaluate reads only the first 2^n bits.
      for (uint64_t& w : t) w = ~w;
      return t;
    }
    bool is_and = g.kind == QbfDescription::kAnd;
    if (!is_and && g.kind != QbfDescription::kOr) throw std::invalid_argument("bad gate kind");
    // Starts from the value that leaves the first child unchanged: all ones for AND, zeros for OR.
    Table t(words_, is_and ? ~uint64_t(0) : 0);
    for (const std::string& c : g.children) {
      const Table& ct = tables_.at(c);
      for (size_t w = 0; w < words_; w++) t[w] = is_and ? (t[w] & ct[w]) : (t[w] | ct[w]);
    }
    return t;
  }

  // A reference, so the description must outlive the evaluator.
  const QbfDescription& d_;
  std::map<std::string, int> var_index_;
  std::map<std::string, size_t> gate_index_;
  std::map<std::string, Table> tables_;
  int n_ = 0;
  size_t words_ = 0;
  uint64_t last_mask_ = 0;
};

}  // namespace

bool bruteForceEvaluate(const QbfDescription& d) {
  if (d.outputs.empty()) throw std::invalid_argument("no output");
  Evaluator ev(d);
  // All ones, so that the AND over the outputs starts neutral: the formula holds where every
  // output is true.
  Table f(ev.words(), ~uint64_t(0));
  for (const std::string& o : d.outputs) {
    const Table& t = ev.table(o);
    for (size_t w = 0; w < f.size(); w++) f[w] &= t[w];
  }
  int n = ev.numVars();
  std::vector<uint8_t> vals(size_t(1) << n);
  for (size_t a = 0; a < vals.size(); a++) vals[a] = (f[a / 64] >> (a % 64)) & 1;
  // Innermost variable first: pairs (2j, 2j + 1) differ in it.
  for (int k = n - 1; k >= 0; k--) {
    bool forall = ev.kindOf(k) == QbfDescription::kForall;
    size_t half = vals.size() / 2;
    for (size_t j = 0; j < half; j++) {
      uint8_t a = vals[2 * j], b = vals[2 * j + 1];
      // Works in place, as entry j is written only after the pair 2j, 2j + 1 has been read and
      // later pairs lie further up.
      vals[j] = forall ? (a & b) : (a | b);
    }
    vals.resize(half);
  }
  // One entry is left, also without variables, where the vector starts with just one.
  return vals[0] != 0;
}
