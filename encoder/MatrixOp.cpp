/*
 * Translates a formula into a matrix with two explicit stacks: tasks carry the polarity down the
 * tree, and finished operands come back up as items. Negation leaves no node, since it only flips
 * the polarity of the task below it. combine and quantify build the result bottom-up, folding
 * constants and flattening as they go. They edit operand nodes in place, which is right only while
 * nobody else holds those nodes, so mkUnd and mkOder go through operand, which copies first.
 * Quantifier numbers and variable bindings live in the NST state and must be undone innermost
 * first.
 */
#include "MatrixOp.h"

#include <cassert>
#include <climits>
#include <memory>
#include <set>
#include <utility>

#include "LitMon.h"
#include "LitUtil.h"

namespace {

using Kind = Matrix::Kind;
// Nodes still owned by the translation alone, so they may be filled in.
using Building = std::shared_ptr<Matrix>;

// One node shared by all results, so nothing may write to it. combine keeps to this by returning
// before its in-place edits whenever an operand is constant.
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
  // Numbers held by both sets stay behind in `from`: with into {1} and from {1, 2, 3}, the swap
  // and merge give into {1, 2, 3} and leave {1}.
  if (into.size() < from.size()) into.swap(from);
  into.merge(from);
}

// A translated operand.  Literals stay plain numbers until they have to
// become a node (a quantifier's scope or the whole matrix): most of them end
// up in a number set.
struct Item {
  Building node;  // null for a literal
  int number = 0;
  bool positive = false;

  Kind kind() const { return node ? node->kind : Kind::Lit; }
  // Uses the item up: a node is moved out as it is, and only a literal costs a new node.
  Building materialize() && {
    if (node) return std::move(node);
    auto lit = std::make_shared<Matrix>(Kind::Lit);
    lit->number = number;
    lit->positive = positive;
    return lit;
  }
};

// The conjunction (und) or disjunction of two operands, reusing whichever
// operand node can carry the result.
Item combine(bool und, Item a, Item b) {
  const Kind junction = und ? Kind::Und : Kind::Oder;
  // For und, Falsch decides the result alone and Wahr drops out; for oder it is the reverse. Wahr
  // meeting Falsch gives the absorbing constant in both branches, whichever test fires first.
  const Kind absorbing = und ? Kind::Falsch : Kind::Wahr;
  const Kind neutral = und ? Kind::Wahr : Kind::Falsch;
  const Kind ka = a.kind(), kb = b.kind();
  if (und) {
    if (ka == neutral) return b;
    if (kb == neutral) return a;
    if (ka == absorbing || kb == absorbing) return Item{falsch()};
  } else {
    if (ka == absorbing || kb == absorbing) return Item{wahr()};
    if (ka == neutral) return b;
    if (kb == neutral) return a;
  }
  const bool aLit = ka == Kind::Lit, bLit = kb == Kind::Lit;
  if (ka == junction && kb == junction) {
    Matrix& x = *a.node;
    Matrix& y = *b.node;
    unite(x.positives, y.positives);
    unite(x.negatives, y.negatives);
    // The shorter child list is moved onto the longer one, and the left operand's children still
    // come first. With x = [p] and y = [q, r, s], p goes to the front of y's list and the swap
    // hands [p, q, r, s] to x, the node that is returned.
    if (x.children.size() >= y.children.size()) {
      x.children.appendAll(std::move(y.children));
    } else {
      y.children.prependAll(std::move(x.children));
      std::swap(x.children, y.children);
    }
    return a;
  }
  // Only b is a junction of this kind, so it absorbs a. As the left operand, a goes to the front
  // of the children; a literal goes to the number sets instead.
  if (kb == junction) {
    Matrix& y = *b.node;
    if (aLit) {
      insLit(a.number, a.positive, y.positives, y.negatives);
    } else {
      y.children.pushFront(std::move(a.node));
    }
    return b;
  }
  if (ka == junction) {
    Matrix& x = *a.node;
    if (bLit) {
      insLit(b.number, b.positive, x.positives, x.negatives);
    } else {
      x.children.pushBack(std::move(b.node));
    }
    return a;
  }
  // Neither operand is of this junction's kind, so a new node is needed. Two literals give a node
  // with no children; an operand of the opposite junction becomes a child.
  auto node = std::make_shared<Matrix>(junction);
  if (aLit) {
    insLit(a.number, a.positive, node->positives, node->negatives);
  } else {
    node->children.pushBack(std::move(a.node));
  }
  if (bLit) {
    insLit(b.number, b.positive, node->positives, node->negatives);
  } else {
    node->children.pushBack(std::move(b.node));
  }
  return Item{node};
}

// A quantifier over a non-constant scope; a scope that is itself a
// quantifier takes the new binding at the front of its prefix.
Item quantify(int number, bool existential, Item scope) {
  // The caller handles constant scopes itself, because a quantifier over a constant is dropped.
  assert(scope.kind() != Kind::Wahr && scope.kind() != Kind::Falsch);
  if (scope.kind() == Kind::Quant) {
    // Inner quantifiers are finished before outer ones, so putting each new binding in front
    // leaves the outermost first.
    scope.node->prefix.pushFront({number, existential});
    return scope;
  }
  auto node = std::make_shared<Matrix>(Kind::Quant);
  node->prefix.pushBack({number, existential});
  node->scope = std::move(scope).materialize();
  return Item{node};
}

// One step of the walk. The formula pointer is borrowed from the tree, which must outlive the
// loop, and is null for the two steps that work on results.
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
  std::vector<Item> results;
  std::vector<NST::Saved> bindings;
  while (!tasks.empty()) {
    // Copied before the pop, because the pushes below may overwrite or move the stack's storage.
    const Task task = tasks.back();
    tasks.pop_back();
    switch (task.op) {
      case Task::Op::Translate: {
        const Formula& f = *task.formula;
        const bool polarity = task.flag;
        switch (f.kind()) {
          case Formula::Kind::Top:
            results.push_back(Item{polarity ? wahr() : falsch()});
            break;
          case Formula::Kind::Bot:
            results.push_back(Item{polarity ? falsch() : wahr()});
            break;
          case Formula::Kind::Var:
            results.push_back(Item{nullptr, getVar(f.variable(), state), polarity});
            break;
          case Formula::Kind::Not:
            tasks.push_back({Task::Op::Translate, !polarity, 0, f.operand().get()});
            break;
          case Formula::Kind::Or:
          case Formula::Kind::And: {
            // De Morgan: a negative polarity swaps the junctions. For Not(And(p, q)) the And
            // arrives with polarity false, so und is false and the result is the Oder of the two
            // negated operands.
            const bool und = (f.kind() == Formula::Kind::And) == polarity;
            // The left operand is translated, and numbered, first.
            tasks.push_back({Task::Op::Combine, und, 0, nullptr});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.right().get()});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.left().get()});
            break;
          }
          case Formula::Kind::Qfy: {
            // The variable is bound and the next number advanced before the scope's task runs, so
            // names inside resolve to this quantifier and inner quantifiers get higher numbers.
            // The assertion keeps number + 1 from overflowing.
            const int number = state.nextIndex();
            assert(number < INT_MAX);
            const bool existential = (f.quantifier() == Quantifier::Ex) == polarity;
            bindings.push_back(state.bind(f.variable(), number));
            state.setNextIndex(number + 1);
            // Pushed beneath the scope's task, so that it runs only once the whole scope is
            // translated.
            tasks.push_back({Task::Op::LeaveQuantifier, existential, number, nullptr});
            tasks.push_back({Task::Op::Translate, polarity, 0, f.scope().get()});
            break;
          }
        }
        break;
      }
      case Task::Op::Combine: {
        assert(results.size() >= 2);
        // The right operand was translated last and so lies on top.
        Item b = std::move(results.back());
        results.pop_back();
        Item a = std::move(results.back());
        results.back() = combine(task.flag, std::move(a), std::move(b));
        break;
      }
      case Task::Op::LeaveQuantifier: {
        assert(!results.empty() && !bindings.empty());
        state.restore(bindings.back());
        bindings.pop_back();
        Item& scope = results.back();
        // Example: a quantifier that took 4, with 5 taken inside, folds to a constant; the next
        // number falls from 6 back to 4.
        if (scope.kind() == Kind::Wahr || scope.kind() == Kind::Falsch) {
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
  return std::move(results.back()).materialize();
}

// combine changes its operands in place, while m belongs to the caller, hence the copy. Constants
// and literals need none, as combine never edits them.
Item operand(const MatrixPtr& m) {
  if (m->kind == Kind::Wahr) return Item{wahr()};
  if (m->kind == Kind::Falsch) return Item{falsch()};
  if (m->kind == Kind::Lit) return Item{nullptr, m->number, m->positive};
  return Item{std::make_shared<Matrix>(*m)};
}

}  // namespace

Translation toMatrix(const FormulaPtr& formula) {
  assert(formula);
  Translation result;
  // The free names are read inside the callback, after translate has run, while the state is still
  // at hand.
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
  return combine(true, operand(a), operand(b)).materialize();
}

MatrixPtr mkOder(const MatrixPtr& a, const MatrixPtr& b) {
  return combine(false, operand(a), operand(b)).materialize();
}
