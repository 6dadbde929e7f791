// The translated formula: negation normal form over numbered variables.
#ifndef ENCODER_MATRIX_H
#define ENCODER_MATRIX_H

#include <cstddef>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// A sequence that grows at both ends in amortised constant time: the reversed
// front part, then the back part.  Translation prepends quantifiers to
// prefixes and operands to child lists, and appends as often.
template <class T>
class TwoEndedList {
 public:
  size_t size() const { return front_.size() + back_.size(); }
  bool empty() const { return front_.empty() && back_.empty(); }
  const T& operator[](size_t i) const {
    return i < front_.size() ? front_[front_.size() - 1 - i] : back_[i - front_.size()];
  }
  const T& first() const { return (*this)[0]; }
  void pushFront(T value) { front_.push_back(std::move(value)); }
  void pushBack(T value) { back_.push_back(std::move(value)); }
  // Moves every item of `other` behind the last item.
  void appendAll(TwoEndedList&& other) {
    for (size_t i = 0, n = other.size(); i < n; ++i) back_.push_back(std::move(other.at(i)));
    other.clear();
  }
  // Moves every item of `other`, in order, before the first item.
  void prependAll(TwoEndedList&& other) {
    for (size_t i = other.size(); i-- > 0;) front_.push_back(std::move(other.at(i)));
    other.clear();
  }
  void clear() {
    front_.clear();
    back_.clear();
  }
  // Removes one item, the cheapest to remove, and yields it; for callers to
  // whom the order does not matter.
  T takeOne() {
    std::vector<T>& from = back_.empty() ? front_ : back_;
    T item = std::move(from.back());
    from.pop_back();
    return item;
  }

 private:
  T& at(size_t i) {
    return i < front_.size() ? front_[front_.size() - 1 - i] : back_[i - front_.size()];
  }
  std::vector<T> front_;
  std::vector<T> back_;
};

struct Matrix;
using MatrixPtr = std::shared_ptr<const Matrix>;

// Values are immutable once published as MatrixPtr; only the translation
// fills a node while it still owns it alone.
struct Matrix {
  enum class Kind { Wahr, Falsch, Lit, Quant, Und, Oder };

  // (variable number, existential)
  using Binding = std::pair<int, bool>;

  explicit Matrix(Kind k) : kind(k) {}
  Matrix(const Matrix&) = default;
  Matrix& operator=(const Matrix&) = delete;
  // Releases uniquely owned descendants without recursion and without
  // taking memory.
  ~Matrix();

  Kind kind;
  // Lit: the variable number and whether the literal is positive.  Numbers
  // of variables that no quantifier binds are negative (see LitUtil).
  int number = 0;
  bool positive = false;
  // Quant: the prefix, outermost first, never empty; the scope.
  TwoEndedList<Binding> prefix;
  MatrixPtr scope;
  // Und and Oder: the numbers of the positive and of the negative literals,
  // and the further children in order.
  std::set<int> positives;
  std::set<int> negatives;
  TwoEndedList<MatrixPtr> children;

  bool isConstant() const { return kind == Kind::Wahr || kind == Kind::Falsch; }

  static MatrixPtr wahr();
  static MatrixPtr falsch();
};

#endif
