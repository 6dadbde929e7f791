/*
 * Reads one line, has it parsed and translated to a matrix, and prints the result between two QBF
 * marks. Each node becomes a block of opening lines, its child blocks and a closing line. The
 * block writer walks the tree while small helpers choose the text for each node kind. An unbound
 * variable travels back as its negative number through the return values, and only the driver
 * turns it into a name and an error status.
 */
#include "Main.h"

#include <cassert>
#include <cstddef>
#include <istream>
#include <new>
#include <ostream>
#include <vector>

#include "LitUtil.h"
#include "MatrixOp.h"
#include "MurelParser.h"

std::optional<int> writeLits(const std::set<int>& numbers, std::ostream& out) {
  // The set is sorted and unbound numbers are negative, so testing the smallest one covers the
  // whole set.
  if (!numbers.empty() && isUnboundNumber(*numbers.begin())) return *numbers.begin();
  for (int n : numbers) out << ' ' << n;
  out << '\n';
  return std::nullopt;
}

void writePrefix(const TwoEndedList<Matrix::Binding>& prefix, bool current, std::ostream& out) {
  for (size_t i = 0, n = prefix.size(); i < n; ++i) {
    const auto& [number, existential] = prefix[i];
    // A new line starts only where the quantifier kind changes: (2,e) (3,e) (4,a) after the
    // caller's "e" gives "e 2 3", then "a 4".
    if (existential != current) {
      out << '\n' << (existential ? 'e' : 'a');
      current = existential;
    }
    out << ' ' << number;
  }
  out << '\n';
}

namespace {

// Writes a block's opening lines; yields an unbound literal met there.
std::optional<int> openBlock(const Matrix& m, std::ostream& out) {
  switch (m.kind) {
    case Matrix::Kind::Quant: {
      assert(!m.prefix.empty() && m.scope);
      const bool first = m.prefix.first().second;
      out << "q\n" << (first ? 'e' : 'a');
      writePrefix(m.prefix, first, out);
      return std::nullopt;
    }
    case Matrix::Kind::Und:
    case Matrix::Kind::Oder: {
      out << (m.kind == Matrix::Kind::Und ? "c\n" : "d\n");
      // If only the negatives hold an unbound number, the positives line is already out.
      if (auto unbound = writeLits(m.positives, out)) return unbound;
      return writeLits(m.negatives, out);
    }
    case Matrix::Kind::Lit:
      out << "d\n";
      // A negative literal's number stands on the second line.
      if (!m.positive) out << '\n';
      if (isUnboundNumber(m.number)) return m.number;
      if (m.positive) {
        out << m.number << "\n\n";
      } else {
        out << m.number << '\n';
      }
      return std::nullopt;
    // The reader has no constant line: true is the empty conjunction, false
    // the empty disjunction.
    case Matrix::Kind::Wahr:
      out << "c\n\n\n";
      return std::nullopt;
    case Matrix::Kind::Falsch:
      out << "d\n\n\n";
      return std::nullopt;
  }
  return std::nullopt;
}

const char* closing(const Matrix& m) {
  switch (m.kind) {
    case Matrix::Kind::Quant: return "/q\n";
    case Matrix::Kind::Und:
    case Matrix::Kind::Wahr: return "/c\n";
    // Oder, Lit and Falsch all open with "d".
    default: return "/d\n";
  }
}

size_t blockCount(const Matrix& m) {
  return m.kind == Matrix::Kind::Quant ? 1 : m.children.size();
}

const Matrix& block(const Matrix& m, size_t i) {
  return m.kind == Matrix::Kind::Quant ? *m.scope : *m.children[i];
}

}  // namespace

// Each frame holds a node and the index of its next child; a node is closed once that index
// reaches its block count.
std::optional<int> writeMatrix(const Matrix& m, std::ostream& out) {
  struct Frame {
    const Matrix* node;
    size_t next;
  };
  std::vector<Frame> stack;
  if (auto unbound = openBlock(m, out)) return unbound;
  stack.push_back({&m, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == blockCount(*top.node)) {
      out << closing(*top.node);
      stack.pop_back();
      continue;
    }
    // The index moves on before the push below, which may reallocate the stack and invalidate
    // `top`; `child` refers into the tree and stays valid.
    const Matrix& child = block(*top.node, top.next++);
    if (auto unbound = openBlock(child, out)) return unbound;
    stack.push_back({&child, 0});
  }
  return std::nullopt;
}

namespace {

int encode(std::istream& in, std::ostream& out, std::ostream& err) {
  if (in.peek() == std::char_traits<char>::eof()) {
    err << "encoder: standard input is empty; expected one line holding a Murel formula\n";
    return 1;
  }
  std::string line;
  std::getline(in, line);
  MurelResult parsed = parseFormulaFromMurel("", line);
  if (!parsed.ok()) {
    err << parsed.error << '\n';
    return 1;
  }
  const Translation translation = toMatrix(parsed.formula);
  // With 2, 3 and 4 given out, nextIndex is 5 and the line reads 4.
  out << "QBF\n" << translation.nextIndex - 1 << '\n';
  if (auto unbound = writeMatrix(*translation.matrix, out)) {
    out.flush();
    // INT_MIN + 1 gives index 1, the second unbound name met.
    const size_t index = unboundIndex(*unbound);
    assert(index < translation.freeVariables.size());
    err << "encoder: variable " << translation.freeVariables[index].name()
        << " is not bound by any quantifier\n";
    return 1;
  }
  out << "QBF";
  out.flush();
  // A text cut short (a full disk, a file size limit) must not pass for a
  // complete file.
  if (!out) {
    err << "encoder: can't write standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Other exceptions than bad_alloc pass to the caller.
int runEncoder(std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    return encode(in, out, err);
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "encoder: out of memory\n";
    return 1;
  }
}
