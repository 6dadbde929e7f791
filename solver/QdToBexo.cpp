#include "QdToBexo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <new>
#include <utility>

#include "Common.h"

namespace {

inline bool isWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Skips white space, line breaks included; returns the next character or EOF.
int skipWhite(std::streambuf* sb) {
  int c = sb->sgetc();
  while (c != EOF && isWhite(c)) c = sb->snextc();
  return c;
}

// Consumes the rest of the current line with its line feed.
void skipLine(std::streambuf* sb) {
  int c = sb->sgetc();
  while (c != EOF && c != '\n') c = sb->snextc();
  if (c == '\n') sb->sbumpc();
}

inline int mag(int lit) { return lit < 0 ? -lit : lit; }

// The records are scattered over the heap and visited in an order that the
// cache cannot foresee: ask for the record a few steps ahead, its header
// first and its items once the header has arrived.
inline void prefetchAhead(const SubFmlas& f, const int* ids, size_t i, size_t end, int minId) {
  if (i + 8 < end) {
    size_t id = static_cast<size_t>(mag(ids[i + 8]));
    if (static_cast<int64_t>(id) >= minId && id < f.size()) __builtin_prefetch(&f[id]);
  }
  if (i + 4 < end) {
    size_t id = static_cast<size_t>(mag(ids[i + 4]));
    if (static_cast<int64_t>(id) >= minId && id < f.size()) __builtin_prefetch(f[id].data());
  }
}

// The written text of the prefix line without quantifier lines lists every
// variable; beyond this size the text would not fit in memory sensibly.
const int64_t kMaxListedText = int64_t(1) << 30;

int64_t listedTextSize(int64_t n) {
  // " 1" ... " n": one blank and the digits per number.
  int64_t size = 0;
  int64_t lo = 1;
  for (int digits = 1; lo <= n; ++digits, lo *= 10) {
    int64_t hi = std::min(n, lo * 10 - 1);
    size += (hi - lo + 1) * (digits + 1);
  }
  return size;
}

// ---------------------------------------------------------------------------
// CNF restructuring. The state of one call of reworkAndOr; the operations
// below are its steps.

const int64_t kCap = int64_t(1) << 30;

struct Rework {
  SubFmlas& f;
  Wheres& pos;
  Wheres& neg;
  Qdepths& dep;
  int V;       // literals have magnitude <= V, references above
  int64_t R;   // variable count of the problem line
  int T;       // index of the top record
  int clsStart;
  int clsEnd;
  std::vector<int> posCnt, negCnt, vals, units;
  int fill;
  std::vector<int64_t> clsCnt, minU;
  std::vector<int> maxE;
  // A clause counted anew during propagation keeps what makes the next count
  // cheap: literals only ever become false, so the largest depth among its
  // existential literals that are not false only falls, and so does the
  // number of its universal literals at or below that depth.
  struct Recount {
    std::vector<std::pair<int, int> > ex;  // (depth, literal), deepest first
    size_t exCur = 0;                      // ex before this are false
    std::vector<int> ub;                   // universal block numbers, ascending
    size_t ubLe = 0;                       // how many of ub are <= maxE
  };
  std::vector<int> recountOf;  // per clause: index into recounts, or -1
  std::vector<Recount> recounts;
  // Per clause: items before this are universal or false.
  std::vector<int> firstCur;

  Rework(SubFmlas& f_, Wheres& pos_, Wheres& neg_, Qdepths& dep_, int V_, int64_t R_, int T_)
      : f(f_), pos(pos_), neg(neg_), dep(dep_), V(V_), R(R_), T(T_), clsStart(T_ + 1),
        clsEnd(static_cast<int>(f_.size())), fill(0) {}

  bool isFalse(int lit) const {
    int v = vals[mag(lit)];
    return v != 0 && ((v > 0) != (lit > 0));
  }
};

void setCnts(Rework& s, int k) {
  const SubFmla& c = s.f[k];
  int n = c[1];
  int mE = 0;
  int64_t mU = s.R + 1;
  for (int i = 2; i < n + 2; ++i) {
    int lit = c[i];
    int d = s.dep[mag(lit)];
    if (d < 0) {
      if (-d < mU) mU = -d;
    } else if (!s.isFalse(lit) && d > mE) {
      mE = d;
    }
  }
  int64_t cnt = n;
  for (int i = 2; i < n + 2; ++i) {
    int d = s.dep[mag(c[i])];
    if (d < 0 && -d > mE) --cnt;
  }
  s.clsCnt[k] = cnt;
  s.minU[k] = mU;
  s.maxE[k] = mE;
}

// setCnts again for a clause during propagation, with the same results,
// in time proportional to what has changed since the last count.
void recount(Rework& s, int k) {
  if (s.recountOf[k] < 0) {
    s.recountOf[k] = static_cast<int>(s.recounts.size());
    s.recounts.emplace_back();
    Rework::Recount& rc = s.recounts.back();
    const SubFmla& c = s.f[k];
    int n = c[1];
    for (int i = 2; i < n + 2; ++i) {
      int d = s.dep[mag(c[i])];
      if (d < 0) rc.ub.push_back(-d);
      else rc.ex.emplace_back(d, c[i]);
    }
    std::sort(rc.ex.begin(), rc.ex.end(),
              [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                return a.first > b.first;
              });
    std::sort(rc.ub.begin(), rc.ub.end());
    rc.ubLe = rc.ub.size();
  }
  Rework::Recount& rc = s.recounts[s.recountOf[k]];
  while (rc.exCur < rc.ex.size() && s.isFalse(rc.ex[rc.exCur].second)) ++rc.exCur;
  int mE = rc.exCur < rc.ex.size() ? rc.ex[rc.exCur].first : 0;
  while (rc.ubLe > 0 && rc.ub[rc.ubLe - 1] > mE) --rc.ubLe;
  s.clsCnt[k] = int64_t(s.f[k][1]) - static_cast<int64_t>(rc.ub.size() - rc.ubLe);
  s.minU[k] = rc.ub.empty() ? s.R + 1 : rc.ub[0];
  s.maxE[k] = mE;
}

void assign(Rework& s, int lit) {
  assert(s.dep[mag(lit)] >= 0);
  s.vals[mag(lit)] = lit > 0 ? 1 : -1;
  s.units[s.fill++] = lit;
}

void reduceOccs(Rework& s, int k) {
  const SubFmla& c = s.f[k];
  int n = c[1];
  for (int i = 2; i < n + 2; ++i) {
    int lit = c[i];
    int& cnt = lit > 0 ? s.posCnt[lit] : s.negCnt[-lit];
    if (cnt > 0) --cnt;
  }
}

void updateSames(Rework& s, const Where& w, int lit) {
  int& cnt = lit > 0 ? s.posCnt[lit] : s.negCnt[-lit];
  if (cnt == 0) return;
  cnt = 0;
  int n = w[1];
  for (int i = 2; i < n + 2; ++i) {
    prefetchAhead(s.f, w.data(), i, n + 2, s.clsStart);
    int c = w[i];
    if (s.clsCnt[c] <= s.R) {
      s.clsCnt[c] += 2 * s.R;
      reduceOccs(s, c);
    }
  }
}

int updateOpps(Rework& s, const Where& w, int var) {
  int d = s.dep[var];
  int n = w[1];
  for (int i = 2; i < n + 2; ++i) {
    prefetchAhead(s.f, w.data(), i, n + 2, s.clsStart);
    int k = w[i];
    if (s.clsCnt[k] > s.R) continue;
    --s.clsCnt[k];
    if (s.maxE[k] <= d && s.minU[k] < d) recount(s, k);
    if (s.clsCnt[k] == 1) {
      // The first existential literal in item order that is not false.
      const SubFmla& c = s.f[k];
      int m = c[1];
      int& j = s.firstCur[k];
      while (j < m + 2 && (s.dep[mag(c[j])] < 0 || s.isFalse(c[j]))) ++j;
      if (j < m + 2 && s.vals[mag(c[j])] == 0) assign(s, c[j]);
    }
  }
  return s.fill;
}

// First pass over the clauses, then propagation of the units it found;
// false when the clause set is contradictory.
bool effUnitProp(Rework& s) {
  for (int k = s.clsStart; k < s.clsEnd; ++k) {
    Common::countWork(1 + static_cast<size_t>(s.f[k][1]));
    setCnts(s, k);
    if (s.clsCnt[k] == 0) return false;
    if (s.clsCnt[k] == 1) {
      const SubFmla& c = s.f[k];
      int n = c[1];
      int lit = 0;
      for (int i = 2; i < n + 2 && lit == 0; ++i)
        if (s.dep[mag(c[i])] >= 0) lit = c[i];
      assert(lit != 0);
      if (s.isFalse(lit)) return false;
      if (s.vals[mag(lit)] == 0) assign(s, lit);
    }
  }
  for (int i = 0; i < s.fill; ++i) {
    int lit = s.units[i];
    int x = mag(lit);
    Common::countWork(1 + static_cast<size_t>(s.pos[x][1]) + static_cast<size_t>(s.neg[x][1]));
    updateSames(s, lit > 0 ? s.pos[x] : s.neg[x], lit);
    s.fill = updateOpps(s, lit > 0 ? s.neg[x] : s.pos[x], x);
  }
  return true;
}

// Moves the top-level clauses of v into the conjunctions o+1 (those with v)
// and o+2 (those with not-v), dropping v and not-v from them.
void shrinkAndMove(Rework& s, int v, int o) {
  for (int side = 0; side < 2; ++side) {
    const Where& w = side == 0 ? s.pos[v] : s.neg[v];
    int key = side == 0 ? v : -v;
    SubFmla& dest = s.f[o + 1 + side];
    int n = w[1];
    for (int i = 2; i < n + 2; ++i) {
      prefetchAhead(s.f, w.data(), i, n + 2, s.clsStart);
      if (i + 4 < n + 2 && w[i + 4] >= s.clsStart && w[i + 4] < s.clsEnd)
        __builtin_prefetch(&s.f[s.T][w[i + 4] - s.clsStart + 2]);
      int c = w[i];
      assert(c > 0);
      int topCur = c - s.clsStart + 2;
      assert(topCur >= 2 && topCur <= s.clsEnd - s.clsStart + 1);
      int& item = s.f[s.T][topCur];
      if (item == 0) continue;
      assert(item == c);
      dest.push_back(c);
      ++dest[1];
      item = 0;
      reduceOccs(s, c);
      findDel(s.f[c], key);
    }
  }
}

// Factors v out of the top when it has more than three occurrences; false
// (and nothing changed) otherwise.
bool gatherClauses(Rework& s, int v) {
  int64_t occs = int64_t(s.pos[v][1]) + s.neg[v][1];
  if (occs <= 3) return false;
  Common::countWork(static_cast<uint64_t>(occs));
  int64_t o64 = static_cast<int64_t>(s.f.size());
  if (o64 > INT_MAX - 2) return false;  // no id left for the new records
  int o = static_cast<int>(o64);
  s.f.push_back(SubFmla{o, 2, -(o + 1), -(o + 2)});
  s.f.push_back(SubFmla{-(o + 1), 1, -v});
  s.f.push_back(SubFmla{-(o + 2), 1, v});
  shrinkAndMove(s, v, o);
  SubFmla& top = s.f[s.T];
  top.push_back(o);
  ++top[1];
  assert(s.posCnt[v] == 0 && s.negCnt[v] == 0);
  return true;
}

}  // namespace

int findDel(SubFmla& fmla, int key) {
  if (fmla.size() < 2) return 0;
  int n = fmla[1];
  size_t end = std::min(fmla.size(), static_cast<size_t>(n) + 2);
  size_t out = 2;
  for (size_t i = 2; i < end; ++i)
    if (fmla[i] != key) fmla[out++] = fmla[i];
  int removed = static_cast<int>(end - out);
  fmla.erase(fmla.begin() + out, fmla.begin() + end);
  fmla[1] = n - removed;
  return removed;
}

int QdToBexo::reworkAndOr(SubFmlas& fmlas, int top, int numVars, Wheres& posWheres,
                          Wheres& negWheres, Qblocks& /*qblocks*/, Qdepths& qdepths) {
  return reworkImpl(fmlas, top, numVars, numVars, true, posWheres, negWheres, qdepths);
}

int QdToBexo::reworkImpl(SubFmlas& fmlas, int top, int numVars, int64_t realVars,
                         bool lastIsReal, Wheres& posWheres, Wheres& negWheres,
                         Qdepths& qdepths) {
  const int V = numVars;
  const int T = mag(top);
  assert(T == V + 1);
  Rework s(fmlas, posWheres, negWheres, qdepths, V, realVars, T);
  Common::LeaveOnUnwind<std::vector<Rework::Recount> > keepRecounts(s.recounts);
  size_t nv = static_cast<size_t>(V) + 2;
  size_t nr = fmlas.size() + 2;
  s.posCnt.assign(nv, 0);
  s.negCnt.assign(nv, 0);
  s.vals.assign(nv, 0);
  s.units.assign(nv, 0);
  s.clsCnt.assign(nr, 0);
  s.minU.assign(nr, 0);
  s.maxE.assign(nr, 0);
  s.recountOf.assign(nr, -1);
  s.firstCur.assign(nr, 2);
  for (int v = 1; v <= V; ++v) {
    s.posCnt[v] = posWheres[v][1];
    s.negCnt[v] = negWheres[v][1];
  }

  if (!effUnitProp(s)) {
    Common::releaseCounted(s.recounts);
    return top;
  }

  int64_t threshold = 0x60000000;
  int start = V;                 // the next scan begins after this variable
  bool startUsed = lastIsReal;   // whether start is a variable of the index range
  for (;;) {
    int64_t bestP = 0, bestS = 0;
    int bestV = 0, chosen = 0;
    bool early = false;
    int step = 0;
    for (; step < V; ++step) {
      int K = start + 1 + step;
      if (K > V) K -= V;
      if (qdepths[K] < 0) continue;
      int64_t pc = s.posCnt[K], nc = s.negCnt[K];
      int64_t p = std::min(pc * nc, kCap);
      int64_t sum = std::min(pc + nc, kCap);
      if (p > bestP || (p == bestP && sum > bestS)) {
        bestP = p;
        bestS = sum;
        bestV = K;
      }
      if (p >= threshold && !(startUsed && K == start)) {
        chosen = K;
        early = true;
        break;
      }
    }
    // A scan may visit every variable, and the loop may run a scan per
    // variable.
    Common::countWork(1 + static_cast<uint64_t>(step));
    if (early) {
      start = chosen;
      startUsed = true;
    } else {
      threshold = (bestP + 3) / 4;
      chosen = bestV;
      start = V;
      startUsed = lastIsReal;
    }
    if (bestP <= 0) break;
    if (!gatherClauses(s, chosen)) {
      s.posCnt[chosen] = 0;
      s.negCnt[chosen] = 0;
    }
  }
  findDel(fmlas[T], 0);
  Common::releaseCounted(s.recounts);
  return top;
}

// ---------------------------------------------------------------------------

QdToBexo::QdToBexo() : lineNum(0), maxVar_(0) {}

QdToBexo::~QdToBexo() {
  bexoText.str(std::string());
  bexoText.clear();
}

bool QdToBexo::init(const char* fileName) {
  std::ifstream in;
  struct stat st;
  // A directory opens like an empty file; it is a file that cannot be read.
  bool readable = fileName != nullptr && !(stat(fileName, &st) == 0 && S_ISDIR(st.st_mode));
  if (readable) in.open(fileName, std::ios::in | std::ios::binary);
  if (!readable || !in.is_open()) {
    error(" can't open Qdimacs file");
    return false;
  }
  lineNum = 0;
  bool ok = parse_qdimacs(in);
  in.close();
  if (!ok) error(" parse_qdimacs failed");
  return ok;
}

bool QdToBexo::init(std::istream& in) {
  lineNum = 0;
  bool ok = parse_qdimacs(in);
  if (!ok) error(" parse_qdimacs failed");
  return ok;
}

bool QdToBexo::fail(const std::string& msg) {
  error(msg.c_str());
  return false;
}

bool QdToBexo::readIntList(std::vector<int>& list, std::istream& in, bool quantifierList) {
  line_.clear();
  std::getline(in, line_);
  if (lineNum < INT_MAX) ++lineNum;
  // The conversion polls the time limit by the work done: the lines read,
  // the clauses and occurrences handled, the records written.
  Common::countWork(1 + line_.size() / 8);
  const char* p = line_.data();
  const char* e = p + line_.size();
  while (p < e && isWhite(*p)) ++p;
  while (p < e) {
    if (!isDigit(*p) && *p != '-') break;  // the rest of the line is no number
    bool negative = false;
    if (*p == '-') {
      negative = true;
      ++p;
      if (p == e || !isDigit(*p))
        return fail("A \"-\" without a digit after it, line " + toSt(lineNum));
    }
    int64_t v = 0;
    bool tooLong = false;
    while (p < e && isDigit(*p)) {
      v = v * 10 + (*p - '0');
      if (v > int64_t(INT_MAX) + 1) {
        tooLong = true;
        v = int64_t(INT_MAX) + 1;
      }
      ++p;
    }
    if (negative) v = -v;
    if (tooLong || v > INT_MAX || v < INT_MIN)
      return fail("Number beyond the 32-bit range, line " + toSt(lineNum));
    if (quantifierList && v < 0)
      return fail("Negative number " + toSt(static_cast<int>(v)) + " on a quantifier line, line " +
                  toSt(lineNum));
    if (!list.empty() && list.back() == 0)
      return fail(std::string(quantifierList ? "Quantifier" : "Clause") +
                  " list goes on after its 0, line " + toSt(lineNum));
    int64_t m = v < 0 ? -v : v;
    if (m > maxVar_)
      return fail("Variable " + std::to_string(m) + " out of range 1 to " +
                  std::to_string(maxVar_) + ", line " + toSt(lineNum));
    if (v == 0 && !list.empty()) std::sort(list.begin(), list.end());
    list.push_back(static_cast<int>(v));
    while (p < e && isWhite(*p)) ++p;
  }
  return true;
}

bool QdToBexo::readList(std::vector<int>& list, std::istream& in, bool quantifierList) {
  list.clear();
  do {
    size_t before = list.size();
    if (!readIntList(list, in, quantifierList)) return false;
    if (list.size() == before)
      return fail("Integer list not terminated by 0, line " + toSt(lineNum));
  } while (list.back() != 0);
  return true;
}

void QdToBexo::flushOut() {
  bexoText.write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
}

void QdToBexo::putNumber(int64_t n) {
  char buf[24];
  int len = 0;
  bool negative = n < 0;
  uint64_t u = negative ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  do {
    buf[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) out_.push_back('-');
  while (len > 0) out_.push_back(buf[--len]);
}

int QdToBexo::printAndOr(SubFmlas& fmlas, int ref, int numVars) {
  struct Frame {
    int idx;
    bool conj;
    size_t next;  // next item to look at for a child; 0 before the block's head
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{mag(ref), ref <= 0, 0});
  const bool mapped = !origVar_.empty();
  while (!stack.empty()) {
    Frame fr = stack.back();
    assert(fr.idx >= 0 && static_cast<size_t>(fr.idx) < fmlas.size());
    const SubFmla& r = fmlas[fr.idx];
    size_t end = r.size() < 2 ? 0 : std::min(r.size(), static_cast<size_t>(r[1]) + 2);
    if (fr.next == 0) {
      Common::countWork(1 + (end > 2 ? end - 2 : 0));
      out_.append(fr.conj ? "c\n" : "d\n");
      posBuf_.clear();
      negBuf_.clear();
      for (size_t i = 2; i < end; ++i) {
        int it = r[i];
        if (it > 0 && it <= numVars) posBuf_.push_back(it);
        else if (it < 0 && it >= -numVars) negBuf_.push_back(-it);
      }
      std::sort(posBuf_.begin(), posBuf_.end());
      std::sort(negBuf_.begin(), negBuf_.end());
      for (int side = 0; side < 2; ++side) {
        for (int v : side == 0 ? posBuf_ : negBuf_) {
          out_.push_back(' ');
          putNumber(mapped ? origVar_[v] : v);
        }
        out_.push_back('\n');
      }
      fr.next = 2;
    }
    while (fr.next < end && mag(r[fr.next]) <= numVars) ++fr.next;
    if (fr.next < end) {
      prefetchAhead(fmlas, r.data(), fr.next, end, numVars + 1);
      int child = r[fr.next++];
      stack.back() = fr;
      stack.push_back(Frame{mag(child), child <= 0, 0});
    } else {
      out_.append(fr.conj ? "/c\n" : "/d\n");
      stack.pop_back();
    }
    if (out_.size() >= 65536) flushOut();
  }
  flushOut();
  return 1;
}

bool QdToBexo::parse_qdimacs(std::istream& in) {
  bool ok;
  try {
    ok = convert(in);
  } catch (const std::bad_alloc&) {
    ok = fail("Out of memory while converting the Qdimacs file");
  }
  origVar_.clear();
  out_.clear();
  out_.shrink_to_fit();
  line_.clear();
  line_.shrink_to_fit();
  return ok;
}

bool QdToBexo::convert(std::istream& in) {
  origVar_.clear();
  out_.clear();
  std::streambuf* sb = in.rdbuf();
  if (sb == nullptr) return fail("Qdimacs file ended with only comments!");

  // Preamble: comment lines and blank lines.
  for (;;) {
    int c = skipWhite(sb);
    if (c == EOF) return fail("Qdimacs file ended with only comments!");
    if (c != 'c') break;
    skipLine(sb);
    if (lineNum < INT_MAX) ++lineNum;
  }

  // Problem line.
  std::string w1, w2;
  in >> w1 >> w2;
  if (w1 != "p" || w2 != "cnf") return fail("Expected \"p cnf\", got " + w1 + w2);
  int numVars = 0, numClauses = 0;
  bool haveNumbers = static_cast<bool>(in >> numVars) && static_cast<bool>(in >> numClauses);
  if (haveNumbers) skipLine(sb);
  if (lineNum < INT_MAX) ++lineNum;
  if (!haveNumbers || numVars < 1 || numClauses < 1)
    return fail("Invalid number of variables or clauses");
  maxVar_ = numVars;

  out_.append("QBF\n");
  putNumber(numVars);
  out_.append("\nq\n");

  // Prefix: one block per quantifier line, the lines back to back.
  std::vector<int> list;
  std::vector<char> qLetters;
  std::vector<int> qVars;          // the numbers of every line, back to back
  std::vector<size_t> qStarts(1, 0);
  int c = skipWhite(sb);
  while (c == 'e' || c == 'a') {
    sb->sbumpc();
    if (!readList(list, in, true)) return false;
    qLetters.push_back(static_cast<char>(c));
    qVars.insert(qVars.end(), list.begin(), list.end() - 1);
    qStarts.push_back(qVars.size());
    c = sb->sgetc();
  }
  const size_t numQLines = qLetters.size();

  // Clauses, as read (sorted by the list reader).
  // A time-out leaves these records, one per clause or variable, to the end
  // of the process.
  std::vector<SubFmla> clauses;
  Common::LeaveOnUnwind<std::vector<SubFmla> > keepClauses(clauses);
  int64_t numLits = 0;
  int maxMentioned = 0;
  for (int v : qVars) maxMentioned = std::max(maxMentioned, v);
  c = skipWhite(sb);
  while (c != EOF) {
    if (!readList(list, in, false)) return false;
    SubFmla rec;
    rec.reserve(list.size() + 1);
    rec.push_back(0);
    rec.push_back(static_cast<int>(list.size() - 1));
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      rec.push_back(list[i]);
      maxMentioned = std::max(maxMentioned, mag(list[i]));
    }
    numLits += static_cast<int64_t>(list.size()) - 1;
    clauses.push_back(std::move(rec));
    c = skipWhite(sb);
  }
  const int64_t found = static_cast<int64_t>(clauses.size());
  if (found != numClauses) {
    std::cerr << "WARNING: Clauses found " << found << " differs from " << numClauses
              << " in p-line\n";
    std::cerr.flush();
  }

  // Index range of the records. Normally the variables themselves; a problem
  // line far beyond what the file mentions gets the mentioned variables
  // numbered densely in ascending order, which keeps every order the
  // restructuring and the writer rely on.
  int64_t numbersRead = numLits + static_cast<int64_t>(qVars.size());
  int V;
  if (maxMentioned <= 2 * numbersRead + (int64_t(1) << 16)) {
    V = maxMentioned;
  } else {
    std::vector<int> vars;
    vars.reserve(static_cast<size_t>(numbersRead) + 1);
    vars.push_back(0);
    vars.insert(vars.end(), qVars.begin(), qVars.end());
    for (const SubFmla& r : clauses)
      for (size_t i = 2; i < r.size(); ++i) vars.push_back(mag(r[i]));
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    origVar_.swap(vars);
    V = static_cast<int>(origVar_.size()) - 1;
    for (SubFmla& r : clauses) {
      Common::countWork(r.size());
      for (size_t i = 2; i < r.size(); ++i) {
        int d = static_cast<int>(std::lower_bound(origVar_.begin(), origVar_.end(), mag(r[i])) -
                                 origVar_.begin());
        r[i] = r[i] < 0 ? -d : d;
      }
    }
  }
  auto dense = [&](int v) -> int {
    if (origVar_.empty()) return v;
    return static_cast<int>(std::lower_bound(origVar_.begin(), origVar_.end(), v) -
                            origVar_.begin());
  };
  if (int64_t(V) + 1 + found + 3 > INT_MAX)
    return fail("Too many variables and clauses in the Qdimacs file");

  // Records.
  const int T = V + 1;
  Wheres posW(static_cast<size_t>(V) + 1), negW(static_cast<size_t>(V) + 1);
  Common::LeaveOnUnwind<Wheres> keepPos(posW), keepNeg(negW);
  {
    // Occurrence lists sized exactly first: a counting pass, then each list
    // filled in clause order through one flat array, which keeps the random
    // accesses on small arrays.
    std::vector<int> cnt(2 * (static_cast<size_t>(V) + 1), 0);
    for (const SubFmla& r : clauses) {
      Common::countWork(r.size());
      for (size_t i = 2; i < r.size(); ++i) ++cnt[r[i] > 0 ? 2 * r[i] : 2 * -r[i] + 1];
    }
    std::vector<size_t> at(cnt.size() + 1, 0);
    for (size_t i = 0; i < cnt.size(); ++i) at[i + 1] = at[i] + cnt[i];
    std::vector<int> flat(at.back());
    int k = T + 1;
    for (const SubFmla& r : clauses) {
      Common::countWork(r.size());
      for (size_t i = 2; i < r.size(); ++i) flat[at[r[i] > 0 ? 2 * r[i] : 2 * -r[i] + 1]++] = k;
      ++k;
    }
    for (int v = 0; v <= V; ++v) {
      Common::countWork(1 + static_cast<size_t>(cnt[2 * static_cast<size_t>(v)]) +
                        static_cast<size_t>(cnt[2 * static_cast<size_t>(v) + 1]));
      for (int side = 0; side < 2; ++side) {
        size_t idx = 2 * static_cast<size_t>(v) + side;
        Where& w = side == 0 ? posW[v] : negW[v];
        w.reserve(2 + static_cast<size_t>(cnt[idx]));
        w.push_back(side == 0 ? v : -v);
        w.push_back(cnt[idx]);
        w.insert(w.end(), flat.begin() + (at[idx] - cnt[idx]), flat.begin() + at[idx]);
      }
    }
  }
  Qdepths depths(static_cast<size_t>(V) + 1, 0);
  Qblocks blocks(1);
  Common::LeaveOnUnwind<Qblocks> keepBlocks(blocks);
  if (numQLines > 0) {
    for (size_t j = 1; j <= numQLines; ++j) {
      Common::countWork(1 + (qStarts[j] - qStarts[j - 1]));
      int sj = qLetters[j - 1] == 'e' ? static_cast<int>(j) : -static_cast<int>(j);
      std::vector<int> block{sj, static_cast<int>(qStarts[j] - qStarts[j - 1])};
      for (size_t i = qStarts[j - 1]; i < qStarts[j]; ++i) {
        int d = dense(qVars[i]);
        block.push_back(d);
        depths[d] = sj;
      }
      blocks.push_back(std::move(block));
    }
  } else {
    std::vector<int> block{1, V};
    for (int v = 1; v <= V; ++v) {
      block.push_back(v);
      depths[v] = 1;
    }
    blocks.push_back(std::move(block));
  }
  SubFmlas fmlas(static_cast<size_t>(T));
  Common::LeaveOnUnwind<SubFmlas> keepFmlas(fmlas);
  fmlas.reserve(static_cast<size_t>(T) + clauses.size() + 1);
  {
    SubFmla topRec;
    topRec.reserve(clauses.size() + 2);
    topRec.push_back(-T);
    topRec.push_back(static_cast<int>(found));
    for (int64_t k = 0; k < found; ++k) topRec.push_back(T + 1 + static_cast<int>(k));
    fmlas.push_back(std::move(topRec));
  }
  for (SubFmla& r : clauses) {
    r[0] = static_cast<int>(fmlas.size());
    fmlas.push_back(std::move(r));
  }
  std::vector<SubFmla>().swap(clauses);

  int topRef = -T;
  if (Common::bexo != 4 && Common::bexo != 5) {
    bool lastIsReal = origVar_.empty() ? int64_t(V) == numVars : origVar_[V] == numVars;
    topRef = reworkImpl(fmlas, -T, V, numVars, lastIsReal, posW, negW, depths);
  }

  // Prefix lines.
  if (numQLines > 0) {
    bool any = false;
    for (int v = 1; v <= V; ++v) {
      Common::countWork(1);
      if (depths[v] != 0 || (posW[v][1] == 0 && negW[v][1] == 0)) continue;
      if (!any) out_.push_back('e');
      any = true;
      out_.push_back(' ');
      putNumber(origVar_.empty() ? v : origVar_[v]);
      if (out_.size() >= 65536) flushOut();
    }
    if (any) out_.push_back('\n');
    for (size_t j = 1; j <= numQLines; ++j) {
      Common::countWork(1 + (qStarts[j] - qStarts[j - 1]));
      out_.push_back(qLetters[j - 1]);
      for (size_t i = qStarts[j - 1]; i < qStarts[j]; ++i) {
        out_.push_back(' ');
        putNumber(qVars[i]);
      }
      out_.push_back('\n');
      if (out_.size() >= 65536) flushOut();
    }
  } else {
    if (listedTextSize(numVars) > kMaxListedText)
      return fail("Too many variables to list without quantifier lines: " + toSt(numVars));
    out_.push_back('e');
    for (int64_t v = 1; v <= numVars; ++v) {
      Common::countWork(1);
      out_.push_back(' ');
      putNumber(v);
      if (out_.size() >= 65536) flushOut();
    }
    out_.push_back('\n');
  }
  flushOut();

  printAndOr(fmlas, topRef, V);
  out_.append("/q\nQBF\n");
  flushOut();
  Common::releaseCounted(fmlas);
  Common::releaseCounted(posW);
  Common::releaseCounted(negW);
  Common::releaseCounted(blocks);
  if (!bexoText) return fail("Out of memory while writing the bexo text");
  return true;
}
