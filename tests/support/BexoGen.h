// Seeded random bexo files: non-prenex block trees over at most 10
// variables, quantifier lines anywhere (empty ones among them), functions
// repeated or negated elsewhere in the tree, and every layout the format
// allows. The tree is kept for a brute-force evaluation of its own.
#ifndef QBF_TEST_BEXO_GEN_H
#define QBF_TEST_BEXO_GEN_H

#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A block of a generated file.
struct GenBlock {
  char kind;                                             // 'q', 'c' or 'd'
  std::vector<std::pair<char, std::vector<int>>> lines;  // 'q': quantifier lines
  std::vector<int> lits;                                 // 'c', 'd': signed literals
  std::vector<std::shared_ptr<GenBlock>> kids;           // 'q': the scope alone
};
typedef std::shared_ptr<GenBlock> GenPtr;

class BexoGenerator {
 public:
  explicit BexoGenerator(unsigned seed) : rng(seed) {}

  GenPtr top() { return gen(0, {}); }
  // The variable count of the file (at least 1).
  int count() const { return nextVar - 1 > 0 ? nextVar - 1 : 1; }

 private:
  struct Shared {
    GenPtr block;
    std::set<int> vars;
  };

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  GenPtr gen(int depth, std::vector<int> scope);
  const Shared* pickShared(const std::vector<int>& scope);

  std::mt19937 rng;
  int nextVar = 1;
  std::vector<Shared> shared;
};

// The truth of a generated block; val holds the values of the variables
// bound outside it (index = variable).
bool evaluateGenerated(const GenBlock& b, std::vector<int>& val);

// Writes a block, varying the layout where the format allows it.
class BexoLayoutWriter {
 public:
  explicit BexoLayoutWriter(unsigned seed) : rng(seed) {}
  std::string text;

  void block(const GenBlock& b);

 private:
  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; }
  std::mt19937 rng;
};

// A whole file of the seed ("QBF", the count, the top block, "QBF"), and the
// formula's truth.
std::string randomBexoFile(unsigned seed, bool* truth);

#endif
