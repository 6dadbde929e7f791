// Runs the solver's readers on in-memory text or on files, with the global
// state set up and reset around each run, and reports what they did.
#ifndef QBF_TEST_READER_RUN_H
#define QBF_TEST_READER_RUN_H

#include <string>

struct ReadOutcome {
  bool ok = false;          // the reader's result
  int value = 3;            // Common::value after reading
  std::string err;          // everything written on the error stream while reading
  std::string out;          // everything written on standard output while reading
  std::string iscas;        // the finished circuit in ISCAS form (unpreprocessed), when built
  bool printedOnly = false; // formats 3 and 5
  bool solved = false;      // a verdict exists (decided by the reader or by the search)
  bool verdict = false;
};

struct ReadOptions {
  bool solve = false;     // preprocess and search an undecided circuit
  bool writeIscas = false;
};

// format 0: the ISCAS reader on the text; 1: parse_bexo1 on the text.
ReadOutcome readText(int format, const std::string& text, const ReadOptions& opt = ReadOptions());
// The input dispatcher on a file name (null allowed) with Common::bexo = format.
ReadOutcome readFile(int format, const char* fileName, const ReadOptions& opt = ReadOptions());

#endif
