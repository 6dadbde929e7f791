// QDIMACS to bexo converter.
//
// How the input dispatcher uses it (formats 2 to 5 of Common::bexo):
//
//   QdToBexo* qd = new QdToBexo();
//   if (!qd->init(fileName)) {           // has written its own messages
//     error("QdToBexo::init failed");
//     delete qd;
//     return false;
//   }
//   if (Common::bexo == 3 || Common::bexo == 5) {
//     std::cout << qd->bexoText.str();    // the text unchanged, nothing added
//     std::cout.flush();
//     exit(0);
//   }
//   bool ok = parse_bexo1(qd->bexoText, circuit);   // formats 2 and 4
//   delete qd;
//   return ok;
//
// init reads Common::bexo itself: formats 4 and 5 write the clauses as read,
// 2 and 3 factor the clause set into nested AND/OR form first. A null file
// name reads as a file that cannot be opened. bexoText holds the complete
// text only after init has returned true; its read position is at the start.
//
// For tests and other in-memory use, init(std::istream&) converts any input
// stream the same way (the messages of a failed conversion included).
#ifndef QBF_QDTOBEXO_H
#define QBF_QDTOBEXO_H

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

// One AND/OR record: [id, n, item 1, ..., item n]. An item of magnitude at
// most V is a literal; a larger one names the record at that index, written
// as a conjunction when negative and as a disjunction when positive.
typedef std::vector<int> SubFmla;
// Records indexed by the magnitude of their reference; 0..V stay empty, V+1
// is the top conjunction, the clauses follow in file order.
typedef std::vector<SubFmla> SubFmlas;
// Occurrences of one literal: [literal, n, clause id 1, ..., clause id n].
typedef std::vector<int> Where;
// Occurrence lists indexed by variable 0..V.
typedef std::vector<Where> Wheres;
// Quantifier blocks from 1: [+j existential or -j universal, n, variables].
typedef std::vector<std::vector<int> > Qblocks;
// Signed block number per variable (0: on no quantifier line).
typedef std::vector<int> Qdepths;

// Removes every item (elements 2 onwards) equal to key from the record,
// keeping the order of the others, and lowers its count; returns how many.
int findDel(SubFmla& fmla, int key);

class QdToBexo {
 public:
  int lineNum;
  std::stringstream bexoText;

  QdToBexo();
  ~QdToBexo();
  QdToBexo(const QdToBexo&) = delete;
  QdToBexo& operator=(const QdToBexo&) = delete;

  // Converts the named file; false after the reasons have been reported.
  bool init(const char* fileName);
  // The same on an open stream.
  bool init(std::istream& in);

  // Reads the whole QDIMACS text and writes the whole bexo text.
  bool parse_qdimacs(std::istream& in);

  // Reads one physical line, counts it in lineNum and appends its numbers to
  // list; sorts the list when a 0 ends it. Numbers are checked against the
  // variable count of the problem line (and must not be negative on a
  // quantifier line); false after reporting a malformed or out-of-range
  // number, or a number after the 0 that ended the list.
  bool readIntList(std::vector<int>& list, std::istream& in, bool quantifierList = false);

  // Writes the record at |ref| and its sub-records as bexo blocks; returns 1.
  int printAndOr(SubFmlas& fmlas, int ref, int numVars);

  // Factors the clauses directly under the top record into nested AND/OR
  // form; returns the top reference it was given.
  int reworkAndOr(SubFmlas& fmlas, int top, int numVars, Wheres& posWheres, Wheres& negWheres,
                  Qblocks& qblocks, Qdepths& qdepths);

 private:
  // Variable count of the problem line while a conversion runs.
  int64_t maxVar_;
  // Dense index -> variable number when the records use a compacted
  // numbering (a problem line far larger than the file); empty: identity.
  std::vector<int> origVar_;
  std::string line_;
  std::string out_;
  std::vector<int> posBuf_;
  std::vector<int> negBuf_;

  bool convert(std::istream& in);
  bool fail(const std::string& msg);
  bool readList(std::vector<int>& list, std::istream& in, bool quantifierList);
  // numVars bounds the indices; realVars is the count of the problem line,
  // which the choice of variables follows; lastIsReal: index numVars is
  // variable realVars itself.
  int reworkImpl(SubFmlas& fmlas, int top, int numVars, int64_t realVars, bool lastIsReal,
                 Wheres& posWheres, Wheres& negWheres, Qdepths& qdepths);
  void flushOut();
  void putNumber(int64_t n);
};

#endif
