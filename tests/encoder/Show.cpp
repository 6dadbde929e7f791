/*
 * Turns formulas and matrices into one-line text by recursion, so that tests can compare whole
 * structures as strings. The stack use grows with the nesting, and a shared part is printed once
 * for every place that refers to it.
 */
#include "Show.h"

#include <cstddef>
#include <set>

std::string show(const FormulaPtr& f) {
  switch (f->kind()) {
    case Formula::Kind::Top: return "Top";
    case Formula::Kind::Bot: return "Bot";
    case Formula::Kind::Var: return f->variable().name();
    case Formula::Kind::Not: return "Not(" + show(f->operand()) + ")";
    case Formula::Kind::Or: return "Or(" + show(f->left()) + "," + show(f->right()) + ")";
    case Formula::Kind::And: return "And(" + show(f->left()) + "," + show(f->right()) + ")";
    case Formula::Kind::Qfy:
      return std::string("Qfy(") + (f->quantifier() == Quantifier::Ex ? "Ex" : "Fa") + "," +
             f->variable().name() + "," + show(f->scope()) + ")";
  }
  return "?";
}

namespace {

// A std::set is walked in ascending order, so the text does not depend on the order of insertion.
// An empty set gives an empty string.
std::string showSet(const std::set<int>& s) {
  std::string out;
  for (int n : s) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

}  // namespace

std::string show(const MatrixPtr& m) {
  switch (m->kind) {
    case Matrix::Kind::Wahr: return "Wahr";
    case Matrix::Kind::Falsch: return "Falsch";
    case Matrix::Kind::Lit:
      return "Lit(" + std::to_string(m->number) + "," + (m->positive ? "+" : "-") + ")";
    case Matrix::Kind::Quant: {
      std::string out = "Quant[";
      for (size_t i = 0; i < m->prefix.size(); ++i) {
        // The flag true prints e and false prints u, so (2, true) and (3, false) give "2e 3u",
        // outermost first.
        out += (i ? " " : "") + std::to_string(m->prefix[i].first) + (m->prefix[i].second ? "e" : "u");
      }
      return out + "](" + show(m->scope) + ")";
    }
    case Matrix::Kind::Und:
    case Matrix::Kind::Oder: {
      // The signs are printed even for empty sets, so a junction without literals shows as
      // Und{+;-}.
      std::string out = m->kind == Matrix::Kind::Und ? "Und{+" : "Oder{+";
      out += showSet(m->positives) + ";-" + showSet(m->negatives) + "}[";
      for (size_t i = 0; i < m->children.size(); ++i) {
        out += (i ? "," : "") + show(m->children[i]);
      }
      return out + "]";
    }
  }
  return "?";
}
