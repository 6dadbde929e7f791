// Seeded random prenex CNF in QDIMACS text, for differential tests of the
// QDIMACS conversion against an independent QBF solver.
#ifndef QBF_TEST_QDIMACS_GEN_H
#define QBF_TEST_QDIMACS_GEN_H

#include <cstdint>
#include <string>

struct QdimacsGenOptions {
  int minVars = 2;
  int maxVars = 12;
  int minBlocks = 2;  // quantifier lines (fewer when there are fewer variables)
  int maxBlocks = 5;
  int minClauseLen = 2;  // of the clauses that are neither empty nor units
  int maxClauseLen = 5;
  // Per cent chances: per file for the empty clause, per clause otherwise.
  int emptyClause = 8;
  int unitClause = 12;
  int repeatedLiteral = 8;
  int tautology = 6;
  int repeatedClause = 6;
  int freeVariable = 8;   // a variable left off the quantifier lines
  int splitClause = 5;    // a clause written over two lines
  int extraVars = 10;     // the problem line declares more variables than used
  // Every variable is multiplied by this in the text (1: as generated).
  int64_t scale = 1;
};

// The same seed and options always give the same text.
std::string generateQdimacs(uint64_t seed, const QdimacsGenOptions& opt = QdimacsGenOptions());

// Runs depqbf on the text: 10 (true) or 20 (false); -1 when depqbf is not
// installed or gave no verdict.
int depqbfVerdict(const std::string& qdimacs);
bool depqbfAvailable();

#endif
