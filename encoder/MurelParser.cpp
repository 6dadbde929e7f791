/*
 * Reads a Murel formula by recursive descent and builds the Formula as the rules return. Control
 * runs from expression through disjunction and negation to atom, which enters expression again for
 * parentheses and quantifier bodies. A rule reports failure by returning false, and the error text
 * is then taken from the shared input. Operator chains are folded on explicit stacks; nesting uses
 * the call stack, which expression measures against a budget fixed when the reader is constructed.
 */
#include "MurelParser.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using pc::choice;
using pc::many;

const pc::LanguageDef& murelDef() {
  static const pc::LanguageDef def = [] {
    pc::LanguageDef d;
    // Characters such as "/", "<" and "#" count as name characters here, not as operators.
    const std::string start = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$%#@/<>";
    d.identStart = pc::CharSet(start);
    d.identLetter = pc::CharSet(start + "01234567890");
    d.opLetter = pc::CharSet("=");
    d.whiteSpace = pc::CharSet("\t\n\v\f\r ").add(160);
    d.reservedNames = {"false", "true", "0", "1", "forall", "exists", "subst"};
    return d;
  }();
  return def;
}

namespace {

// Half of the stack limit (8 MiB when unlimited, at most 1 GiB counted).
size_t stackBudget() {
  size_t limit = size_t(8) << 20;
  rlimit rl;
  // A failed query keeps the 8 MiB default, which gives a budget of 4 MiB; a limit of 2 GiB counts
  // as 1 GiB and gives 512 MiB.
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    limit = std::min<size_t>(rl.rlim_cur, size_t(1) << 30);
  }
  return limit / 2;
}

uintptr_t frameAddress() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

class Reader {
 public:
  // The base address is taken here, so the reader must be constructed on the stack it will parse
  // on, before the descent begins.
  explicit Reader(pc::Input& in)
      : in_(in), tok_(murelDef()), stackBase_(frameAddress()), stackBudget_(stackBudget()) {}

  // The end-of-input test turns leftover text into an error: "a b" fails although "a" alone is a
  // formula.
  bool formula(FormulaPtr& out) {
    tok_.whiteSpace(in_);
    return expression(out) && pc::eof(in_);
  }

 private:
  // Conditional tails chain to the left; the then-part is a whole
  // expression, the else-part a disjunction.
  bool expression(FormulaPtr& out) {
    // Every recursive cycle of the rules passes through expression, so this one check bounds them
    // all. The distance is taken in whichever direction the stack grows.
    const uintptr_t here = frameAddress();
    const size_t used = here < stackBase_ ? stackBase_ - here : here - stackBase_;
    if (used > stackBudget_) {
      in_.fail("formula nested too deeply (parentheses, quantifier bodies or conditionals)");
      return false;
    }
    const bool ok = disjunction(out) && many(in_, [&] {
      FormulaPtr thenPart, elsePart;
      if (!tok_.reservedOp(in_, "?")) return false;
      if (!expression(thenPart) || !tok_.reservedOp(in_, ":") || !disjunction(elsePart)) {
        return false;
      }
      // a ? b : c becomes (a | c) & (!a | b): a true a leaves b, a false one leaves c. The result
      // is the condition of the next tail, so a ? b : c ? d : e reads as (a ? b : c) ? d : e.
      out = Formula::And(Formula::Or(out, elsePart), Formula::Or(Formula::Not(out), thenPart));
      return true;
    });
    return ok;
  }

  // A disjunction: operands joined by "=", "&"/"*" and "|"/"+", from the
  // tightest to the loosest, each grouping to the right.  The chain is read
  // in one loop (after every operand the operators are tried in that order,
  // as nested rules per level would try them) and then folded by
  // precedence, so neither a long chain nor the levels cost stack.
  bool disjunction(FormulaPtr& out) {
    std::vector<FormulaPtr> values(1);
    if (!negation(values[0])) return false;
    std::vector<int> pending;  // operator strengths: 3 "=", 2 "&", 1 "|"
    // Joins the two topmost values with the newest pending operator. Between operands there is
    // always one value more than there are operators, so both values exist.
    auto reduce = [&] {
      const int op = pending.back();
      pending.pop_back();
      FormulaPtr z = std::move(values.back());
      values.pop_back();
      FormulaPtr x = std::move(values.back());
      if (op == 1) {
        values.back() = Formula::Or(x, z);
      } else if (op == 2) {
        values.back() = Formula::And(x, z);
      } else {
        // Equality is spelled out as two implications, so x and z each occur twice in the result.
        values.back() = Formula::And(Formula::Or(Formula::Not(x), z), Formula::Or(x, Formula::Not(z)));
      }
    };
    // Before an operator is stored, those stored that bind strictly tighter are folded. In a & b |
    // c the "|" (1) makes the "&" (2) fold first; in a | b & c nothing folds until the end, where
    // b & c goes first. Equal strengths wait, which groups a | b | c as a | (b | c).
    const bool ok = many(in_, [&] {
      int op = 0;
      // Each alternative sets op before trying its symbol, so op holds the strength of the one
      // that matched.
      if (!choice(in_, [&] { op = 3; return tok_.reservedOp(in_, "="); },
                  [&] { op = 2; return tok_.reservedOp(in_, "&"); },
                  [&] { op = 2; return tok_.reservedOp(in_, "*"); },
                  [&] { op = 1; return tok_.reservedOp(in_, "|"); },
                  [&] { op = 1; return tok_.reservedOp(in_, "+"); })) {
        return false;
      }
      while (!pending.empty() && pending.back() > op) reduce();
      pending.push_back(op);
      values.emplace_back();
      return negation(values.back());
    });
    if (!ok) return false;
    while (!pending.empty()) reduce();
    out = std::move(values.back());
    return true;
  }

  // The marks are only counted while reading and are applied after the atom is known, one
  // Formula::Not for each.
  bool negation(FormulaPtr& out) {
    size_t count = 0;
    if (!many(in_, [&] {
          if (!choice(in_, [&] { return tok_.reservedOp(in_, "!"); },
                      [&] { return tok_.reservedOp(in_, "~"); })) {
            return false;
          }
          ++count;
          return true;
        })) {
      return false;
    }
    if (!atom(out)) return false;
    while (count-- > 0) out = Formula::Not(out);
    return true;
  }

  // The value is built by the caller even when the word does not match; out is touched only on a
  // match.
  bool constant(const char* word, FormulaPtr value, FormulaPtr& out) {
    if (!tok_.reserved(in_, word)) return false;
    out = std::move(value);
    return true;
  }

  bool atom(FormulaPtr& out) {
    return choice(
        in_,
        [&] { return tok_.symbol(in_, "(") && expression(out) && tok_.symbol(in_, ")"); },
        [&] { return constant("0", Formula::Bot(), out); },
        [&] { return constant("false", Formula::Bot(), out); },
        [&] { return constant("true", Formula::Top(), out); },
        [&] { return constant("1", Formula::Top(), out); },
        [&] { return quantification("exists", Quantifier::Ex, out); },
        [&] { return quantification("forall", Quantifier::Fa, out); },
        [&] { return variableName(out); });
  }

  // Reads the form exists [x y] (body). The names have no separator but white space, and the
  // parentheses around the body are required.
  bool quantification(const char* keyword, Quantifier q, FormulaPtr& out) {
    if (!tok_.reserved(in_, keyword)) return false;
    if (!tok_.symbol(in_, "[")) return false;
    std::vector<Variable> vars;
    if (!many(in_, [&] {
          std::string name;
          if (!tok_.identifier(in_, name)) return false;
          vars.push_back(strToVar(name));
          return true;
        })) {
      return false;
    }
    FormulaPtr body;
    if (!tok_.symbol(in_, "]") || !tok_.symbol(in_, "(") || !expression(body) ||
        !tok_.symbol(in_, ")")) {
      return false;
    }
    // Wrapping from the last name to the first makes the first one outermost: [x y] gives x over y
    // over the body. An empty list leaves the body unquantified.
    for (size_t i = vars.size(); i-- > 0;) body = Formula::Qfy(q, vars[i], body);
    out = std::move(body);
    return true;
  }

  bool variableName(FormulaPtr& out) {
    std::string name;
    if (!tok_.identifier(in_, name)) return false;
    out = Formula::Var(strToVar(name));
    return true;
  }

  pc::Input& in_;
  pc::TokenParser tok_;
  const uintptr_t stackBase_;
  const size_t stackBudget_;
};

}  // namespace

MurelResult parseFormulaFromMurel(const std::string& sourceName, const std::string& input) {
  pc::Input in(sourceName, input);
  Reader reader(in);
  MurelResult result;
  FormulaPtr formula;
  // The formula is handed over only on success, since ok() takes any non-null formula as success.
  if (reader.formula(formula)) {
    result.formula = std::move(formula);
  } else {
    result.error = in.report();
  }
  return result;
}
