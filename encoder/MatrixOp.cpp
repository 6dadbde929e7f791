#include "MatrixOp.h"

#include <cassert>
#include <climits>
#include <utility>

#include "LitMon.h"
#include "LitUtil.h"

namespace {

using Kind = Matrix::Kind;
// Nodes still owned by the translation alone, so they may be filled in.
using Building = std::shared_ptr<Matrix>;

const Building& wahr() {
  static const Building value = std::make_shared<Matrix>(Kind::Wahr);
  return value;
}

const Building& falsch() {
  static const Building value = std::make_shared<Matrix>(Kind::Falsch);
  return value;
}

// Merges the smaller set into the larger; the result ends up in `into`.
void unite(std::set<int>& into, std::set<int>& from) {
  if (into.size() < from.size()) into.swap(from);
  into.merge(from);
}

// The conjunction (und) or disjunction of two operands, reusing whichever
// operand node can carry the result.
Building combine(bool und, Building a, Building b) {
  const Kind junction = und ? Kind::Und : Kind::Oder;
  const Kind absorbing = und ? Kind::Falsch : Kind::Wahr;
  const Kind neutral = und ? Kind::Wahr : Kind::Falsch;
  if (und) {
    if (a->kind == neutral) return b;
    if (b->kind == neutral) return a;
    if (a->kind == absorbing || b->kind == absorbing) return falsch();
  } else {
    if (a->kind == absorbing || b->kind == absorbing) return wahr();
    if (a->kind == neutral) return b;
    if (b->kind == neutral) return a;
  }
  const bool aLit = a->kind == Kind::Lit, bLit = b->kind == Kind::Lit;
  const bool aJ = a->kind == junction, bJ = b->kind == junction;
  if (aJ && bJ) {
    unite(a->positives, b->positives);
    unite(a->negatives, b->negatives);
    if (a->children.size() >= b->children.size()) {
      a->children.appendAll(std::move(b->children));
    } else {
      b->children.prependAll(std::move(a->children));
      std::swap(a->children, b->children);
    }
    return a;
  }
  if (bJ) {
    if (aLit) {
      insLit(a->number, a->positive, b->positives, b->negatives);
    } else {
      b->children.pushFront(std::move(a));
    }
    return b;
  }
  if (aJ) {
    if (bLit) {
      insLit(b->number, b->positive, a->positives, a->negatives);
    } else {
      a->children.pushBack(std::move(b));
    }
    return a;
  }
  auto node = std::make_shared<Matrix>(junction);
  if (aLit) {
    insLit(a->number, a->positive, node->positives, node->negatives);
  } else {
    node->children.pushBack(std::move(a));
  }
  if (bLit) {
    insLit(b->number, b->positive, node->positives, node->negatives);
  } else {
    node->children.pushBack(std::move(b));
  }
  return node;
}

// A quantifier over a non-constant scope; a scope that is itself a
// quantifier takes the new binding at the front of its prefix.
Building quantify(int number, bool existential, Building scope) {
  assert(!scope->isConstant());
  if (scope->kind == Kind::Quant) {
    scope->prefix.pushFront({number, existential});
    return scope;
  }
  auto node = std::make_shared<Matrix>(Kind::Quant);
  node->prefix.pushBack({number, existential});
  node->scope = std::move(scope);
  return node;
}

struct Task {
  enum class Op : unsigned char { Translate, Combine, LeaveQuantifier };
  Op op;
  bool flag;  // Translate: the polarity; Combine: und; Leave: existential
  int number;
  const Formula* formula;
};

// translate(formula, true) on the given state.
Building translate(const Formula& root, NST& state) {
  std::vector<Task> tasks{{Task::Op::Translate, true, 0, &root}};
  std::vector<Building> results;
  std::vector<NST::Saved> bindings;
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    switch (task.op) {
      case Task::Op::Translate: {
        const Formula& f = *task.formula;
        const bool polarity = task.flag;
        switch (f.kind()) {
          case Formula::Kind::Top:
            results.push_back(polarity ? wahr() : falsch());
            break;
          case Formula::Kind::Bot:
            results.push_back(polarity ? falsch() : wahr());
            break;
          case Formula::Kind::Var:
            results.push_back(getVar(f.variable(), polarity, state));
            break;
          case Formula::Kind::Not:
            tasks.push_back({Task::Op::Translate, !polarity, 0, f.operand().get()});
            break;
          case Formula::Kind::Or:
          case Formula::Kind::And: {
            const bool und = (f.kind() == Formula::Kind::And) == polarity;
            // The left operand is translated, and numbered, first.
            tasks.push_back({Task::Op::Combine, und, 0, nullptr});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.right().get()});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.left().get()});
            break;
          }
          case Formula::Kind::Qfy: {
            const int number = state.nextIndex();
            assert(number < INT_MAX);
            const bool existential = (f.quantifier() == Quantifier::Ex) == polarity;
            bindings.push_back(state.bind(f.variable(), number));
            state.setNextIndex(number + 1);
            tasks.push_back({Task::Op::LeaveQuantifier, existential, number, nullptr});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.scope().get()});
            break;
          }
        }
        break;
      }
      case Task::Op::Combine: {
        assert(results.size() >= 2);
        Building b = std::move(results.back());
        results.pop_back();
        Building a = std::move(results.back());
        results.back() = combine(task.flag, std::move(a), std::move(b));
        break;
      }
      case Task::Op::LeaveQuantifier: {
        assert(!results.empty() && !bindings.empty());
        state.restore(bindings.back());
        bindings.pop_back();
        Building& scope = results.back();
        if (scope->isConstant()) {
          // The quantifier goes, and with it every number taken inside.
          state.setNextIndex(task.number);
        } else {
          scope = quantify(task.number, task.flag, std::move(scope));
        }
        break;
      }
    }
  }
  assert(results.size() == 1 && bindings.empty());
  return std::move(results.back());
}

Building copyTop(const MatrixPtr& m) { return std::make_shared<Matrix>(*m); }

Building reuseConstant(const MatrixPtr& m) {
  if (m->kind == Kind::Wahr) return wahr();
  if (m->kind == Kind::Falsch) return falsch();
  return copyTop(m);
}

}  // namespace

Translation toMatrix(const FormulaPtr& formula) {
  assert(formula);
  Translation result;
  auto [matrix, nextIndex] = unNST3(
      [&](NST& state) {
        Building m = translate(*formula, state);
        result.freeVariables = state.freeVariables();
        return m;
      },
      NST());
  result.matrix = std::move(matrix);
  result.nextIndex = nextIndex;
  return result;
}

MatrixPtr mkUnd(const MatrixPtr& a, const MatrixPtr& b) {
  return combine(true, reuseConstant(a), reuseConstant(b));
}

MatrixPtr mkOder(const MatrixPtr& a, const MatrixPtr& b) {
  return combine(false, reuseConstant(a), reuseConstant(b));
}
