// gen3cnf: writes a seeded random 3-CNF QDIMACS file, the input of the reading
// growth benchmark.
//
//   gen3cnf CLAUSES SEED > file.qdimacs
//
// The file has CLAUSES clauses over CLAUSES / 4 variables (at least 3), three
// distinct variables per clause with random signs; the first quarter of the
// variables is universal, the rest existential.  The same arguments give the
// same bytes on every platform: the generator is a fixed 64-bit mix, not a
// library distribution.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct SplitMix64 {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n): the modulo bias is far below what a benchmark notices.
  uint64_t below(uint64_t n) { return next() % n; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen3cnf CLAUSES SEED\n");
    return 2;
  }
  long long clauses = std::atoll(argv[1]);
  unsigned long long seed = std::strtoull(argv[2], nullptr, 10);
  if (clauses < 1) {
    std::fprintf(stderr, "gen3cnf: CLAUSES must be positive\n");
    return 2;
  }
  long long vars = clauses / 4 < 3 ? 3 : clauses / 4;
  long long universals = vars / 4;
  SplitMix64 rng{seed};

  std::string buf;
  buf.reserve(1 << 20);
  auto flush = [&buf]() {
    std::fwrite(buf.data(), 1, buf.size(), stdout);
    buf.clear();
  };
  buf += "c random 3-CNF, seed " + std::to_string(seed) + "\n";
  buf += "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
  if (universals > 0) {
    buf += "a";
    for (long long v = 1; v <= universals; ++v) buf += " " + std::to_string(v);
    buf += " 0\n";
  }
  buf += "e";
  for (long long v = universals + 1; v <= vars; ++v) {
    buf += " " + std::to_string(v);
    if (buf.size() > (1 << 20)) flush();
  }
  buf += " 0\n";
  for (long long c = 0; c < clauses; ++c) {
    long long v[3];
    for (int k = 0; k < 3; ++k) {
      bool fresh;
      do {
        v[k] = static_cast<long long>(rng.below(static_cast<uint64_t>(vars))) + 1;
        fresh = true;
        for (int j = 0; j < k; ++j) fresh = fresh && v[j] != v[k];
      } while (!fresh);
      if (rng.next() & 1) buf += "-";
      buf += std::to_string(v[k]);
      buf += " ";
    }
    buf += "0\n";
    if (buf.size() > (1 << 20)) flush();
  }
  flush();
  return std::ferror(stdout) ? 1 : 0;
}
