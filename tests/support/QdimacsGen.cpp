/*
 * Draws a random quantified CNF from one seeded number stream, writes it as QDIMACS text, and can
 * ask an installed depqbf for the verdict on such a text. The generator fixes the sizes first,
 * then the prefix, then the clauses, and turns them into text last. Since all decisions share one
 * stream, adding, removing or reordering a draw changes what the later draws give for the same
 * seed.
 */
#include "QdimacsGen.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace {

// splitmix64: portable, so a seed means the same file everywhere.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int range(int lo, int hi) {  // lo..hi inclusive
    // Needs hi >= lo, as hi = lo - 1 would divide by zero. range(2, 5) takes next() % 4, which is
    // 0..3, and adds 2.
    return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1));
  }
  // Uses up one draw even at 0 or 100 per cent.
  bool chance(int percent) { return range(0, 99) < percent; }
};

}  // namespace

std::string generateQdimacs(uint64_t seed, const QdimacsGenOptions& opt) {
  Rng rng(seed * 0x2545F4914F6CDD1Dull + 17);
  int nv = rng.range(opt.minVars, opt.maxVars);
  int declared = nv + (rng.chance(opt.extraVars) ? rng.range(1, 3) : 0);
  // Scales the declared count as well as the literals, so the problem line still covers the
  // largest variable: with scale 1000, -3 becomes -3000.
  auto num = [&](int64_t v) { return std::to_string(v * opt.scale); };

  // Prefix: variables in random order cut into blocks.
  std::vector<int> order;
  for (int v = 1; v <= nv; ++v)
    if (!rng.chance(opt.freeVariable)) order.push_back(v);
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.next() % i]);
  int nb = rng.range(opt.minBlocks, opt.maxBlocks);
  // Caps the blocks so that none is empty; if all variables were left free, nb is 0 and the prefix
  // stays empty.
  if (nb > static_cast<int>(order.size())) nb = static_cast<int>(order.size());
  std::vector<std::vector<int>> blocks(nb);
  for (size_t i = 0; i < order.size(); ++i) {
    // Every block gets one variable first, the rest at random.
    size_t b = i < static_cast<size_t>(nb) ? i : rng.next() % nb;
    blocks[b].push_back(order[i]);
  }
  bool exist = rng.chance(50);
  std::string prefix;
  for (int b = 0; b < nb; ++b) {
    prefix += exist ? "e" : "a";
    for (int v : blocks[b]) prefix += " " + num(v);
    prefix += " 0\n";
    if (!rng.chance(15)) exist = !exist;  // now and then two lines of one kind
  }

  int nc = rng.range(1, 4 * nv);
  int emptyAt = rng.chance(opt.emptyClause) ? rng.range(0, nc - 1) : -1;
  std::vector<std::vector<int>> clauses;
  for (int c = 0; c < nc; ++c) {
    if (c == emptyAt) {
      clauses.emplace_back();
      continue;
    }
    // The copied clause may be the empty one, so a file can hold several.
    if (!clauses.empty() && rng.chance(opt.repeatedClause)) {
      clauses.push_back(clauses[rng.next() % clauses.size()]);
      continue;
    }
    std::vector<int> cl;
    int len;
    if (rng.chance(opt.unitClause)) len = 1;
    else len = rng.range(opt.minClauseLen, opt.maxClauseLen);
    for (int i = 0; i < len; ++i) {
      int v = rng.range(1, nv);
      cl.push_back(rng.chance(50) ? v : -v);
    }
    // These two additions come after the length was drawn, so a clause can exceed maxClauseLen by
    // two and a unit can grow to three literals.
    if (len > 0 && rng.chance(opt.repeatedLiteral)) cl.push_back(cl[rng.next() % cl.size()]);
    if (len > 0 && rng.chance(opt.tautology)) cl.push_back(-cl[rng.next() % cl.size()]);
    clauses.push_back(cl);
  }

  std::string text = "c random prenex CNF, seed " + std::to_string(seed) + "\n";
  text += "p cnf " + num(declared) + " " + std::to_string(clauses.size()) + "\n";
  text += prefix;
  for (const std::vector<int>& cl : clauses) {
    bool split = cl.size() >= 2 && rng.chance(opt.splitClause);
    for (size_t i = 0; i < cl.size(); ++i) {
      text += num(cl[i]);
      // Five literals break after the second, since 5 / 2 is 2.
      text += (split && i + 1 == cl.size() / 2) ? "\n" : " ";
    }
    text += "0\n";
  }
  return text;
}

bool depqbfAvailable() {
  static int available = -1;
  if (available < 0) available = std::system("depqbf --version > /dev/null 2>&1") == 0 ? 1 : 0;
  return available == 1;
}

int depqbfVerdict(const std::string& qdimacs) {
  if (!depqbfAvailable()) return -1;
  char path[] = "/tmp/qdimacs_gen_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  close(fd);
  {
    // The stream's scope ends before the command runs, so the text is flushed and closed when
    // depqbf opens the file.
    std::ofstream f(path, std::ios::binary);
    f << qdimacs;
  }
  std::string cmd = std::string("depqbf ") + path + " > /dev/null 2>&1";
  int status = std::system(cmd.c_str());
  std::remove(path);
  // The exit code has a meaning only after a normal exit, so this test must come before
  // WEXITSTATUS.
  if (status == -1 || !WIFEXITED(status)) return -1;
  int rc = WEXITSTATUS(status);
  return rc == 10 || rc == 20 ? rc : -1;
}
