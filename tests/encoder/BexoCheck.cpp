/*
 * Parses a line-based text holding a quantified formula into a tree of blocks and then computes
 * its truth value by trying assignments. The text is first split into lines; a recursive descent
 * then consumes them through one shared cursor, building the tree and enforcing the layout and
 * number rules as it goes. Evaluation walks the finished tree with a map of the currently bound
 * variables, and this is where a literal outside its quantifier comes to light. A broken rule at
 * either stage throws, and the message ends up in the result.
 */
#include "BexoCheck.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct Block {
  char letter = 0;  // 'q', 'c', 'd', or 'l' for a lone literal
  std::vector<std::pair<bool, std::vector<int>>> groups;  // q: (existential, numbers)
  std::vector<int> positives, negatives;                  // c, d; l: one of them
  // A q block has exactly one kid, its scope; a lone literal has none.
  std::vector<std::unique_ptr<Block>> kids;
};

// Abandons parsing or evaluation from any depth; run() turns it into the problem text.
struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Checker {
 public:
  // Only text ended by a line feed goes into lines_; the remainder goes into last_. A final line
  // feed therefore leaves last_ empty, which run() rejects.
  explicit Checker(const std::string& text) {
    size_t start = 0;
    for (;;) {
      const size_t end = text.find('\n', start);
      if (end == std::string::npos) {
        last_ = text.substr(start);
        break;
      }
      lines_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }

  // Meant for one call per Checker, since at_ and quantified_ are not reset. On a problem, value
  // stays false, but count is kept if its line was read.
  BexoCheck run() {
    BexoCheck result;
    try {
      if (lines_.size() < 2 || lines_[0] != "QBF") throw Bad("no header line QBF");
      count_ = number(lines_[1], "count");
      result.count = count_;
      std::unique_ptr<Block> top = block(true, false);
      if (at_ != lines_.size()) throw Bad("text after the top block, line " + std::to_string(at_ + 1));
      if (last_ != "QBF") throw Bad("no closing QBF without line feed");
      std::map<int, bool> env;
      result.value = eval(*top, env);
    } catch (const Bad& e) {
      result.problem = e.what();
    }
    return result;
  }

 private:
  int number(const std::string& s, const char* what) const {
    // Nine digits at most keep std::stoi within int; zero and leading zeros are refused.
    if (s.empty() || s.size() > 9 || s[0] < '1' || s[0] > '9') throw Bad(std::string("bad ") + what + ": " + s);
    for (char c : s) {
      if (c < '0' || c > '9') throw Bad(std::string("bad ") + what + ": " + s);
    }
    return std::stoi(s);
  }

  int variable(const std::string& s) {
    const int n = number(s, "number");
    if (n < 2 || n > count_) throw Bad("number out of range: " + s);
    return n;
  }

  // The reference stays valid across further calls because lines_ no longer changes after
  // construction.
  const std::string& next() {
    if (at_ >= lines_.size()) throw Bad("text ends inside a block");
    return lines_[at_++];
  }

  // " n1 n2 ..." ascending, or empty.
  std::vector<int> literalLine(const std::string& line) {
    std::vector<int> out;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] != ' ') throw Bad("literal line without blank before a number: " + line);
      const size_t end = line.find(' ', i + 1);
      // For " 2 5" the first pass takes "2" and moves i to the second blank; the next finds no
      // further blank and takes "5" to the end. A doubled or trailing blank yields an empty
      // string, which number() rejects.
      out.push_back(variable(line.substr(i + 1, end == std::string::npos ? end : end - i - 1)));
      if (out.size() > 1 && out[out.size() - 2] >= out.back()) throw Bad("literal line not ascending: " + line);
      i = end == std::string::npos ? line.size() : end;
    }
    return out;
  }

  // Separates a lone literal such as "3" from a literal line such as " 3", which starts with a
  // blank.
  static bool isNumberLine(const std::string& s) {
    if (s.empty() || s[0] < '1' || s[0] > '9') return false;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  }

  // Consumes one block including its closing line. top marks the whole formula and scope the body
  // of a q block; they decide where a lone literal or an empty junction may stand.
  std::unique_ptr<Block> block(bool top, bool scope) {
    auto b = std::make_unique<Block>();
    const std::string& open = next();
    if (open == "q") {
      b->letter = 'q';
      while (at_ < lines_.size() && !lines_[at_].empty() &&
             (lines_[at_][0] == 'e' || lines_[at_][0] == 'a')) {
        const std::string& line = next();
        const bool ex = line[0] == 'e';
        if (!b->groups.empty() && b->groups.back().first == ex) throw Bad("two prefix lines of one kind in a row");
        std::vector<int> numbers = literalLine(line.substr(1));
        if (numbers.empty()) throw Bad("empty prefix line");
        // Inner quantifiers are numbered later, so prefix numbers ascend too.
        b->groups.emplace_back(ex, std::vector<int>());
        for (int n : numbers) {
          // The set spans the whole text, so even sibling q blocks cannot reuse a number.
          if (!quantified_.insert(n).second) throw Bad("variable quantified twice: " + std::to_string(n));
          b->groups.back().second.push_back(n);
        }
      }
      if (b->groups.empty()) throw Bad("q block without prefix line");
      b->kids.push_back(block(false, true));
      if (b->kids.back()->letter == 'q') throw Bad("q block as the scope of a q block");
      if (next() != "/q") throw Bad("q block not closed by /q");
      return b;
    }
    if (open != "c" && open != "d") throw Bad("no block letter: " + open);
    b->letter = open[0];
    const std::string& first = next();
    const std::string& second = next();
    // A lone literal also opens with "d", so only its two lines tell it apart: number then empty
    // is positive, empty then number is negative.
    if (open == "d" && ((isNumberLine(first) && second.empty()) || (first.empty() && isNumberLine(second)))) {
      if (!top && !scope) throw Bad("lone literal as a child");
      b->letter = 'l';
      (first.empty() ? b->negatives : b->positives).push_back(variable(first.empty() ? second : first));
      if (next() != "/d") throw Bad("lone literal block not closed by /d");
      return b;
    }
    b->positives = literalLine(first);
    b->negatives = literalLine(second);
    const std::string close = "/" + open;
    while (at_ < lines_.size() && lines_[at_] != close) {
      b->kids.push_back(block(false, false));
      const char kid = b->kids.back()->letter;
      if (kid == b->letter) throw Bad(open + " block inside a " + open + " block");
    }
    // Consumes the closing line, or throws if the lines ran out first.
    next();
    if (b->positives.empty() && b->negatives.empty() && b->kids.empty() && !top) {
      throw Bad("empty junction inside the formula");
    }
    return b;
  }

  bool literal(int n, bool positive, const std::map<int, bool>& env) const {
    auto it = env.find(n);
    if (it == env.end()) throw Bad("literal outside the quantifiers of its variable: " + std::to_string(n));
    return it->second == positive;
  }

  // Binds one variable per call, going through the groups from the outside in, and evaluates the
  // scope once all are bound. With e 2, a 3 over "2 or not 3": 2=false fails at 3=true, then
  // 2=true holds for both values of 3, so the result is true.
  bool quantified(const Block& b, size_t group, size_t index, std::map<int, bool>& env) {
    if (group == b.groups.size()) return eval(*b.kids[0], env);
    const auto& [ex, numbers] = b.groups[group];
    if (index == numbers.size()) return quantified(b, group + 1, 0, env);
    for (bool value : {false, true}) {
      env[numbers[index]] = value;
      const bool r = quantified(b, group, index + 1, env);
      // Unbinding makes a later literal outside this block fail the lookup. No outer binding is
      // lost, as no variable is quantified twice.
      env.erase(numbers[index]);
      // One true settles an existential variable, one false a universal one. Even so, the first
      // pass with false has already visited the whole scope.
      if (r == ex) return ex;
    }
    return !ex;
  }

  bool eval(const Block& b, std::map<int, bool>& env) {
    switch (b.letter) {
      case 'q': return quantified(b, 0, 0, env);
      case 'l':
        return b.positives.empty() ? literal(b.negatives[0], false, env) : literal(b.positives[0], true, env);
      default: {
        // Every item is looked at, so a literal out of scope is found even
        // where another item decides the value.
        const bool und = b.letter == 'c';
        // Starting from the neutral value makes an empty c true and an empty d false.
        bool value = und;
        // The literal() call stands on the left so that short-circuiting cannot skip its scope
        // check.
        for (int n : b.positives) value = und ? (literal(n, true, env) && value) : (literal(n, true, env) || value);
        for (int n : b.negatives) value = und ? (literal(n, false, env) && value) : (literal(n, false, env) || value);
        for (const auto& k : b.kids) {
          const bool v = eval(*k, env);
          value = und ? (value && v) : (value || v);
        }
        return value;
      }
    }
  }

  std::vector<std::string> lines_;
  std::string last_;
  // Index of the next unread line; starts past the header and the count.
  size_t at_ = 2;
  int count_ = 0;
  std::set<int> quantified_;
};

}  // namespace

BexoCheck checkBexo(const std::string& text) { return Checker(text).run(); }
