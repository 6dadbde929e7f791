/*
 * Builds a random formula tree from a seed, prints it with random spelling, spacing and
 * parentheses, and works out its truth value by brute force. generateMurel runs these steps in
 * turn on one tree, so text and value describe the same formula. Building and printing draw from
 * one random stream, so a draw that is added, removed or moved changes what existing seeds yield.
 * The value comes from walking the tree and never from reading the text, which makes it an
 * independent check on a reader. Free variables may stand only beside a literal constant, because
 * the evaluator has no value for them.
 */
#include "MurelGen.h"

#include <cassert>
#include <cstring>
#include <utility>

namespace {

using Kind = GenNode::Kind;

// Names a quantifier may bind; several look like keywords or have unusual
// characters.
const char* const kBoundNames[] = {"x", "y", "z", "w", "v_1", "$q", "TRUE", "true1",
                                   "a<b>", "p/q", "#7", "Exists"};
// Names no quantifier ever binds.
const char* const kFreeNames[] = {"free", "u", "%open"};

// formula() has to run before print() for a seed to give its usual text, since both advance rng_.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  std::unique_ptr<GenNode> formula() {
    std::vector<std::string> scope;
    // Allows 12 to 31 inner nodes; once they are used up, node() returns leaves, which bounds the
    // size whatever the depth still permits.
    budget_ = 12 + pick(20);
    quantifiedVars_ = 0;
    // Mostly closed formulas under a quantifier, so that few fold away.
    return node(4 + pick(4), scope, false, chance(80));
  }

  std::string print(const GenNode& n) {
    text_.clear();
    emit(n, 0);
    return text_;
  }

 private:
  // The result lies in 0 to n - 1. n must be at least 1, because n - 1 wraps round for 0.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  static std::unique_ptr<GenNode> make(Kind kind) {
    auto n = std::make_unique<GenNode>();
    n->kind = kind;
    return n;
  }

  // With an empty scope and free false only a constant can come out, which keeps the formula
  // closed. A name that scope holds twice is twice as likely to be drawn.
  std::unique_ptr<GenNode> leaf(const std::vector<std::string>& scope, bool free) {
    if (free && chance(60)) {
      auto n = make(Kind::Var);
      n->name = kFreeNames[pick(std::size(kFreeNames))];
      return n;
    }
    if (!scope.empty() && chance(90)) {
      auto n = make(Kind::Var);
      n->name = scope[pick(scope.size())];
      return n;
    }
    return make(chance(50) ? Kind::Top : Kind::Bot);
  }

  // free: variables that no quantifier binds may stand here, since a
  // constant absorbs the whole part.
  std::unique_ptr<GenNode> node(int depth, std::vector<std::string>& scope, bool free,
                                bool quantifier = false) {
    if (!quantifier && (depth <= 0 || budget_ <= 0 || chance(10))) return leaf(scope, free);
    --budget_;
    // 99 lies past the ranges tested below, so a forced quantifier falls through to the last case.
    // For other nodes the ranges act as weights: 12% Not, 30% And or Or, 8% an absorbed operand,
    // 7% Eqv, 7% Ite and the rest quantifiers.
    const size_t choice = quantifier ? 99 : pick(100);
    if (choice < 12) {
      auto n = make(Kind::Not);
      n->kids.push_back(node(depth - 1, scope, free));
      return n;
    }
    if (choice < 42) {
      auto n = make(chance(50) ? Kind::And : Kind::Or);
      n->kids.push_back(node(depth - 1, scope, free));
      n->kids.push_back(node(depth - 1, scope, free));
      return n;
    }
    if (choice < 50) {
      // An operand that a constant absorbs, on either side.
      const bool und = chance(50);
      auto n = make(und ? Kind::And : Kind::Or);
      auto constant = make(und ? Kind::Bot : Kind::Top);
      // Passing true lets free names appear anywhere in this subtree. The constant must be a
      // direct operand of n, because eval() looks just at the kinds of the two operands before it
      // skips the other one.
      auto absorbed = node(depth - 1, scope, true);
      if (chance(50)) {
        n->kids.push_back(std::move(constant));
        n->kids.push_back(std::move(absorbed));
      } else {
        n->kids.push_back(std::move(absorbed));
        n->kids.push_back(std::move(constant));
      }
      return n;
    }
    // At depth 1 this case and the next are passed over, and their share goes to the quantifiers.
    if (choice < 57 && depth > 1) {
      auto n = make(Kind::Eqv);
      n->kids.push_back(node(depth - 2, scope, free));
      n->kids.push_back(node(depth - 2, scope, free));
      return n;
    }
    if (choice < 64 && depth > 1) {
      auto n = make(Kind::Ite);
      for (int i = 0; i < 3; ++i) n->kids.push_back(node(depth - 2, scope, free));
      return n;
    }
    // Nine variables in the whole formula keep brute force to at most 2^9 = 512 assignments.
    if (quantifiedVars_ >= 9) return leaf(scope, free);
    auto n = make(chance(50) ? Kind::Exists : Kind::Forall);
    // A forced quantifier binds one to three names; elsewhere two lists in ten are empty. The loop
    // also stops at the limit: with 8 variables used, a count of 3 adds one name.
    const size_t count = !quantifier && pick(10) < 2 ? 0 : 1 + pick(3);
    for (size_t i = 0; i < count && quantifiedVars_ < 9; ++i) {
      // Shadowing: a name often repeats an enclosing or an earlier one.
      std::string name = !scope.empty() && chance(25) ? scope[pick(scope.size())]
                                                        : kBoundNames[pick(std::size(kBoundNames))];
      n->bound.push_back(name);
      ++quantifiedVars_;
    }
    // The callers share scope, so the new names must come off again; otherwise a sibling operand
    // could use them outside their quantifier.
    const size_t before = scope.size();
    for (const std::string& name : n->bound) scope.push_back(name);
    n->kids.push_back(node(depth - 1, scope, free));
    scope.resize(before);
    return n;
  }

  // Binding strength: the conditional loosest, then |, &, =, !, atoms.
  static int strength(const GenNode& n) {
    switch (n.kind) {
      case Kind::Ite: return 0;
      case Kind::Or: return 1;
      case Kind::And: return 2;
      case Kind::Eqv: return 3;
      case Kind::Not: return 4;
      default: return 5;
    }
  }

  static bool nameChar(char c) {
    return std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$%#@/<>0123456789", c) !=
           nullptr;
  }

  void token(const std::string& t) {
    // Two name-like tokens need white space between them; elsewhere it is
    // optional.
    const bool needed = !text_.empty() && nameChar(text_.back()) && nameChar(t.front());
    if (!text_.empty() && (needed || chance(40))) {
      static const char* const spaces[] = {" ", " ", " ", "  ", "\t", "\xa0", "\r", "\v", "\f"};
      text_ += spaces[pick(std::size(spaces))];
    }
    text_ += t;
  }

  // Prints n where at least `need` binding strength is required without
  // parentheses; adds some needless ones too.
  void emit(const GenNode& n, int need) {
    const bool parens = strength(n) < need || chance(8);
    if (parens) token("(");
    switch (n.kind) {
      case Kind::Top: token(chance(50) ? "true" : "1"); break;
      case Kind::Bot: token(chance(50) ? "false" : "0"); break;
      case Kind::Var: token(n.name); break;
      case Kind::Not:
        token(chance(50) ? "!" : "~");
        emit(*n.kids[0], 4);
        break;
      case Kind::Or:
        // The left operand needs one level more than the right: Or(Or(a,b),c) prints as (a|b)|c,
        // but Or(a,Or(b,c)) as a|b|c. That suits a reader that groups to the right; And and Eqv
        // follow the same pattern.
        emit(*n.kids[0], 2);
        token(chance(50) ? "|" : "+");
        emit(*n.kids[1], 1);
        break;
      case Kind::And:
        emit(*n.kids[0], 3);
        token(chance(50) ? "&" : "*");
        emit(*n.kids[1], 2);
        break;
      case Kind::Eqv:
        emit(*n.kids[0], 4);
        token("=");
        emit(*n.kids[1], 3);
        break;
      case Kind::Ite:
        // The condition chains to the left, the then-part is any
        // expression, the else-part a disjunction.
        emit(*n.kids[0], 0);
        token("?");
        emit(*n.kids[1], 0);
        token(":");
        emit(*n.kids[2], 1);
        break;
      case Kind::Exists:
      case Kind::Forall:
        token(n.kind == Kind::Exists ? "exists" : "forall");
        token("[");
        for (const std::string& name : n.bound) token(name);
        token("]");
        token("(");
        emit(*n.kids[0], 0);
        token(")");
        break;
    }
    if (parens) token(")");
  }

  std::mt19937_64 rng_;
  int budget_ = 0;
  int quantifiedVars_ = 0;
  std::string text_;
};

using Env = std::vector<std::pair<std::string, bool>>;

bool eval(const GenNode& n, Env& env);

// Binds the names from index i on, one per call, then evaluates the body. A result equal to exists
// settles the matter early: true for an exists, false for a forall. For forall[x](x) the value
// false already gives false. An empty list goes straight to the body.
bool evalQuantified(const GenNode& n, size_t i, Env& env) {
  if (i == n.bound.size()) return eval(*n.kids[0], env);
  const bool exists = n.kind == Kind::Exists;
  for (bool value : {false, true}) {
    env.emplace_back(n.bound[i], value);
    const bool r = evalQuantified(n, i + 1, env);
    env.pop_back();
    if (r == exists) return exists;
  }
  return !exists;
}

bool eval(const GenNode& n, Env& env) {
  switch (n.kind) {
    case Kind::Top: return true;
    case Kind::Bot: return false;
    case Kind::Var:
      // Searching from the back makes the innermost binding of a shadowed name win.
      for (size_t i = env.size(); i-- > 0;) {
        if (env[i].first == n.name) return env[i].second;
      }
      assert(false && "free variable outside an absorbed part");
      return false;
    case Kind::Not: return !eval(*n.kids[0], env);
    case Kind::And:
      // A literal false operand absorbs the other, which may hold free
      // variables.
      if (n.kids[0]->kind == Kind::Bot || n.kids[1]->kind == Kind::Bot) return false;
      return eval(*n.kids[0], env) && eval(*n.kids[1], env);
    case Kind::Or:
      if (n.kids[0]->kind == Kind::Top || n.kids[1]->kind == Kind::Top) return true;
      return eval(*n.kids[0], env) || eval(*n.kids[1], env);
    case Kind::Eqv: return eval(*n.kids[0], env) == eval(*n.kids[1], env);
    case Kind::Ite:
      return eval(*n.kids[0], env) ? eval(*n.kids[1], env) : eval(*n.kids[2], env);
    case Kind::Exists:
    case Kind::Forall: return evalQuantified(n, 0, env);
  }
  return false;
}

}  // namespace

bool evaluate(const GenNode& node) {
  Env env;
  return eval(node, env);
}

GeneratedFormula generateMurel(uint64_t seed) {
  Generator g(seed);
  GeneratedFormula out;
  out.root = g.formula();
  out.text = g.print(*out.root);
  out.value = evaluate(*out.root);
  return out;
}
