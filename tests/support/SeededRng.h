// Small random choices from a fixed seed, uniform enough and identical on
// every platform: the generators of random circuits share it.
#ifndef QBF_TEST_SEEDED_RNG_H
#define QBF_TEST_SEEDED_RNG_H

#include <cstdint>
#include <random>

class SeededRng {
 public:
  explicit SeededRng(uint32_t seed) : gen_(seed) {}
  int below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::mt19937 gen_;
};

#endif
